/*
 * Adapts the headless GL context to the host-surface interface. Size, MakeCurrent and
 * BindFramebuffer calls go straight to the context. Present only records the orientation and tells
 * the pacer a frame was issued. Picture reads the framebuffer back and passes it, with that
 * recorded orientation, to TurnFramebufferUpright.
 */
#include "app/headless/HeadlessSurface.h"
#include "app/OrientedPicture.h"
#include "app/headless/HeadlessGLContext.h"

namespace Mox {

HeadlessSurface::HeadlessSurface(HeadlessGLContext& gl) : gl_(gl)
{}

int HeadlessSurface::BackingWidth() const
{
    return int(gl_.Width());
}

int HeadlessSurface::BackingHeight() const
{
    return int(gl_.Height());
}

bool HeadlessSurface::MakeCurrent()
{
    return gl_.MakeCurrent();
}

void HeadlessSurface::BindFramebuffer()
{
    gl_.BindFramebuffer();
}

void HeadlessSurface::Present(int orientation)
{
    presentedOrientation_ = orientation;
    pacer_.FrameIssued();
}

void HeadlessSurface::Picture(std::vector<uint8_t>& rgba, int& width, int& height)
{
    std::vector<uint8_t> framebuffer;
    gl_.MakeCurrent();
    gl_.ReadPixels(framebuffer);
    TurnFramebufferUpright(framebuffer, BackingWidth(), BackingHeight(), presentedOrientation_,
                           rgba, width, height);
}

} // namespace Mox
