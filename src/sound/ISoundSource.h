#pragma once

namespace Mox {

class Group;

// One positional sound as scripts and triggers see it; the sound manager
// makes and owns every one.
class ISoundSource
{
public:
    virtual ~ISoundSource() = default;

    virtual void Play(bool loop) = 0;
    virtual void Stop() = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetReferenceDistance(float distance) = 0;
    virtual void SetRollOffFactor(float factor) = 0;
    virtual void SetGain(float gain) = 0;
    virtual void SetPitch(float pitch) = 0;
    // `listener` is the listener's 16-float matrix; `seconds` the frame time.
    virtual void Update(const float* listener, float seconds) = 0;
    // The source follows `node`'s world position; null stops following.
    virtual void AttachToGroup(Group* node) = 0;
    virtual Group* GetAttachedGroup() = 0;
    // 0 keeps the source audible at any distance.
    virtual void SetCullingDistance(float distance) = 0;
    virtual bool IsPlaying() = 0;
    // False for a sound made when the output had no source left to give: it never plays.
    virtual bool HasSource() const = 0;
};

} // namespace Mox
