/*
 * Copies a font resource's glyph tables into an atlas record and finds glyphs by code.
 */
#include "gui/SRTFontInfo.h"
#include "scene/SFontResource.h"

namespace Mox {

int SRTFontInfo::FindGlyph(unsigned char character) const
{
    // A linear scan, so the first glyph with a duplicate code wins; a code above 255 is never
    // found.
    for (uint32_t glyph = 0; glyph < count; ++glyph)
    {
        if (codes[glyph] == character)
            return int(glyph);
    }
    return -1;
}

SRTFontInfo* SRTFontInfoCreate(const CString& name, const SFontResource* font)
{
    auto* info = new SRTFontInfo;
    info->name = name;
    info->lineHeight = font->lineHeight;
    info->count = font->count;
    // Every table is sized by this one count, so each glyph index is valid in all of them.
    const uint16_t count = font->count;
    info->pages.assign(count, 0);
    info->codes.assign(font->codes, font->codes + count);
    info->widths.assign(font->widths, font->widths + count);
    info->heights.assign(font->heights, font->heights + count);
    info->advances.assign(font->advances, font->advances + count);
    info->xOffsets.assign(font->xOffsets, font->xOffsets + count);
    info->yOffsets.assign(font->yOffsets, font->yOffsets + count);
    info->uvs.assign(count, SRTFontInfo::GlyphCorners{});
    return info;
}

} // namespace Mox
