#pragma once
#include "foundation/CString.h"
#include "gui/SRTImageInfo.h"
#include <cstdint>
#include <vector>

namespace Mox {

struct SFontResource;

// One font as packed into the atlas: a copy of its glyph metrics with, per glyph, the
// page and corners. Shares nothing with the font, which is freed once packed.
struct SRTFontInfo
{
    struct GlyphCorners
    {
        SGuiCorner c[kCornerCount];
    };

    CString name;
    uint16_t lineHeight = 0;
    uint16_t count = 0;
    std::vector<uint32_t> pages;
    std::vector<uint16_t> codes;
    std::vector<uint16_t> widths;
    std::vector<uint16_t> heights;
    std::vector<int16_t> advances;
    std::vector<int16_t> xOffsets;
    std::vector<int16_t> yOffsets;
    std::vector<GlyphCorners> uvs;

    // Index of the first glyph drawing the byte `character` (0 to 255), or -1 when the
    // font has none.
    int FindGlyph(unsigned char character) const;
};

// A new info for `font` under `name`: the metrics copied, every glyph on page 0 with zero
// corners.
SRTFontInfo* SRTFontInfoCreate(const CString& name, const SFontResource* font);

} // namespace Mox
