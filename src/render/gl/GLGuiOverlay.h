#pragma once

namespace Mox {

class GuiCache;

// Draws the GUI cache's vertex array over the frame, one draw call per batch, in the
// screen space of `orientation` for a framebuffer of width x height pixels. Changes no GL
// state when there is no batch; otherwise leaves texture unit 1 off, the colour array
// off, the depth test on, GL_REPLACE and unit 0's default texture matrix, as the next
// frame expects, and the projection as the overlay set it.
void GLDrawGuiOverlay(const GuiCache& cache, int orientation, float width, float height);

} // namespace Mox
