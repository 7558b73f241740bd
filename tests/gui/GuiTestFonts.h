#pragma once
// Fonts built in code for the GUI tests, and a render manager without GL that hands them
// out by name as the scene loader would.
#include "support/RecordKeepingRenderManager.h"
#include "scenefile/SFontResource.h"

#include <cstdint>
#include <map>
#include <string>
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
        const TestGlyph& spec = glyphs[glyph];
        font->codes[glyph] = spec.code;
        font->widths[glyph] = spec.width;
        font->heights[glyph] = spec.height;
        font->advances[glyph] = spec.advance;
        font->xOffsets[glyph] = spec.xOffset;
        font->yOffsets[glyph] = spec.yOffset;
        const size_t pixels = size_t(spec.width) * spec.height;
        font->pixels[glyph] = new uint8_t[pixels * 4];
        for (size_t pixel = 0; pixel < pixels; ++pixel)
            for (int channel = 0; channel < 4; ++channel)
                font->pixels[glyph][pixel * 4 + channel] = uint8_t(spec.rgba >> (24 - 8 * channel));
    }
    return font;
}

// Glyphs for every lower-case letter: `width` x `height`, advancing `advance`.
inline std::vector<TestGlyph> LetterGlyphs(uint16_t width, uint16_t height, int16_t advance,
                                           uint32_t rgba = 0xFFFFFFFFu)
{
    std::vector<TestGlyph> glyphs;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        glyphs.push_back({uint16_t(letter), width, height, advance, 0, 0, rgba});
    return glyphs;
}

// A render manager without GL whose fonts come from `fonts` instead of scene files; the
// page textures keep their raw records for the tests to look at.
class GuiRecordingRenderManager : public Mox::TestSupport::RecordKeepingRenderManager
{
public:
    Mox::SFontResource* LoadFontResource(const Mox::CString& name) override
    {
        const auto found = fonts.find(name.Data());
        ++fontLoads;
        if (found == fonts.end())
            return nullptr;
        return MakeFont(found->second.first, found->second.second);
    }

    std::map<std::string, std::pair<uint16_t, std::vector<TestGlyph>>> fonts;
    int fontLoads = 0;
};

} // namespace MoxTest
