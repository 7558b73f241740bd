#pragma once
#include <cstdint>

namespace Mox {

struct SRTFontInfo;

// How text is measured and drawn in a packed font, shared by labels and text boxes so
// both treat every byte alike. A space moves the pen by half the line height (rounded
// down) and draws nothing; a byte the font has no glyph for is left out, moving nothing,
// when measured and when drawn alike.

// The pen movement of one byte.
float GuiTextAdvance(const SRTFontInfo& font, unsigned char character);

// The summed pen movement of `count` bytes.
float GuiTextWidth(const SRTFontInfo& font, const char* text, uint32_t count);

} // namespace Mox
