#include "sound/SoundSource.h"

#include "scene/Group.h"
#include "sound/OpenALSoundManager.h"

#include <AL/al.h>

namespace Mox {

SoundSource::SoundSource(uint32_t source, OpenALSoundManager* owner)
    : sourceId(source), owner_(owner)
{}

void SoundSource::Play(bool loop)
{
    // Placed and set to its gain before it starts, and the listener brought to the camera:
    // the mixer runs on its own thread, and the update that next moves both comes only
    // after this frame's scene update, a load's whole tree, say, so the first tens of
    // milliseconds would sound from wherever the source and the listener last were. The
    // node's world matrix may still wait for that update.
    if (owner_)
        owner_->RefreshListener();
    if (group)
    {
        const SVector3 place = group->ComputeWorldPosition();
        alSource3f(sourceId, AL_POSITION, place.x, place.y, place.z);
    }
    alSourcei(sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(sourceId, AL_GAIN, gain);
    alSourcePlay(sourceId);
    state = kPlaying;
}

void SoundSource::Stop()
{
    alSourceStop(sourceId);
    state = kStopped;
}

void SoundSource::SetPosition(float x, float y, float z)
{
    alSource3f(sourceId, AL_POSITION, x, y, z);
}

void SoundSource::SetReferenceDistance(float distance)
{
    alSourcef(sourceId, AL_REFERENCE_DISTANCE, distance);
}

void SoundSource::SetRollOffFactor(float factor)
{
    alSourcef(sourceId, AL_ROLLOFF_FACTOR, factor);
}

void SoundSource::SetGain(float newGain)
{
    gain = newGain;
    alSourcef(sourceId, AL_GAIN, newGain);
}

void SoundSource::SetPitch(float pitch)
{
    alSourcef(sourceId, AL_PITCH, pitch);
}

void SoundSource::Update(const float* listener, float seconds)
{
    if (state == kStopped)
        return;

    // A culled source keeps its last position, so it comes back only when
    // the listener nears the place where it fell silent.
    // Composed from the local matrices: in the frame a scene arrives the manager updates
    // the sounds before any update of the new scene's world matrices.
    if (state != kCulled && group)
    {
        const SVector3 place = group->ComputeWorldPosition();
        alSource3f(sourceId, AL_POSITION, place.x, place.y, place.z);
    }

    const bool out = IsOutOfRange(listener);
    switch (state)
    {
    case kPlaying:
        if (out)
            state = kFadingOut;
        break;
    case kFadingIn:
    {
        // Fades move the gain OpenAL holds, 1.0 per second.
        ALfloat current = 0;
        alGetSourcef(sourceId, AL_GAIN, &current);
        float faded = current + seconds;
        if (faded >= gain)
        {
            faded = gain;
            state = kPlaying;
        }
        alSourcef(sourceId, AL_GAIN, faded);
        break;
    }
    case kFadingOut:
    {
        ALfloat current = 0;
        alGetSourcef(sourceId, AL_GAIN, &current);
        const float faded = current - seconds;
        if (faded > 0)
        {
            alSourcef(sourceId, AL_GAIN, faded);
        }
        else
        {
            alSourceStop(sourceId);
            state = kCulled;
        }
        break;
    }
    case kCulled:
        if (!out)
        {
            alSourcePlay(sourceId);
            alSourcef(sourceId, AL_GAIN, 0.0f);
            state = kFadingIn;
        }
        break;
    }
}

void SoundSource::AttachToGroup(Group* node)
{
    group = node;
}

Group* SoundSource::GetAttachedGroup()
{
    return group;
}

void SoundSource::SetCullingDistance(float distance)
{
    cullingDistance = distance;
}

bool SoundSource::IsPlaying()
{
    ALint sourceState = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &sourceState);
    return sourceState == AL_PLAYING;
}

bool SoundSource::IsOutOfRange(const float* listener) const
{
    if (cullingDistance == 0)
        return false;
    ALfloat position[3] = {0, 0, 0};
    alGetSourcefv(sourceId, AL_POSITION, position);
    const float dx = position[0] - listener[12];
    const float dy = position[1] - listener[13];
    const float dz = position[2] - listener[14];
    // Exactly at the culling distance is still in range.
    return dx * dx + dy * dy + dz * dz > cullingDistance * cullingDistance;
}

} // namespace Mox
