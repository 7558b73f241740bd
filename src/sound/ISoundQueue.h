#pragma once

namespace Mox {

// Clips played one after another on one source, as background music is;
// the sound manager makes and owns every one.
class ISoundQueue
{
public:
    virtual ~ISoundQueue() = default;

    // Puts clip `index` of the queue's list behind the clip now sounding.
    virtual void Play(unsigned int index, bool loop) = 0;
    virtual void Stop() = 0;
    virtual void Update(float seconds) = 0;
    virtual void FadeIn(float seconds) = 0;
    // A finished fade-out stops the queue.
    virtual void FadeOut(float seconds) = 0;
    virtual void SetGain(float gain) = 0;
    // Started and not stopped; says nothing about whether sound comes out.
    virtual bool IsPlaying() = 0;
};

} // namespace Mox
