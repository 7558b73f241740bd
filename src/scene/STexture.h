#pragma once
#include <cstdint>
#include <vector>

namespace Mox {

// Raw pixel data in one of seven pixel types, optionally followed by its whole
// mipmap chain, read straight from scene files and handed to GL as is. The
// pixel block is allocated with new[] and the record with new; STextureRelease
// frees both.
struct STexture
{
    // A PixelType; other values are not valid.
    uint8_t type;
    uint32_t width;
    uint32_t height;
    bool hasMipmaps;
    uint8_t* pixels;
};

// The pixel types of STexture; GetPixelBits is the one table of their sizes.
enum PixelType : uint8_t
{
    kPixelRGB = 1,         // bytes R, G, B
    kPixelRGBA = 2,        // bytes R, G, B, A
    kPixelRGB565 = 3,      // one 16-bit value in host order: red high, blue low
    kPixelPvrtc2RGB = 5,   // PVRTC 2 bits per pixel
    kPixelPvrtc2RGBA = 6,  // PVRTC 2 bits per pixel with alpha
    kPixelPvrtc4RGB = 9,   // PVRTC 4 bits per pixel
    kPixelPvrtc4RGBA = 10, // PVRTC 4 bits per pixel with alpha
};

// Bits per pixel of `type`; 0 for a value that is not a pixel type.
unsigned int GetPixelBits(uint8_t type);
// The PVRTC types: stored and handed to GL in compressed blocks.
bool IsPvrtcPixelType(uint8_t type);

// GL takes no PVRTC level smaller than the smallest block set.
constexpr uint64_t kPvrtcMinLevelBytes = 32;

// One level of a texture's pixel block.
struct STextureLevel
{
    uint32_t width;
    uint32_t height;
    uint64_t offset;   // first byte of the level inside the block
    uint64_t dataSize; // bytes of the level: STextureLevelSize
};

// Bytes one level of `type` takes in a mipmap chain, and the bytes GL reads for
// any level: width x height x bits / 8, at least kPvrtcMinLevelBytes for PVRTC.
uint64_t STextureLevelSize(uint8_t type, uint32_t width, uint32_t height);

// The levels of a `width` x `height` texture of `type` as a record stores them:
// the image, then with `mipmaps` each halving of it (integer halving, a side
// never below 1, a side of 0 counting as 1) until both sides are 1, each level
// right after the one before. Without mipmaps the one level is still given its
// STextureLevelSize, which for a small PVRTC image is more than the record holds.
std::vector<STextureLevel> STextureLevelPlan(uint8_t type, uint32_t width, uint32_t height,
                                             bool mipmaps);

// Copies a block of RGBA pixels to (x, y) of a type-2 texture; other textures
// are left alone. With `rotate` the source is `height` pixels wide and `width`
// tall and is turned a quarter turn clockwise. The caller keeps the block
// inside the texture.
void STextureCopyRGBAData(STexture* texture, const unsigned char* rgba, unsigned int x,
                          unsigned int y, unsigned int width, unsigned int height, bool rotate);

// Frees the pixels and the record when *texture is set; *texture becomes null.
void STextureRelease(STexture** texture);

} // namespace Mox
