#pragma once

namespace Mox {

// The GL state the frame relies on, set once after the context and
// framebuffer exist and before the engine is made.
void SetFixedGLState();

// The start of every frame after the framebuffer is bound and the viewport
// set: identity model-view, colour and depth cleared.
void ClearForFrame();

} // namespace Mox
