#pragma once
#include "app/OesFramebuffer.h"

#include <EGL/egl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {

// An OpenGL ES 1.1 context without a window (Mesa's surfaceless EGL platform) drawing into
// a framebuffer object of the device size: what the headless host, tests and benchmarks
// render into and read back. Main thread only.
//
// Contexts may follow one another in one process, and several may live at once: they share
// one surfaceless EGL display, initialised by the first and kept until the process ends.
// With several alive, call MakeCurrent before drawing into one of them.
class HeadlessGLContext
{
public:
    // A context whose framebuffer has a colour renderbuffer (RGBA8 where the driver offers
    // it, RGB565 otherwise) and a 16-bit depth renderbuffer of width x height pixels. It is
    // current, with its framebuffer bound and the viewport covering it, when this returns.
    // Null after one line on standard error when any part cannot be made.
    static std::unique_ptr<HeadlessGLContext> Create(unsigned width, unsigned height);

    // Deletes the framebuffer and renderbuffers, destroys the context and leaves no context
    // current on this thread.
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }

    // False after one line on standard error when EGL refuses.
    bool MakeCurrent();

    // Binds the framebuffer and sets the viewport to all of it. The context must be current.
    void BindFramebuffer();

    // The whole framebuffer as RGBA bytes, Width() * Height() * 4 of them, rows bottom-up as
    // GL gives them: the first four bytes are the bottom-left pixel. The context must be
    // current.
    void ReadPixels(std::vector<uint8_t>& rgba);

    // The RGBA bytes of one pixel; y counts from the bottom row, as in GL and ReadPixels.
    // The context must be current.
    std::array<uint8_t, 4> PixelAt(unsigned x, unsigned y);

private:
    HeadlessGLContext(unsigned width, unsigned height);

    // Each prints one line and answers false on failure; the destructor frees what was made.
    bool CreateContext();
    bool LoadOesFunctions();
    bool CreateFramebuffer();

    unsigned width_;
    unsigned height_;
    EGLDisplay display_ = EGL_NO_DISPLAY; // the shared display; not ours to terminate
    EGLContext context_ = EGL_NO_CONTEXT;
    OesFramebuffer framebuffer_;
};

} // namespace Mox
