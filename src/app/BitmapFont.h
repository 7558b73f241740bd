#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// A built-in 5 x 7 pixel font for the host's own overlays, so they need no font file:
// printable ASCII up to "_", lower case drawn as upper case, anything else as "?".
class BitmapFont
{
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kAdvance = 6; // one blank column between glyphs

    // Draws text into RGBA pixels (rows top-down) with its top-left corner at (x, y), each
    // font pixel a square of scale pixels; what falls outside the picture is left out.
    static void DrawText(std::vector<uint8_t>& rgba, int width, int height, int x, int y,
                         const std::string& text, int scale, const uint8_t color[4]);
};

} // namespace Mox
