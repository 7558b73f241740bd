#include "scene/FTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scene/RecordLimits.h"

namespace Mox {

namespace {

unsigned int BitsPerPixel(uint8_t type)
{
    switch (type)
    {
    case 1:
        return 24;
    case 2:
        return 32;
    case 3:
        return 16;
    case 5:
    case 6:
        return 2;
    case 9:
    case 10:
        return 4;
    default:
        return 0;
    }
}

bool IsCompressed(uint8_t type)
{
    return type == 5 || type == 6 || type == 9 || type == 10;
}

uint64_t LevelBytes(uint32_t width, uint32_t height, uint8_t type)
{
    const uint64_t bytes = uint64_t(width) * height * BitsPerPixel(type) / 8;
    // GL takes no PVRTC level smaller than one block set.
    return IsCompressed(type) ? std::max<uint64_t>(bytes, 32) : bytes;
}

constexpr uint32_t NextSide(uint32_t side)
{
    return side / 2 > 0 ? side / 2 : 1;
}

constexpr bool IsLastLevel(uint32_t width, uint32_t height)
{
    return width <= 1 && height <= 1;
}

// 32 bits per pixel is the widest type; the PVRTC floor is far smaller.
constexpr uint64_t LargestChainBytes()
{
    uint64_t bytes = 0;
    uint32_t side = MaxTextureSide;
    for (;; side = NextSide(side))
    {
        bytes += uint64_t(side) * side * 4;
        if (side == 1)
            return bytes;
    }
}
static_assert(LargestChainBytes() <= MaxBlockBytes, "the side limit must bound every pixel block");

bool HasMeasurableSides(const STexture& texture)
{
    return texture.width <= MaxTextureSide && texture.height <= MaxTextureSide;
}

// Bytes of the image alone, or of the first `levels` levels of its chain.
uint64_t DataBytes(const STexture& texture, unsigned int levels)
{
    if (!HasMeasurableSides(texture))
        return 0;
    if (!texture.hasMipmaps)
        return uint64_t(texture.width) * texture.height * BitsPerPixel(texture.type) / 8;
    uint64_t bytes = 0;
    uint32_t width = texture.width;
    uint32_t height = texture.height;
    for (unsigned int level = 0; level < levels; ++level)
    {
        bytes += LevelBytes(width, height, texture.type);
        if (IsLastLevel(width, height))
            break;
        width = NextSide(width);
        height = NextSide(height);
    }
    return bytes;
}

unsigned int LevelCount(uint32_t width, uint32_t height)
{
    unsigned int levels = 1;
    for (; !IsLastLevel(width, height); ++levels)
    {
        width = NextSide(width);
        height = NextSide(height);
    }
    return levels;
}

} // namespace

FTexture::FTexture() : record(nullptr)
{}

FTexture::FTexture(STexture* texture) : record(texture)
{}

FTexture::~FTexture()
{}

void FTexture::Release()
{
    STextureRelease(&record);
}

void FTexture::Create()
{
    record = new STexture();
}

void FTexture::Create(unsigned int width, unsigned int height, char type, bool mipmaps)
{
    record = nullptr;
    const unsigned int side = std::max(width, height);
    if (side > MaxTextureSide)
    {
        std::printf("ERROR: texture of %u pixels per side refused (limit %u)\n", side,
                    MaxTextureSide);
        return;
    }
    record = new STexture();
    record->type = static_cast<uint8_t>(type);
    record->width = width;
    record->height = height;
    record->hasMipmaps = mipmaps;
    record->pixels = new uint8_t[GetTextureDataSize()];
}

void FTexture::SetPixel(unsigned int x, unsigned int y, unsigned int colour)
{
    if (!record || record->type < 1 || record->type > 3)
        return;
    const uint8_t r = colour >> 24;
    const uint8_t g = colour >> 16;
    const uint8_t b = colour >> 8;
    const uint8_t a = colour;
    const size_t pixel = size_t(x) + size_t(y) * record->width;
    uint8_t* target = record->pixels + pixel * (BitsPerPixel(record->type) / 8);
    if (record->type == 1 || record->type == 2)
    {
        const uint8_t bytes[4] = {r, g, b, a};
        std::memcpy(target, bytes, record->type == 1 ? 3 : 4);
    }
    else
    {
        const uint16_t value = (r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255);
        std::memcpy(target, &value, sizeof(value));
    }
}

unsigned int FTexture::GetPixelSize()
{
    return record ? BitsPerPixel(record->type) : 0;
}

unsigned int FTexture::GetTextureDataSize()
{
    // Measurable sides keep the size far below 2^32.
    return record ? static_cast<unsigned int>(DataBytes(*record, GetMipmapCount())) : 0;
}

STexture* FTexture::GetData()
{
    return record;
}

unsigned int FTexture::GetWidth()
{
    return record ? record->width : 0;
}

unsigned int FTexture::GetHeight()
{
    return record ? record->height : 0;
}

unsigned char FTexture::GetType()
{
    return record ? record->type : 0;
}

bool FTexture::HasMipmaps()
{
    return record && record->hasMipmaps;
}

unsigned int FTexture::GetMipmapCount()
{
    if (!record)
        return 0;
    return record->hasMipmaps ? LevelCount(record->width, record->height) : 1;
}

unsigned char* FTexture::GetMipmap(unsigned int level)
{
    if (!record)
        return nullptr;
    if (!record->hasMipmaps)
        return record->pixels;
    return record->pixels + DataBytes(*record, level);
}

void FTexture::CreateMipmaps()
{
    if (!record || !HasMeasurableSides(*record) || record->width == 0 || record->height == 0)
        return;
    const uint8_t type = record->type;
    if (type != 1 && type != 2 && type != 3)
        return;
    const size_t pixelBytes = BitsPerPixel(type) / 8;

    STexture chain = *record;
    chain.hasMipmaps = true;
    uint8_t* pixels = new uint8_t[DataBytes(chain, LevelCount(chain.width, chain.height))];
    std::memcpy(pixels, record->pixels, size_t(record->width) * record->height * pixelBytes);

    uint8_t* previous = pixels;
    uint32_t previousWidth = record->width;
    uint32_t previousHeight = record->height;
    while (!IsLastLevel(previousWidth, previousHeight))
    {
        const uint32_t width = NextSide(previousWidth);
        const uint32_t height = NextSide(previousHeight);
        uint8_t* level = previous + size_t(previousWidth) * previousHeight * pixelBytes;
        for (uint32_t row = 0; row < height; ++row)
        {
            const size_t sourceRow = std::min(2 * row, previousHeight - 1);
            for (uint32_t column = 0; column < width; ++column)
            {
                const size_t sourceColumn = std::min(2 * column, previousWidth - 1);
                std::memcpy(level + (size_t(row) * width + column) * pixelBytes,
                            previous + (sourceRow * previousWidth + sourceColumn) * pixelBytes,
                            pixelBytes);
            }
        }
        previous = level;
        previousWidth = width;
        previousHeight = height;
    }

    delete[] record->pixels;
    record->pixels = pixels;
    record->hasMipmaps = true;
}

} // namespace Mox
