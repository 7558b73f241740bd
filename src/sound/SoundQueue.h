#pragma once
#include "foundation/Array.h"
#include "sound/ISoundQueue.h"

#include <cstdint>

namespace Mox {

// Plays a fixed list of clips on one OpenAL source through its buffer queue:
// each Play queues one clip behind the one sounding, which is let run to its
// end; the last clip may loop, and the whole queue fades in and out.
class SoundQueue : public ISoundQueue
{
public:
    enum : uint8_t
    {
        kPlayingFlag = 1,
        kLoopLastFlag = 2,
        kFadingInFlag = 4,
        kFadingOutFlag = 8,
    };

    // The manager has already switched looping on for the source.
    SoundQueue(uint32_t sourceId, const Array<uint32_t, false, true>& clips);
    // The OpenAL source belongs to the manager, which deletes it.
    ~SoundQueue() override = default;

    // Starting from silence the clip loops as `loop` says; while a clip sounds it is
    // queued behind it, and `loop` says whether it loops once it is the last.
    void Play(unsigned int index, bool loop) override;
    // Empties the source's queue; a running fade stays pending.
    void Stop() override;
    // A queue whose last clip should loop but ran dry between two updates starts that clip
    // again, looping.
    void Update(float seconds) override;
    void FadeIn(float seconds) override;
    void FadeOut(float seconds) override;
    // Applied at once unless a fade is running, which then carries it.
    void SetGain(float newGain) override;
    bool IsPlaying() override;

    uint32_t GetSourceId() const { return sourceId; }

    uint32_t sourceId;
    Array<uint32_t, false, true> buffers; // OpenAL buffer names, owned by the manager
    uint8_t flags = kLoopLastFlag;
    float gain = 1.0f;
    float fadeTime = 0;     // seconds left of the running fade
    float fadeDuration = 0; // seconds of the whole running fade

private:
    // Takes the clips that finished off the front of the source's queue;
    // answers how many there were, and names the last of them in `lastFinished`.
    int UnqueueProcessed(uint32_t& lastFinished);
    // Queues `clip` on the source, whose queue is empty, and starts it.
    void StartAlone(uint32_t clip, bool loop);
    // Where a fade of `fadeDuration` stands: 1 at its start, 0 at its end.
    float FadeRemaining() const;
};

} // namespace Mox
