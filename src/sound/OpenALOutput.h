#pragma once
#include <AL/alc.h>

#include <cstdint>
#include <memory>

namespace Mox {

// The OpenAL device and its one context, current from opening until they
// are closed together. A loopback output plays nowhere: its caller pulls
// the mixed samples, as many as it wants, whenever it wants.
class OpenALOutput
{
public:
    // The system's default device; null when there is none.
    static std::unique_ptr<OpenALOutput> OpenDefault();
    // 16-bit stereo mixed at `sampleRate`; null when the implementation
    // cannot loop back.
    static std::unique_ptr<OpenALOutput> OpenLoopback(int sampleRate);

    // Makes the context not current before destroying it, then closes the
    // device.
    ~OpenALOutput();
    OpenALOutput(const OpenALOutput&) = delete;
    OpenALOutput& operator=(const OpenALOutput&) = delete;

    // Mixes `frameCount` interleaved stereo frames into `frames`; false
    // unless this is a loopback output.
    bool RenderSamples(int16_t* frames, int frameCount);

    ALCdevice* device;
    ALCcontext* context;

private:
    using RenderProc = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);

    OpenALOutput(ALCdevice* device, ALCcontext* context, RenderProc render);

    RenderProc render_; // null for a device that plays by itself
};

} // namespace Mox
