#include "sound/OpenALSoundManager.h"
#include "foundation/NameInFolder.h"

#include "sound/FfmpegSoundDecoder.h"
#include "sound/OpenALOutput.h"
#include "sound/SoundQueue.h"
#include "sound/SoundSource.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdio>
#include <sys/stat.h>

namespace Mox {

namespace {

// The in-place upload, where the implementation offers one; looked up once
// per run, and a failed lookup is not repeated.
PFNALBUFFERDATASTATICPROC proc = nullptr;
bool hasBeenChecked = false;

// Fills `buffer`; true when the buffer reads `data` in place from now on,
// false when it took a copy.
bool alBufferDataStaticProc(ALuint buffer, ALenum format, void* data, ALsizei size, ALsizei rate)
{
    if (!hasBeenChecked)
    {
        proc = reinterpret_cast<PFNALBUFFERDATASTATICPROC>(
            alcGetProcAddress(nullptr, "alBufferDataStatic"));
        hasBeenChecked = true;
    }
    if (proc)
    {
        proc(ALint(buffer), format, data, size, rate);
        return true;
    }
    alBufferData(buffer, format, data, size, rate);
    return false;
}

bool IsFile(const CString& path)
{
    struct stat status;
    return stat(path.data, &status) == 0 && S_ISREG(status.st_mode);
}

template <typename T> void DeleteSources(Array<T*, false, false>& owned)
{
    for (uint32_t index = 0; index < owned.length; ++index)
    {
        ALuint sourceId = owned.data[index]->GetSourceId();
        alDeleteSources(1, &sourceId);
        delete owned.data[index];
    }
    owned.Clear();
}

} // namespace

OpenALSoundManager::OpenALSoundManager(const CString& mediaFolder)
    : OpenALSoundManager(mediaFolder, std::make_unique<FfmpegSoundDecoder>())
{}

OpenALSoundManager::OpenALSoundManager(const CString& mediaFolder,
                                       std::unique_ptr<ISoundDecoder> decoder)
    : mediaFolder_(mediaFolder), decoder_(std::move(decoder))
{
    if (mediaFolder_.length > 0 && !mediaFolder_.EndsWith("/"))
        mediaFolder_.Add('/');
}

OpenALSoundManager::~OpenALSoundManager()
{
    Release();
}

bool OpenALSoundManager::Initialize()
{
    output_ = OpenALOutput::OpenDefault();
    return output_ != nullptr;
}

bool OpenALSoundManager::InitializeLoopback(int sampleRate)
{
    output_ = OpenALOutput::OpenLoopback(sampleRate);
    return output_ != nullptr;
}

bool OpenALSoundManager::RenderSamples(int16_t* frames, int frameCount)
{
    return output_ && output_->RenderSamples(frames, frameCount);
}

void OpenALSoundManager::Release()
{
    ++releases;
    // Sources first: a buffer still attached to one cannot be deleted.
    DeleteSources(sources);
    DeleteSources(queues);
    for (uint32_t index = 0; index < buffers.length; ++index)
    {
        ALuint buffer = buffers.data[index];
        alDeleteBuffers(1, &buffer);
    }
    buffers.Clear();
    names.Clear();
    staticSamples_.clear();
    output_.reset();
}

bool OpenALSoundManager::LoadSound(const char* name)
{
    // Only the first clip of a name is ever played, so a script that adds a name
    // each frame must not pile up buffers: a loaded name is not loaded again.
    if (FindBuffer(name) != 0)
        return true;
    CString fileName(name);
    fileName.Add(".caf");
    // Sound names come from scripts: they name files inside the media folder only.
    if (!IsMediaName(mediaFolder_.data, fileName.data, fileName.length))
    {
        std::printf("ERROR: sound \"%s\" not loaded: %s\n", name, kNotAMediaName);
        return false;
    }
    CString path(mediaFolder_);
    path.Add(fileName);
    if (!IsFile(path))
        return false;

    // An error left by some earlier call must not be taken for this clip's.
    alGetError();
    int size = 0;
    int format = 0;
    int rate = 0;
    SampleBlock samples = decoder_->GetOpenALAudioData(path.data, size, format, rate);
    if (!samples)
        return false;

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const bool inPlace = alBufferDataStaticProc(buffer, format, samples.get(), size, rate);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &buffer);
        alGetError(); // this load's own error, answered by the false
        return false;
    }
    // A copying upload is done with the samples; an in-place one reads them
    // for as long as the buffer lives.
    if (inPlace)
        staticSamples_.push_back(std::move(samples));

    buffers.Add(buffer);
    names.Add(CString(name));
    return true;
}

uint32_t OpenALSoundManager::GenerateSource(const char* what, const char* name)
{
    // An error left by some earlier call must not be taken for this one's.
    alGetError();
    ALuint sourceId = 0;
    alGenSources(1, &sourceId);
    if (alGetError() == AL_NO_ERROR && sourceId != 0)
        return sourceId;
    // Without an output nothing plays anyway, and the player runs silent by design.
    if (output_ && !sourceLimitSaid_)
    {
        sourceLimitSaid_ = true;
        ALCint mono = 0;
        ALCint stereo = 0;
        alcGetIntegerv(output_->device, ALC_MONO_SOURCES, 1, &mono);
        alcGetIntegerv(output_->device, ALC_STEREO_SOURCES, 1, &stereo);
        std::printf("ERROR: no sound source left for the %s \"%s\": the sound output gives "
                    "%d and all are in use, so it stays silent, as does every later one past "
                    "the limit (said once); make sounds once, in init, and reuse them\n",
                    what, name, int(mono + stereo));
    }
    return 0;
}

ISoundSource* OpenALSoundManager::CreateSound(const char* name)
{
    const ALuint sourceId = GenerateSource("sound", name);
    const ALuint buffer = FindBuffer(name);
    if (sourceId != 0)
    {
        alSourcei(sourceId, AL_BUFFER, ALint(buffer));
        alSourcef(sourceId, AL_PITCH, 1.0f);
        alSourcef(sourceId, AL_GAIN, 1.0f);
        alSource3f(sourceId, AL_POSITION, 0, 0, 0);
    }

    SoundSource* source = new SoundSource(sourceId, this);
    // Asking about buffer 0 would only raise an error.
    ALint channels = 0;
    if (buffer != 0)
        alGetBufferi(buffer, AL_CHANNELS, &channels);
    // OpenAL does not place stereo clips, so distance means nothing to them.
    if (channels == 2)
        source->SetCullingDistance(0);
    sources.Add(source);
    return source;
}

void OpenALSoundManager::DeleteSound(ISoundSource* source)
{
    for (uint32_t index = 0; index < sources.length; ++index)
    {
        SoundSource* owned = sources.data[index];
        if (owned != source)
            continue;
        ALuint sourceId = owned->GetSourceId();
        alDeleteSources(1, &sourceId);
        sources.Remove(owned);
        delete owned;
        return;
    }
}

ISoundQueue* OpenALSoundManager::CreateSoundQueue(const Array<CString, false, false>& clipNames)
{
    const ALuint sourceId =
        GenerateSource("sound queue", clipNames.length > 0 ? clipNames.data[0].data : "");
    Array<uint32_t, false, true> clips;
    for (uint32_t index = 0; index < clipNames.length; ++index)
    {
        const uint32_t buffer = FindBuffer(clipNames.data[index].data);
        if (buffer != 0)
            clips.Add(buffer);
    }
    if (sourceId != 0)
        alSourcei(sourceId, AL_LOOPING, AL_TRUE);

    SoundQueue* queue = new SoundQueue(sourceId, clips);
    queues.Add(queue);
    return queue;
}

void OpenALSoundManager::Update(const float* listener, float seconds)
{
    MoveListener(listener);
    for (uint32_t index = 0; index < sources.length; ++index)
        sources.data[index]->Update(listener, seconds);
    for (uint32_t index = 0; index < queues.length; ++index)
        queues.data[index]->Update(seconds);
}

void OpenALSoundManager::RefreshListener()
{
    if (!currentListener)
        return;
    float listener[16];
    currentListener(listener);
    MoveListener(listener);
}

void OpenALSoundManager::MoveListener(const float* listener)
{
    alListener3f(AL_POSITION, listener[12], listener[13], listener[14]);
    // The camera looks down its own -z axis with +y up: the matrix's third
    // and second columns. Its rows would mirror left and right.
    const ALfloat orientation[6] = {-listener[8], -listener[9], -listener[10],
                                    listener[4],  listener[5],  listener[6]};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALSoundManager::SetMasterGain(float gain)
{
    alListenerf(AL_GAIN, gain);
}

void OpenALSoundManager::DetachSourcesFromGroups()
{
    for (uint32_t index = 0; index < sources.length; ++index)
        sources.data[index]->AttachToGroup(nullptr);
}

uint32_t OpenALSoundManager::FindBuffer(const char* name) const
{
    for (uint32_t index = 0; index < names.length; ++index)
    {
        if (names.data[index].IsEqual(name))
            return buffers.data[index];
    }
    return 0;
}

} // namespace Mox
