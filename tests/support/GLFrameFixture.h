#pragma once
#include "app/GLFixedState.h"
#include "app/headless/HeadlessGLContext.h"
#include "render/IRenderManager.h"
#include "render/gl/GLRenderManager.h"
#include "support/HeadlessGLFixture.h"

#include <memory>

namespace Mox {

// What every frame relies on once a context of that size is current: the device size and
// aspect the camera's projection is made from, and the fixed GL state.
inline void SetUpGLFrames(unsigned width, unsigned height)
{
    IRenderManager::deviceWidth = float(width);
    IRenderManager::deviceHeight = float(height);
    IRenderManager::aspect = float(width) / float(height);
    SetFixedGLState();
}

// A frame as the host draws it: framebuffer bound, model-view identity, colour and depth
// cleared, then the engine's frame of a sixtieth of a second.
inline void DrawGLFrame(HeadlessGLContext& gl, IRenderManager& manager)
{
    gl.BindFramebuffer();
    ClearForFrame();
    manager.Render(1.0f / 60.0f);
}

// A headless context set up for whole frames and a GL render manager drawing them.
class GLFrameFixture : public HeadlessGLFixture
{
protected:
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetUpGLFrames(width, height);
        renderManager = std::make_unique<GLRenderManager>();
    }

    void DrawFrame() { DrawGLFrame(*gl, *renderManager); }

    // A member of the derived fixture, so it goes while the base's context is still
    // current, and after everything the tests' own fixtures add.
    std::unique_ptr<GLRenderManager> renderManager;
};

} // namespace Mox
