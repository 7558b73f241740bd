/*
 * Works out where each mipmap level of a texture's pixel block lies and how big it is, copies RGBA
 * pixels into a texture, and frees a texture. GetPixelBits gives the bits per pixel of a type.
 * STextureLevelSize turns that into the bytes of one level, with PVRTC levels raised to
 * kPvrtcMinLevelBytes. STextureLevelPlan lays the levels end to end, starting at offset 0.
 */
#include "scene/STexture.h"

#include <algorithm>
#include <cstring>

namespace Mox {

unsigned int GetPixelBits(uint8_t type)
{
    switch (type)
    {
    case kPixelRGB:
        return 24;
    case kPixelRGBA:
        return 32;
    case kPixelRGB565:
        return 16;
    case kPixelPvrtc2RGB:
    case kPixelPvrtc2RGBA:
        return 2;
    case kPixelPvrtc4RGB:
    case kPixelPvrtc4RGBA:
        return 4;
    default:
        return 0;
    }
}

bool IsPvrtcPixelType(uint8_t type)
{
    return type == kPixelPvrtc2RGB || type == kPixelPvrtc2RGBA || type == kPixelPvrtc4RGB ||
           type == kPixelPvrtc4RGBA;
}

uint64_t STextureLevelSize(uint8_t type, uint32_t width, uint32_t height)
{
    // The multiplication comes before the division so that sub-byte types keep their bytes, and it
    // runs in 64 bits so large sides cannot wrap: an 8x8 PVRTC 2-bit level is 8*8*2/8 = 16 bytes,
    // which is then raised to 32 below.
    const uint64_t bytes = uint64_t(width) * height * GetPixelBits(type) / 8;
    return IsPvrtcPixelType(type) ? std::max(bytes, kPvrtcMinLevelBytes) : bytes;
}

std::vector<STextureLevel> STextureLevelPlan(uint8_t type, uint32_t width, uint32_t height,
                                             bool mipmaps)
{
    std::vector<STextureLevel> levels;
    uint64_t offset = 0;
    for (;;)
    {
        const uint64_t dataSize = STextureLevelSize(type, width, height);
        levels.push_back({width, height, offset, dataSize});
        // The level just pushed is the last one. An RGBA 4x2 chain gives 4x2 at offset 0, 2x1 at
        // 32 and 1x1 at 40; a side of 0 passes this test and becomes 1 at the halving.
        if (!mipmaps || (width <= 1 && height <= 1))
            return levels;
        // The offset moves past a level only when another level follows it.
        offset += dataSize;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

void STextureCopyRGBAData(STexture* texture, const unsigned char* rgba, unsigned int x,
                          unsigned int y, unsigned int width, unsigned int height, bool rotate)
{
    if (!texture || texture->type != kPixelRGBA)
        return;
    // The row pitch comes from the texture's width, not the block's, so the rows of the block land
    // under each other inside the texture.
    const size_t pitch = size_t(texture->width) * 4;
    uint8_t* corner = texture->pixels + size_t(y) * pitch + size_t(x) * 4;
    for (size_t row = 0; row < height; ++row)
    {
        uint8_t* target = corner + row * pitch;
        if (!rotate)
        {
            std::memcpy(target, rgba + row * width * 4, size_t(width) * 4);
            continue;
        }
        for (size_t column = 0; column < width; ++column)
        {
            // The source is `height` pixels wide, so output pixel (row, column) reads source row
            // width-1-column, column row. With width 2 and height 3, output (0, 0) reads source
            // index 3*1+0 = 3.
            const size_t source = size_t(height) * (width - 1 - column) + row;
            std::memcpy(target + column * 4, rgba + source * 4, 4);
        }
    }
}

void STextureRelease(STexture** texture)
{
    if (*texture)
    {
        delete[](*texture)->pixels;
        delete *texture;
    }
    *texture = nullptr;
}

} // namespace Mox
