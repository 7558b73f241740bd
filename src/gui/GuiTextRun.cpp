/*
 * Measures text one byte at a time; labels and text boxes both use these two functions for their
 * widths and wraps.
 */
#include "gui/GuiTextRun.h"
#include "gui/SRTFontInfo.h"

namespace Mox {

float GuiTextAdvance(const SRTFontInfo& font, unsigned char character)
{
    // Halved on integers: a line height of 25 gives 12.
    if (character == ' ')
        return float(font.lineHeight / 2);
    const int glyph = font.FindGlyph(character);
    // A byte with no glyph adds nothing.
    return glyph < 0 ? 0.0f : float(font.advances[glyph]);
}

float GuiTextWidth(const SRTFontInfo& font, const char* text, uint32_t count)
{
    float width = 0;
    for (uint32_t index = 0; index < count; ++index)
        width += GuiTextAdvance(font, static_cast<unsigned char>(text[index]));
    return width;
}

} // namespace Mox
