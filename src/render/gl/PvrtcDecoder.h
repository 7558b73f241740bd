#pragma once
#include <cstddef>
#include <cstdint>

namespace Mox {

// Decodes one PVRTC level (4 bpp with 4×4-pixel blocks, or 2 bpp with 8×4-pixel blocks) to
// width × height RGBA8 pixels, row after row, for GL drivers that cannot sample it themselves.
// The level decodes on a grid of at least 2×2 blocks, each side a power of two, so levels
// smaller than that use their whole STextureLevelSize of 32 bytes. The RGB and RGBA pixel types
// decode alike: the alpha comes from the colour words, 255 wherever they are opaque. Returns false,
// writing nothing, for a zero side or data shorter than the grid needs.
bool PvrtcDecodeLevel(const uint8_t* data, size_t dataSize, unsigned width, unsigned height,
                      bool twoBitsPerPixel, uint8_t* rgbaOut);

} // namespace Mox
