#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "sound/ISoundDecoder.h"
#include "sound/ISoundManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {

class OpenALOutput;
class SoundQueue;
class SoundSource;

// The sound manager over OpenAL: clips are decoded whole at load into one
// buffer each, remembered under their names in load order.
class OpenALSoundManager : public ISoundManager
{
public:
    // Clips are the "<name>.caf" files of `mediaFolder`, decoded by FFmpeg.
    explicit OpenALSoundManager(const CString& mediaFolder);
    OpenALSoundManager(const CString& mediaFolder, std::unique_ptr<ISoundDecoder> decoder);
    // Does what Release does, so that nothing outlives the manager.
    ~OpenALSoundManager() override;
    OpenALSoundManager(const OpenALSoundManager&) = delete;
    OpenALSoundManager& operator=(const OpenALSoundManager&) = delete;

    bool Initialize() override;
    // In place of Initialize: an output that mixes only when asked, through
    // RenderSamples, into 16-bit stereo at `sampleRate`. It never waits for
    // a sound card, so the same frames always give the same samples.
    bool InitializeLoopback(int sampleRate);
    // Mixes the next `frameCount` stereo frames; false unless the output is
    // a loopback one.
    bool RenderSamples(int16_t* frames, int frameCount);

    void Release() override;
    bool LoadSound(const char* name) override;
    ISoundSource* CreateSound(const char* name) override;
    void DeleteSound(ISoundSource* source) override;
    ISoundQueue* CreateSoundQueue(const Array<CString, false, false>& clipNames) override;
    void Update(const float* listener, float seconds) override;
    void SetMasterGain(float gain) override;
    void DetachSourcesFromGroups() override;
    // Moves the listener to where `currentListener` says it is now, if it is set.
    void RefreshListener();

    Array<SoundSource*, false, false> sources; // owned, in creation order
    Array<SoundQueue*, false, false> queues;   // owned, in creation order
    Array<uint32_t, false, true> buffers;      // one per loaded clip, in load order
    Array<CString, false, false> names;        // the clip name of each entry of `buffers`

private:
    // The buffer of the first clip loaded under `name`; 0 when none was.
    uint32_t FindBuffer(const char* name) const;
    // A new OpenAL source; 0, after a line the first time, when the output has none left
    // for `what`, the sound or queue being made.
    uint32_t GenerateSource(const char* what, const char* name);
    // The listener at the camera whose 16-float local matrix is `listener`.
    static void MoveListener(const float* listener);

    CString mediaFolder_;
    std::unique_ptr<ISoundDecoder> decoder_;
    std::unique_ptr<OpenALOutput> output_; // device and context; null until initialized
    // Samples that buffers read in place; freed only after the buffers.
    std::vector<SampleBlock> staticSamples_;
    // The line about running out of sources is said once: a script that makes a sound a
    // frame would otherwise print a line a frame.
    bool sourceLimitSaid_ = false;
};

} // namespace Mox
