/*
 * MakeFont turns a list of TestGlyph values into an SFontResource whose per-glyph arrays run
 * parallel, index for index, with each glyph's pixels one solid colour; LetterGlyphs supplies a
 * same-sized set for 'a' to 'z' to feed it.
 */
#pragma once
// Bitmap fonts built in code, as the scene loader would hand them out.
#include "scene/SFontResource.h"

#include <cstdint>
#include <vector>

namespace MoxTest {

struct TestGlyph
{
    uint16_t code;
    uint16_t width;
    uint16_t height;
    int16_t advance;
    int16_t xOffset;
    int16_t yOffset;
    uint32_t rgba; // every pixel, 0xRRGGBBAA
};

// A new font record as the scene loader makes one.
inline Mox::SFontResource* MakeFont(uint16_t lineHeight, const std::vector<TestGlyph>& glyphs)
{
    // Every block allocated here with new goes to the caller inside the returned record.
    auto* font = new Mox::SFontResource;
    const auto count = uint16_t(glyphs.size());
    font->lineHeight = lineHeight;
    font->count = count;
    font->codes = new uint16_t[count];
    font->widths = new uint16_t[count];
    font->heights = new uint16_t[count];
    font->advances = new int16_t[count];
    font->xOffsets = new int16_t[count];
    font->yOffsets = new int16_t[count];
    font->pixels = new uint8_t*[count];
    for (uint16_t glyph = 0; glyph < count; ++glyph)
    {
        const TestGlyph& wanted = glyphs[glyph];
        font->codes[glyph] = wanted.code;
        font->widths[glyph] = wanted.width;
        font->heights[glyph] = wanted.height;
        font->advances[glyph] = wanted.advance;
        font->xOffsets[glyph] = wanted.xOffset;
        font->yOffsets[glyph] = wanted.yOffset;
        // Four bytes per pixel: a 3 x 2 glyph gets 24 bytes.
        const size_t pixels = size_t(wanted.width) * wanted.height;
        font->pixels[glyph] = new uint8_t[pixels * 4];
        // Channel 0 takes the top byte, so 0xFF8000C0 is stored as FF, 80, 00, C0, red first.
        for (size_t pixel = 0; pixel < pixels; ++pixel)
            for (int channel = 0; channel < 4; ++channel)
                font->pixels[glyph][pixel * 4 + channel] =
                    uint8_t(wanted.rgba >> (24 - 8 * channel));
    }
    return font;
}

// Glyphs for every lower-case letter: `width` x `height`, advancing `advance`.
inline std::vector<TestGlyph> LetterGlyphs(uint16_t width, uint16_t height, int16_t advance,
                                           uint32_t rgba = 0xFFFFFFFFu)
{
    std::vector<TestGlyph> glyphs;
    // 26 glyphs, codes 97 to 122, all with offsets 0.
    for (char letter = 'a'; letter <= 'z'; ++letter)
        glyphs.push_back({uint16_t(letter), width, height, advance, 0, 0, rgba});
    return glyphs;
}

} // namespace MoxTest
