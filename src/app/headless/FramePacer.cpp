#include "app/headless/FramePacer.h"
#include "app/ExtensionList.h"

#include <GLES/gl.h>

namespace Mox {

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
        hasFences_ = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync");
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
