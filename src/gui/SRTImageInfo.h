#pragma once
#include "foundation/CString.h"
#include <cstdint>

namespace Mox {

struct SImageResource;

// Texture coordinates of one corner in an atlas page: 32767 is the page's far edge.
struct SGuiCorner
{
    uint16_t u = 0;
    uint16_t v = 0;
};

// The corners of a packed image or glyph, named after the source's own corners whatever
// the packer turned it by: top-left, top-right, bottom-right, bottom-left.
enum : unsigned
{
    kCornerTopLeft,
    kCornerTopRight,
    kCornerBottomRight,
    kCornerBottomLeft,
    kCornerCount
};

// One image as packed into the atlas: its page and corners, kept for the whole run after
// the source pixels are gone.
struct SRTImageInfo
{
    CString name;
    uint32_t page = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    SGuiCorner uv[kCornerCount];
};

// A new info for `image` under `name`: unplaced, page 0 and every corner 0.
SRTImageInfo* SRTImageInfoCreate(const CString& name, const SImageResource* image);

} // namespace Mox
