#pragma once
#include "sound/ISoundSource.h"

#include <cstdint>

namespace Mox {

// An OpenAL source bound to one clip, which fades out and stops while the
// listener is beyond its culling distance and fades back in from the start
// of the clip once the listener returns.
class OpenALSoundManager;

class SoundSource : public ISoundSource
{
public:
    enum : int8_t
    {
        kStopped = 0,
        kPlaying = 1,
        kFadingIn = 2,
        kFadingOut = 4,
        kCulled = 8, // stopped by distance, waiting to come back into range
    };

    // The manager has already set the clip, pitch, gain and position; 0 is no source (the
    // output had none left), which plays nothing.
    // `owner`, when given, moves the listener to the camera as the source starts.
    explicit SoundSource(uint32_t sourceId, OpenALSoundManager* owner = nullptr);
    // The OpenAL source belongs to the manager, which deletes it.
    ~SoundSource() override = default;

    // Starts where its node is, whether or not the node's world matrix is up to date yet,
    // heard from where the camera is now.
    void Play(bool loop) override;
    void Stop() override;
    void SetPosition(float x, float y, float z) override;
    void SetReferenceDistance(float distance) override;
    void SetRollOffFactor(float factor) override;
    // Also the target of a running fade.
    void SetGain(float newGain) override;
    void SetPitch(float pitch) override;
    void Update(const float* listener, float seconds) override;
    void AttachToGroup(Group* node) override;
    Group* GetAttachedGroup() override;
    void SetCullingDistance(float distance) override;
    // False while culled, and once a clip played without looping has ended.
    bool IsPlaying() override;
    bool HasSource() const override { return sourceId != 0; }

    uint32_t GetSourceId() const { return sourceId; }

    uint32_t sourceId;
    Group* group = nullptr; // not owned: the scene loader's node
    float gain = 1.0f;      // what Play starts with and fades end at
    float cullingDistance = 80.0f;
    int8_t state = kStopped;

private:
    OpenALSoundManager* owner_; // not owned: the manager that owns this source
    bool IsOutOfRange(const float* listener) const;
};

} // namespace Mox
