#pragma once

namespace Mox {

// What the view draws into: the host's GL context and a complete framebuffer of the
// device's portrait size, with colour and 16-bit depth, and the way the finished frame
// reaches the player.
class IHostSurface
{
public:
    virtual ~IHostSurface() = default;

    // The framebuffer's size in pixels.
    virtual int BackingWidth() const = 0;
    virtual int BackingHeight() const = 0;

    virtual bool MakeCurrent() = 0;
    virtual void BindFramebuffer() = 0;
    // Shows the frame just drawn, turned so that the orientation flag it was drawn for
    // stands upright.
    virtual void Present(int orientation) = 0;
};

} // namespace Mox
