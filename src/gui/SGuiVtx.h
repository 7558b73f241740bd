#pragma once
#include "foundation/Array.h"
#include <cstdint>

namespace Mox {

// One vertex of the GUI overlay, 16 bytes, read by GL as client arrays: position in
// screen pixels (origin top-left, y down), texture coordinates on the atlas page
// (32767 is the far edge, read as signed shorts) and the item's colour word (red in the
// lowest byte, so the bytes read R, G, B, A).
struct SGuiVtx
{
    float x;
    float y;
    int16_t u;
    int16_t v;
    uint32_t color;
};
static_assert(sizeof(SGuiVtx) == 16, "GL reads GUI vertices with a 16-byte stride");

// The overlay's vertex list doubles its room; it keeps it when cut back, so a frame that
// re-emits items allocates nothing.
using GuiVertexArray = Array<SGuiVtx, true, true>;
// Pairs of words: the page of a batch and the index of its first vertex. Doubling, as the
// vertices: items that change pages one after another add a batch each.
using GuiBatchArray = Array<uint32_t, true, true>;

} // namespace Mox
