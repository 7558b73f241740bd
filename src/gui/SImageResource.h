#pragma once
#include <cstdint>

namespace Mox {

// One decoded image waiting to be packed into the GUI atlas: RGBA8, rows from the top,
// without gaps. The record is allocated with new and its pixels with new[];
// SImageResourceRelease frees both.
struct SImageResource
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* pixels = nullptr;
};

// The largest side a PNG may have: nothing wider than an atlas page can be drawn, and a
// bound keeps a hostile header from asking for gigabytes.
constexpr uint32_t kImageResourceMaxSide = 4096;

// Reads an 8-bit or 16-bit RGB or RGBA PNG file. Null after one printed line naming the
// file and the reason (missing, not a PNG, cut short or corrupt, a palette or grey image,
// too large); no file stays open and nothing of libpng stays allocated.
SImageResource* SImageResourceLoadFromFile(const char* path);

// Prints the one line with which an image is refused: "ERROR: image \"NAME\" not loaded: "
// and the reason.
void SImageResourcePrintNotLoaded(const char* name, const char* reason);

// Frees the pixels and the record when *image is set; *image becomes null.
void SImageResourceRelease(SImageResource** image);

} // namespace Mox
