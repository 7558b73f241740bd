/*
 * Builds or edits an STexture record and measures its pixel block from STextureLevelPlan. Create
 * checks the side limit and then allocates GetTextureDataSize bytes. That size, and the start of
 * each mip level in GetMipmap, both come from DataBytes: the end of the last level counted.
 * CreateMipmaps builds the full chain by point sampling into a new block. A compile-time check
 * ties MaxTextureSide to MaxBlockBytes.
 */
#include "scene/FTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scene/RecordLimits.h"

namespace Mox {

namespace {

constexpr uint32_t NextSide(uint32_t side)
{
    // Sides run 5 → 2 → 1 → 1, and a side of 0 also gives 1.
    return side / 2 > 0 ? side / 2 : 1;
}

// 32 bits per pixel is the widest type; the PVRTC floor is far smaller.
constexpr uint64_t LargestChainBytes()
{
    uint64_t bytes = 0;
    uint32_t side = MaxTextureSide;
    // A square at the side limit is the largest chain. For a side of 4 it comes to 64 + 16 + 4 =
    // 84 bytes.
    for (;; side = NextSide(side))
    {
        bytes += uint64_t(side) * side * 4;
        if (side == 1)
            return bytes;
    }
}
// Raising the side limit or lowering the block limit so that a chain could overflow the block
// stops the build.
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
    // The PVRTC floor belongs to the levels of a chain; a lone image is its bits.
    if (!texture.hasMipmaps)
        return uint64_t(texture.width) * texture.height * GetPixelBits(texture.type) / 8;
    const std::vector<STextureLevel> plan =
        STextureLevelPlan(texture.type, texture.width, texture.height, true);
    // Zero levels take no bytes, so level 0 begins at the start of the pixels.
    if (levels == 0)
        return 0;
    // The end of level `levels` − 1 is where level `levels` begins. A count past the chain is
    // clamped to its end.
    const STextureLevel& last = plan[std::min<size_t>(levels, plan.size()) - 1];
    return last.offset + last.dataSize;
}

unsigned int LevelCount(const STexture& texture)
{
    return unsigned(STextureLevelPlan(texture.type, texture.width, texture.height, true).size());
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
    // Only the longer side is tested, since it alone can pass the limit.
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
    // The fields are set before this call because the size, and with mipmaps the level count, are
    // read back from them.
    record->pixels = new uint8_t[GetTextureDataSize()];
}

void FTexture::SetPixel(unsigned int x, unsigned int y, unsigned int colour)
{
    if (!record ||
        (record->type != kPixelRGB && record->type != kPixelRGBA && record->type != kPixelRGB565))
        return;
    const uint8_t r = uint8_t(colour >> 24);
    const uint8_t g = uint8_t(colour >> 16);
    const uint8_t b = uint8_t(colour >> 8);
    const uint8_t a = uint8_t(colour);
    // The index addresses level 0 only, one row being `width` pixels.
    const size_t pixel = size_t(x) + size_t(y) * record->width;
    uint8_t* target = record->pixels + pixel * (GetPixelBits(record->type) / 8);
    if (record->type == kPixelRGB || record->type == kPixelRGBA)
    {
        const uint8_t bytes[4] = {r, g, b, a};
        std::memcpy(target, bytes, record->type == kPixelRGB ? 3 : 4);
    }
    else
    {
        // Each channel is scaled to 5 or 6 bits and the alpha is dropped. r = 128 gives 128 × 31 /
        // 255 = 15, and g = 128 gives 31.
        const auto value = uint16_t((r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
        std::memcpy(target, &value, sizeof(value));
    }
}

unsigned int FTexture::GetPixelSize()
{
    return record ? GetPixelBits(record->type) : 0;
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
    return record->hasMipmaps ? LevelCount(*record) : 1;
}

unsigned char* FTexture::GetMipmap(unsigned int level)
{
    if (!record)
        return nullptr;
    // Without a chain, every level number points to the one image.
    if (!record->hasMipmaps)
        return record->pixels;
    return record->pixels + DataBytes(*record, level);
}

void FTexture::CreateMipmaps()
{
    if (!record || !HasMeasurableSides(*record) || record->width == 0 || record->height == 0)
        return;
    const uint8_t type = record->type;
    if (type != kPixelRGB && type != kPixelRGBA && type != kPixelRGB565)
        return;
    const size_t pixelBytes = GetPixelBits(type) / 8;

    const std::vector<STextureLevel> plan =
        STextureLevelPlan(type, record->width, record->height, true);
    const STextureLevel& last = plan.back();
    uint8_t* pixels = new uint8_t[last.offset + last.dataSize];
    // Level 0 is copied from the start of the old block and stays at the start of the new one.
    std::memcpy(pixels, record->pixels, plan[0].dataSize);

    for (size_t index = 1; index < plan.size(); ++index)
    {
        const STextureLevel& from = plan[index - 1];
        const STextureLevel& to = plan[index];
        const uint8_t* previous = pixels + from.offset;
        uint8_t* level = pixels + to.offset;
        for (uint32_t row = 0; row < to.height; ++row)
        {
            // Each target pixel copies the top-left pixel of its 2 × 2 source block, so a 5-wide
            // level becomes 2 wide using source columns 0 and 2.
            const size_t sourceRow = std::min(2 * row, from.height - 1);
            for (uint32_t column = 0; column < to.width; ++column)
            {
                const size_t sourceColumn = std::min(2 * column, from.width - 1);
                std::memcpy(level + (size_t(row) * to.width + column) * pixelBytes,
                            previous + (sourceRow * from.width + sourceColumn) * pixelBytes,
                            pixelBytes);
            }
        }
    }

    // The old block is replaced only once the chain is complete. Setting hasMipmaps makes
    // GetTextureDataSize and GetMipmap cover the new levels.
    delete[] record->pixels;
    record->pixels = pixels;
    record->hasMipmaps = true;
}

} // namespace Mox
