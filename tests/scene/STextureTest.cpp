/*
 * Tests the texture helpers: copying RGBA source pixels into a texture (straight or rotated),
 * releasing a texture through a pointer to its pointer, and sizing and planning mip levels.
 * MakeTexture fills every byte with 0xEE so that untouched bytes stand out. NumberedRgba gives
 * each source pixel its own index as the value of all four bytes, so PixelAt can tell which source
 * pixel landed at each destination pixel.
 */
#include "scene/STexture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using Mox::STexture;

namespace {

// A texture record of `type` whose pixel bytes are all 0xEE.
STexture* MakeTexture(uint8_t type, uint32_t width, uint32_t height, unsigned int bytesPerPixel)
{
    STexture* texture = new STexture();
    texture->type = type;
    texture->width = width;
    texture->height = height;
    // The size is widened to size_t before multiplying, so the product is taken in size_t rather
    // than in 32-bit unsigned.
    const size_t bytes = size_t(width) * height * bytesPerPixel;
    texture->pixels = new uint8_t[bytes];
    std::memset(texture->pixels, 0xEE, bytes);
    return texture;
}

// Source pixel n has bytes n, n, n, n.
std::vector<unsigned char> NumberedRgba(size_t pixels)
{
    // Pixel numbers are kept below 0xEE (238) so that PixelAt never mistakes a copied pixel for an
    // untouched one; these tests use at most 6 source pixels.
    std::vector<unsigned char> rgba(pixels * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i / 4);
    return rgba;
}

// The pixel number at (x, y) of a type-2 texture, or -1 for an untouched pixel.
int PixelAt(const STexture& texture, unsigned int x, unsigned int y)
{
    // Rows hold 4 bytes per pixel; for example, (1, 2) in a 4-wide texture starts at byte (2 * 4 +
    // 1) * 4 = 36.
    const uint8_t* pixel = texture.pixels + (size_t(y) * texture.width + x) * 4;
    return pixel[0] == 0xEE ? -1 : pixel[0];
}

} // namespace

TEST(STexture, CopyRGBADataOnlyIntoRGBATextures)
{
    STexture* rgb = MakeTexture(1, 4, 4, 3);
    const std::vector<unsigned char> rgba = NumberedRgba(4);
    // The texture is type 1 with 3 bytes per pixel, and the copy must leave all 48 of its bytes at
    // 0xEE.
    Mox::STextureCopyRGBAData(rgb, rgba.data(), 0, 0, 2, 2, false);
    for (size_t i = 0; i < 4 * 4 * 3; ++i)
        ASSERT_EQ(rgb->pixels[i], 0xEE) << "byte " << i;
    // A null destination must return without touching anything or crashing.
    Mox::STextureCopyRGBAData(nullptr, rgba.data(), 0, 0, 2, 2, false);
    Mox::STextureRelease(&rgb);
}

TEST(STexture, CopyRGBADataRowByRow)
{
    STexture* page = MakeTexture(2, 4, 3, 4);
    const std::vector<unsigned char> rgba = NumberedRgba(6);
    // A 3 x 2 block is placed at (1, 1), and source pixels go in row order, so source pixel 4
    // lands at row 2, column 2.
    Mox::STextureCopyRGBAData(page, rgba.data(), 1, 1, 3, 2, false);
    const int expected[3][4] = {{-1, -1, -1, -1}, {-1, 0, 1, 2}, {-1, 3, 4, 5}};
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(*page, x, y), expected[y][x]) << "pixel " << x << ", " << y;
    Mox::STextureRelease(&page);
}

TEST(STexture, CopyRGBADataRotated)
{
    // Source 2 wide and 3 tall: pixel (column c, row r) is number 2r + c.
    STexture* page = MakeTexture(2, 4, 3, 4);
    const std::vector<unsigned char> rgba = NumberedRgba(6);
    // Destination row i, column j of the block takes source column i, row 2 - j; for example,
    // destination (2, 2) has i = 1 and j = 1, so it takes source (1, 1), which is number 3.
    Mox::STextureCopyRGBAData(page, rgba.data(), 1, 1, 3, 2, true);
    // First destination row: source (0, 2), (0, 1), (0, 0); second: (1, 2), (1, 1), (1, 0).
    const int expected[3][4] = {{-1, -1, -1, -1}, {-1, 4, 2, 0}, {-1, 5, 3, 1}};
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(*page, x, y), expected[y][x]) << "pixel " << x << ", " << y;
    Mox::STextureRelease(&page);
}

TEST(STexture, ReleaseFreesAndClears)
{
    STexture* texture = nullptr;
    // Releasing a null texture must leave the pointer null without failing.
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);

    texture = MakeTexture(2, 2, 2, 4);
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);
    // After the first release cleared the pointer, a second release has nothing to free.
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);
}

// Worked sizes: 256 x 256 at 4 bits per pixel is 256 * 256 * 4 / 8 = 32768 bytes. 4 x 4 gives 8
// bytes, which is raised to 32. 65536 x 65536 gives 2^31, which needs the 64-bit result. RGB 3 x 1
// is 9 bytes, and type 4 expects 0.
TEST(STextureLevelSize, IsBitsOverEightWithThirtyTwoByteFloorForPvrtc)
{
    struct Case
    {
        uint8_t type;
        uint32_t width;
        uint32_t height;
        uint64_t bytes;
    };
    const Case cases[] = {
        {Mox::kPixelPvrtc4RGB, 256, 256, 32768},
        {Mox::kPixelPvrtc4RGBA, 128, 128, 8192},
        {Mox::kPixelPvrtc4RGB, 8, 8, 32},
        {Mox::kPixelPvrtc4RGB, 4, 4, 32},
        {Mox::kPixelPvrtc4RGBA, 1, 1, 32},
        {Mox::kPixelPvrtc2RGB, 128, 128, 4096},
        {Mox::kPixelPvrtc2RGBA, 16, 16, 64},
        {Mox::kPixelPvrtc2RGB, 16, 8, 32},
        {Mox::kPixelPvrtc2RGB, 2, 2, 32},
        {Mox::kPixelPvrtc4RGB, 65536, 65536, 1ull << 31},
        {Mox::kPixelRGBA, 1, 1, 4},
        {Mox::kPixelRGB, 3, 1, 9},
        {Mox::kPixelRGB565, 2, 2, 8},
        {4, 8, 8, 0},
    };
    for (const Case& c : cases)
    {
        // Labels any failure with the case's type and size, because all cases share one assertion
        // line.
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " " << c.width << "x" << c.height);
        EXPECT_EQ(Mox::STextureLevelSize(c.type, c.width, c.height), c.bytes);
    }
}

// Each level's offset is the sum of the sizes before it, so the expected offsets run 0, 128, 160,
// 192, 224, 256.
TEST(STextureLevelPlan, LevelsFollowOneAnotherDownToOnePixel)
{
    // 32 x 8 PVRTC 4 bpp: 128 bytes, then 16x4, 8x2, 4x1, 2x1, 1x1 at the 32-byte floor.
    const std::vector<Mox::STextureLevel> chain =
        Mox::STextureLevelPlan(Mox::kPixelPvrtc4RGB, 32, 8, true);
    const uint32_t sides[][2] = {{32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(chain.size(), std::size(sides));
    uint64_t offset = 0;
    for (size_t level = 0; level < chain.size(); ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(chain[level].width, sides[level][0]);
        EXPECT_EQ(chain[level].height, sides[level][1]);
        EXPECT_EQ(chain[level].offset, offset);
        EXPECT_EQ(chain[level].dataSize, level == 0 ? 128u : 32u);
        offset += chain[level].dataSize;
    }

    // Without mipmaps the image is the one level; a side of 0 counts as 1 on the way down.
    const auto image = Mox::STextureLevelPlan(Mox::kPixelRGBA, 4, 4, false);
    ASSERT_EQ(image.size(), 1u);
    // 4 x 4 pixels at 4 bytes each.
    EXPECT_EQ(image[0].dataSize, 64u);
    // Level 0 is 0 x 4 and holds 0 bytes, so level 1 (1 x 2 at 3 bytes per pixel, 6 bytes) starts
    // at offset 0 and level 2 (1 x 1) starts at offset 6.
    const auto flat = Mox::STextureLevelPlan(Mox::kPixelRGB, 0, 4, true);
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(flat[1].width, 1u);
    EXPECT_EQ(flat[1].height, 2u);
    EXPECT_EQ(flat[2].offset, 6u);
}
