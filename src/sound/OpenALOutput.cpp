/*
 * Opens an OpenAL device, gives it one context and makes that context current. The loopback opener
 * looks up the loopback entry points at run time and keeps the render function, so RenderSamples
 * can pull mixed frames on demand. The destructor undoes both steps in reverse order.
 */
#include "sound/OpenALOutput.h"

#include <AL/alext.h>

namespace Mox {

std::unique_ptr<OpenALOutput> OpenALOutput::OpenDefault()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context)
    {
        // No object owns the device yet, so a failed context must close it here.
        alcCloseDevice(device);
        return nullptr;
    }
    // Being current is what sends every later al call to this context.
    alcMakeContextCurrent(context);
    return std::unique_ptr<OpenALOutput>(new OpenALOutput(device, context, nullptr));
}

std::unique_ptr<OpenALOutput> OpenALOutput::OpenLoopback(int sampleRate)
{
    // Looked up rather than linked, since not every OpenAL offers them.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<RenderProc>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render)
        return nullptr;

    ALCdevice* device = openLoopback(nullptr);
    if (!device)
        return nullptr;
    // The trailing zero ends the attribute list.
    const ALCint attributes[] = {
        ALC_FREQUENCY,  sampleRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
        ALC_SHORT_SOFT, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context)
    {
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    return std::unique_ptr<OpenALOutput>(new OpenALOutput(device, context, render));
}

OpenALOutput::OpenALOutput(ALCdevice* openedDevice, ALCcontext* madeContext, RenderProc render)
    : device(openedDevice), context(madeContext), render_(render)
{}

OpenALOutput::~OpenALOutput()
{
    // A context still current cannot be destroyed.
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

bool OpenALOutput::RenderSamples(int16_t* frames, int frameCount)
{
    // A device that plays by itself has no render function, so this answers false rather than
    // calling through null.
    if (!render_)
        return false;
    render_(device, frames, frameCount);
    return true;
}

} // namespace Mox
