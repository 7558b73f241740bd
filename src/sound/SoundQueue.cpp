#include "sound/SoundQueue.h"

#include <AL/al.h>

#include <vector>

namespace Mox {

SoundQueue::SoundQueue(uint32_t source, const Array<uint32_t, false, true>& clips)
    : sourceId(source)
{
    buffers.SetSize(clips.length);
    for (uint32_t index = 0; index < clips.length; ++index)
        buffers.Add(clips.data[index]);
}

void SoundQueue::Play(unsigned int index, bool loop)
{
    if (index >= buffers.length)
        return;

    if (loop)
        flags |= kLoopLastFlag;
    else
        flags &= ~kLoopLastFlag;
    const uint32_t clip = buffers.data[index];

    if (!(flags & kPlayingFlag))
    {
        // Stop left the source's queue empty: the clip is the only one, and loops as asked
        // whatever looping the source was left with.
        alSourcef(sourceId, AL_GAIN, gain);
        StartAlone(clip, loop);
        flags |= kPlayingFlag;
        return;
    }

    // A started queue whose last clip ended without looping has a stopped source: the
    // finished clips must leave its queue first, or restarting would play them again ahead
    // of the new one.
    ALint sourceState = AL_PLAYING;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &sourceState);
    if (sourceState == AL_STOPPED)
    {
        uint32_t lastFinished = 0;
        UnqueueProcessed(lastFinished);
        StartAlone(clip, loop);
        return;
    }

    ALuint queued = clip;
    alSourceQueueBuffers(sourceId, 1, &queued);
    // A looping clip would never end and let the queue move on.
    alSourcei(sourceId, AL_LOOPING, AL_FALSE);
}

void SoundQueue::Stop()
{
    flags &= ~kPlayingFlag;
    alSourceStop(sourceId);
    alSourcei(sourceId, AL_BUFFER, 0);
}

void SoundQueue::Update(float seconds)
{
    if (!(flags & kPlayingFlag))
        return;

    uint32_t lastFinished = 0;
    if (UnqueueProcessed(lastFinished) > 0 && (flags & kLoopLastFlag))
    {
        ALint queued = 0;
        alGetSourcei(sourceId, AL_BUFFERS_QUEUED, &queued);
        if (queued == 1)
            alSourcei(sourceId, AL_LOOPING, AL_TRUE);
        // Every clip ended since the last update: the frames stopped (a minimised window,
        // a long load) while the last one played, so nothing told it to loop. It is the
        // one to loop, from its start.
        else if (queued == 0)
            StartAlone(lastFinished, true);
    }

    if (flags & kFadingInFlag)
    {
        if (fadeTime < 0)
        {
            fadeTime = 0;
            flags &= ~kFadingInFlag;
        }
        alSourcef(sourceId, AL_GAIN, (1 - FadeRemaining()) * gain);
        fadeTime -= seconds;
    }
    else if (flags & kFadingOutFlag)
    {
        if (fadeTime < 0)
        {
            flags &= ~kFadingOutFlag;
            fadeTime = 0;
            Stop();
        }
        alSourcef(sourceId, AL_GAIN, FadeRemaining() * gain);
        fadeTime -= seconds;
    }
}

void SoundQueue::FadeIn(float seconds)
{
    alSourcef(sourceId, AL_GAIN, 0.0f);
    fadeTime = fadeDuration = seconds;
    flags &= ~kFadingOutFlag;
    flags |= kFadingInFlag;
}

void SoundQueue::FadeOut(float seconds)
{
    alSourcef(sourceId, AL_GAIN, gain);
    fadeTime = fadeDuration = seconds;
    flags &= ~kFadingInFlag;
    flags |= kFadingOutFlag;
}

void SoundQueue::SetGain(float newGain)
{
    gain = newGain;
    if (!(flags & (kFadingInFlag | kFadingOutFlag)))
        alSourcef(sourceId, AL_GAIN, newGain);
}

bool SoundQueue::IsPlaying()
{
    return (flags & kPlayingFlag) != 0;
}

int SoundQueue::UnqueueProcessed(uint32_t& lastFinished)
{
    ALint processed = 0;
    alGetSourcei(sourceId, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0)
        return 0;
    std::vector<ALuint> finished(size_t(processed), 0);
    alSourceUnqueueBuffers(sourceId, processed, finished.data());
    lastFinished = finished.back();
    return processed;
}

void SoundQueue::StartAlone(uint32_t clip, bool loop)
{
    ALuint queued = clip;
    alSourceQueueBuffers(sourceId, 1, &queued);
    alSourcei(sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(sourceId);
}

float SoundQueue::FadeRemaining() const
{
    // A fade without length (or a negative one) is over at once: its end
    // value, not the 0/0 its ratio would give.
    return fadeDuration > 0 ? fadeTime / fadeDuration : 0.0f;
}

} // namespace Mox
