#pragma once
#include <cstdint>

namespace Mox {

// Raw pixel data in one of seven pixel types, optionally followed by its whole
// mipmap chain, read straight from scene files and handed to GL as is. The
// pixel block is allocated with new[] and the record with new; STextureRelease
// frees both.
struct STexture
{
    // 1 RGB8, 2 RGBA8, 3 RGB565 in host order, 5 and 6 PVRTC 2 bpp (RGB,
    // RGBA), 9 and 10 PVRTC 4 bpp (RGB, RGBA); other values are not valid.
    uint8_t type;
    uint32_t width;
    uint32_t height;
    bool hasMipmaps;
    uint8_t* pixels;
};

// Copies a block of RGBA pixels to (x, y) of a type-2 texture; other textures
// are left alone. With `rotate` the source is `height` pixels wide and `width`
// tall and is turned a quarter turn clockwise. The caller keeps the block
// inside the texture.
void STextureCopyRGBAData(STexture* texture, const unsigned char* rgba, unsigned int x,
                          unsigned int y, unsigned int width, unsigned int height, bool rotate);

// Frees the pixels and the record when *texture is set; *texture becomes null.
void STextureRelease(STexture** texture);

} // namespace Mox
