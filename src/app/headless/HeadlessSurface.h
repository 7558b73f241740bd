#pragma once
#include "app/IHostSurface.h"
#include "app/headless/FramePacer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

class HeadlessGLContext;

// The headless host's surface: the engine draws into the off-screen framebuffer, and the
// picture the player would see is made from it only when a screenshot asks.
class HeadlessSurface : public IHostSurface
{
public:
    // The context outlives the surface.
    explicit HeadlessSurface(HeadlessGLContext& gl);

    int BackingWidth() const override;
    int BackingHeight() const override;
    bool MakeCurrent() override;
    void BindFramebuffer() override;
    // Remembers the orientation the frame was drawn for, which the picture turns by, and
    // keeps the driver from falling more than two frames behind.
    void Present(int orientation) override;

    // The last frame as the player sees it, rows top-down.
    void Picture(std::vector<uint8_t>& rgba, int& width, int& height);

private:
    HeadlessGLContext& gl_;
    int presentedOrientation_ = 0;
    FramePacer pacer_;
};

} // namespace Mox
