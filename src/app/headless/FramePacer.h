#pragma once
#include <EGL/egl.h>

#include <array>
#include <cstddef>

namespace Mox {

// Keeps the GL driver at most two frames behind the headless host. Without a window nothing
// waits for the rasteriser, so a software driver would queue frame after frame, and the
// memory they hold would grow for as long as the run lasts. The window host needs none of
// this: its swap waits.
class FramePacer
{
public:
    static constexpr size_t kFramesInFlight = 2;

    FramePacer() = default;
    // Destroys the fences still waiting; the display they belong to outlives this.
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Called once the frame's commands are issued, with the frame's context current:
    // marks the frame's end and, when two earlier frames are still unfinished, waits for
    // the older of them. Where the display has no fences, waits for the frame itself.
    void FrameIssued();

private:
    void DestroyFences();

    EGLDisplay display_ = EGL_NO_DISPLAY;
    bool hasFences_ = false;
    // Oldest first: fences_[0] .. fences_[count_ - 1].
    std::array<EGLSync, kFramesInFlight> fences_ = {};
    size_t count_ = 0;
};

} // namespace Mox
