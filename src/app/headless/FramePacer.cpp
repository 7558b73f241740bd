#include "app/headless/FramePacer.h"

#include <GLES/gl.h>

#include <cstring>

namespace Mox {

namespace {

bool HasFences(EGLDisplay display)
{
    const char* list = eglQueryString(display, EGL_EXTENSIONS);
    if (list == nullptr)
        return false;
    constexpr char kName[] = "EGL_KHR_fence_sync";
    const size_t nameLength = std::strlen(kName);
    for (const char* start = list; (start = std::strstr(start, kName)) != nullptr;
         start += nameLength)
    {
        const char after = start[nameLength];
        if ((start == list || start[-1] == ' ') && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

} // namespace

FramePacer::~FramePacer()
{
    DestroyFences();
}

void FramePacer::DestroyFences()
{
    for (size_t index = 0; index < count_; ++index)
        eglDestroySync(display_, fences_[index]);
    count_ = 0;
}

void FramePacer::FrameIssued()
{
    EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY)
        return;
    // A fence belongs to its display; one made on another is never waited for here.
    if (display != display_)
    {
        DestroyFences();
        display_ = display;
        hasFences_ = HasFences(display);
    }
    EGLSync fence = hasFences_ ? eglCreateSync(display, EGL_SYNC_FENCE, nullptr) : EGL_NO_SYNC;
    if (fence == EGL_NO_SYNC)
    {
        glFinish();
        return;
    }
    // Starts the frame's work now rather than when the next one is issued.
    glFlush();
    if (count_ == kFramesInFlight)
    {
        eglClientWaitSync(display, fences_[0], 0, EGL_FOREVER);
        eglDestroySync(display, fences_[0]);
        for (size_t index = 1; index < count_; ++index)
            fences_[index - 1] = fences_[index];
        --count_;
    }
    fences_[count_++] = fence;
}

} // namespace Mox
