#pragma once
#include <cstdint>

namespace Mox {

// One bitmap font as a scene file carries it: per glyph its character code, metrics and
// RGBA8 bitmap, entry i of every array describing glyph i. Made by the scene loader, owned
// by whoever asked for it; every array is its own new[] block, freed by
// SFontResourceRelease.
struct SFontResource
{
    uint16_t lineHeight = 0;
    uint16_t count = 0;
    uint16_t* codes = nullptr;
    uint16_t* widths = nullptr;
    uint16_t* heights = nullptr;
    int16_t* advances = nullptr;
    int16_t* xOffsets = nullptr;
    int16_t* yOffsets = nullptr;
    // width × height × 4 bytes per glyph, rows from the top; null for a glyph not yet read.
    uint8_t** pixels = nullptr;
};

// Frees the glyph bitmaps, the arrays and the record when *font is set; *font becomes null.
// A record filled only in part is freed as well.
void SFontResourceRelease(SFontResource** font);

} // namespace Mox
