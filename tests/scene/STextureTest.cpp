#include "scene/STexture.h"

#include <cstring>
#include <gtest/gtest.h>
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
    const size_t bytes = size_t(width) * height * bytesPerPixel;
    texture->pixels = new uint8_t[bytes];
    std::memset(texture->pixels, 0xEE, bytes);
    return texture;
}

// Source pixel n has bytes n, n, n, n.
std::vector<unsigned char> NumberedRgba(size_t pixels)
{
    std::vector<unsigned char> rgba(pixels * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i / 4);
    return rgba;
}

// The pixel number at (x, y) of a type-2 texture, or -1 for an untouched pixel.
int PixelAt(const STexture& texture, unsigned int x, unsigned int y)
{
    const uint8_t* pixel = texture.pixels + (size_t(y) * texture.width + x) * 4;
    return pixel[0] == 0xEE ? -1 : pixel[0];
}

} // namespace

TEST(STexture, CopyRGBADataOnlyIntoRGBATextures)
{
    STexture* rgb = MakeTexture(1, 4, 4, 3);
    const std::vector<unsigned char> rgba = NumberedRgba(4);
    Mox::STextureCopyRGBAData(rgb, rgba.data(), 0, 0, 2, 2, false);
    for (size_t i = 0; i < 4 * 4 * 3; ++i)
        ASSERT_EQ(rgb->pixels[i], 0xEE) << "byte " << i;
    Mox::STextureCopyRGBAData(nullptr, rgba.data(), 0, 0, 2, 2, false);
    Mox::STextureRelease(&rgb);
}

TEST(STexture, CopyRGBADataRowByRow)
{
    STexture* page = MakeTexture(2, 4, 3, 4);
    const std::vector<unsigned char> rgba = NumberedRgba(6);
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
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);

    texture = MakeTexture(2, 2, 2, 4);
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);
    Mox::STextureRelease(&texture);
    EXPECT_EQ(texture, nullptr);
}
