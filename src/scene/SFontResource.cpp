/*
 * Releases a font record, including one filled only in part.
 */
#include "scene/SFontResource.h"

namespace Mox {

void SFontResourceRelease(SFontResource** font)
{
    if (!*font)
        return;
    SFontResource* record = *font;
    // A null pixels array means no glyph was read; null entries inside it are harmless to
    // delete[].
    if (record->pixels)
    {
        for (uint32_t glyph = 0; glyph < record->count; ++glyph)
            delete[] record->pixels[glyph];
    }
    delete[] record->codes;
    delete[] record->widths;
    delete[] record->heights;
    delete[] record->advances;
    delete[] record->xOffsets;
    delete[] record->yOffsets;
    delete[] record->pixels;
    delete record;
    *font = nullptr;
}

} // namespace Mox
