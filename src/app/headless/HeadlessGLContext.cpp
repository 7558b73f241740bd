#include "app/headless/HeadlessGLContext.h"
#include "app/ExtensionList.h"

#include <EGL/eglext.h>

#include <cassert>
#include <climits>
#include <cstdio>

namespace Mox {

namespace {

// The surfaceless display, initialised by the first context and kept for the rest of the
// process. EGL hands out one display per platform, so contexts share it anyway, and
// terminating it under a live context breaks that context. Terminating it when the last
// context goes would unload Mesa's driver, which frees nothing of its own static state on the
// way out (sanitizer builds report that as leaks), only to load it again for the next context.
EGLDisplay SurfacelessDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY)
        return display;
    EGLDisplay candidate =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, nullptr, nullptr))
    {
        std::fprintf(stderr, "headless GL: no surfaceless EGL display (EGL error 0x%x)\n",
                     unsigned(eglGetError()));
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

const char* GLExtensions()
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

// Sizes beyond GLsizei become the largest GLsizei, which the driver refuses like any other
// size over its limit, instead of wrapping to a negative or small size.
GLsizei ToGLsizei(unsigned size)
{
    return size > unsigned(INT_MAX) ? INT_MAX : GLsizei(size);
}

} // namespace

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::Create(unsigned width, unsigned height)
{
    std::unique_ptr<HeadlessGLContext> gl(new HeadlessGLContext(width, height));
    if (!gl->CreateContext() || !gl->LoadOesFunctions() || !gl->CreateFramebuffer())
        return nullptr;
    gl->BindFramebuffer();
    return gl;
}

HeadlessGLContext::HeadlessGLContext(unsigned width, unsigned height)
    : width_(width), height_(height)
{}

HeadlessGLContext::~HeadlessGLContext()
{
    if (context_ != EGL_NO_CONTEXT)
    {
        // GL names belong to the context that made them, which need not be the current one.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        framebuffer_.Delete();
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
}

bool HeadlessGLContext::MakeCurrent()
{
    // No surface: everything is drawn into the framebuffer object.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
        return true;
    std::fprintf(stderr, "headless GL: cannot make the context current (EGL error 0x%x)\n",
                 unsigned(eglGetError()));
    return false;
}

void HeadlessGLContext::BindFramebuffer()
{
    framebuffer_.Bind();
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
}

void HeadlessGLContext::ReadPixels(std::vector<uint8_t>& rgba)
{
    rgba.resize(size_t(width_) * height_ * 4);
    // Rows of RGBA bytes are whole multiples of 4, so the default pack alignment adds no
    // padding.
    framebuffer_.Bind();
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

std::array<uint8_t, 4> HeadlessGLContext::PixelAt(unsigned x, unsigned y)
{
    assert(x < width_ && y < height_);
    std::array<uint8_t, 4> pixel = {};
    framebuffer_.Bind();
    glReadPixels(GLint(x), GLint(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

bool HeadlessGLContext::CreateContext()
{
    display_ = SurfacelessDisplay();
    if (display_ == EGL_NO_DISPLAY)
        return false;
    if (!HasExtension(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        std::fprintf(stderr, "headless GL: EGL cannot make a context current without a surface\n");
        return false;
    }
    // Surfaceless displays offer pbuffer configs only; the config merely selects a context
    // that can render OpenGL ES 1, as nothing is drawn into a surface.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglBindAPI(EGL_OPENGL_ES_API) ||
        !eglChooseConfig(display_, configAttributes, &config, 1, &configCount) || configCount == 0)
    {
        std::fprintf(stderr, "headless GL: no EGL config for OpenGL ES 1 (EGL error 0x%x)\n",
                     unsigned(eglGetError()));
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT)
    {
        std::fprintf(stderr, "headless GL: cannot create an OpenGL ES 1 context (EGL error 0x%x)\n",
                     unsigned(eglGetError()));
        return false;
    }
    return MakeCurrent();
}

bool HeadlessGLContext::LoadOesFunctions()
{
    // EGL answers a dispatch stub for any name, offered or not, so ask the context first.
    if (!HasExtension(GLExtensions(), "GL_OES_framebuffer_object"))
    {
        std::fprintf(stderr, "headless GL: the context has no GL_OES_framebuffer_object\n");
        return false;
    }
    const char* missingName = nullptr;
    if (framebuffer_.LoadFunctions(eglGetProcAddress, missingName))
        return true;
    std::fprintf(stderr, "headless GL: the driver has no %s\n", missingName);
    return false;
}

bool HeadlessGLContext::CreateFramebuffer()
{
    const GLenum colorFormat =
        HasExtension(GLExtensions(), "GL_OES_rgb8_rgba8") ? GL_RGBA8_OES : GL_RGB565_OES;
    return framebuffer_.CreateWithColorRenderbuffer(colorFormat, ToGLsizei(width_),
                                                    ToGLsizei(height_));
}

} // namespace Mox
