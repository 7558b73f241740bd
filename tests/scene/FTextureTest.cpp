/*
 * Checks the texture editor over STexture records: the byte sizes and level counts of images and
 * mip chains for each pixel type, the pixel sizes in bits, the 4096-pixel side limit in Create,
 * the offsets of chain levels, how SetPixel packs a colour, and mip chains built by point
 * sampling. An editor built from a caller's record works on that record in place and does not free
 * it. Create never frees an earlier record.
 */
#include "scene/FTexture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using Mox::FTexture;
using Mox::STexture;

namespace {

// A record of these sides without pixels, for the size queries.
STexture Sides(uint8_t type, uint32_t width, uint32_t height, bool mipmaps)
{
    // Value-initialised, so pixels is null and the other fields are zero.
    STexture texture{};
    texture.type = type;
    texture.width = width;
    texture.height = height;
    texture.hasMipmaps = mipmaps;
    return texture;
}

} // namespace

TEST(FTexture, DataSizeOfImageAndChain)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        uint32_t width, height;
        bool mipmaps;
        unsigned int bytes;
        unsigned int levels;
    };
    // Level sizes add up. RGBA8 8×8 gives 256 + 64 + 16 + 4. PVRTC 4 bpp 32×32 gives 512 + 128 +
    // 32, then three levels raised to the 32-byte floor, for 768. 4096×1 gives 8191 pixels of 4
    // bytes over 13 levels. A side of 0 gives 0 bytes for its level and then halves as if it were
    // 1.
    const Case cases[] = {
        {"RGBA8", 2, 8, 8, false, 256, 1},
        {"RGBA8 chain 256+64+16+4", 2, 8, 8, true, 340, 4},
        {"PVRTC 4 bpp chain with 32-byte floor", 9, 32, 32, true, 768, 6},
        {"PVRTC 4 bpp image", 9, 32, 32, false, 512, 1},
        {"PVRTC 2 bpp image has no floor", 5, 4, 4, false, 4, 1},
        {"PVRTC 2 bpp chain 32+32+32", 6, 4, 4, true, 96, 3},
        {"RGB8 chain 48+12+3", 1, 4, 4, true, 63, 3},
        {"RGB565 8x2, 4x1, 2x1, 1x1", 3, 8, 2, true, 32 + 8 + 4 + 2, 4},
        {"tall side", 2, 1, 4, true, 16 + 8 + 4, 3},
        {"a side of 0 walks as 1", 2, 0, 4, true, 0 + 8 + 4, 3},
        {"both sides 0", 2, 0, 0, true, 0, 1},
        {"PVRTC with a side of 0", 10, 0, 0, true, 32, 1},
        {"no valid type", 7, 8, 8, true, 0, 4},
        {"largest side", 2, 4096, 1, true, 8191 * 4, 13},
        // Only a record built by hand can be past the limit; it has no size.
        {"side past the limit", 2, 5000, 5000, false, 0, 1},
        {"side past 32 bits of bytes", 2, 0xFFFFFFFFu, 0xFFFFFFFFu, true, 0, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        STexture texture = Sides(c.type, c.width, c.height, c.mipmaps);
        FTexture editor(&texture);
        EXPECT_EQ(editor.GetTextureDataSize(), c.bytes);
        EXPECT_EQ(editor.GetMipmapCount(), c.levels);
    }
}

TEST(FTexture, QueriesWithoutARecord)
{
    FTexture editor;
    EXPECT_EQ(editor.GetData(), nullptr);
    EXPECT_EQ(editor.GetTextureDataSize(), 0u);
    EXPECT_EQ(editor.GetPixelSize(), 0u);
    EXPECT_EQ(editor.GetWidth(), 0u);
    EXPECT_EQ(editor.GetHeight(), 0u);
    EXPECT_EQ(editor.GetType(), 0u);
    EXPECT_FALSE(editor.HasMipmaps());
    EXPECT_EQ(editor.GetMipmapCount(), 0u);
    EXPECT_EQ(editor.GetMipmap(0), nullptr);
    editor.SetPixel(0, 0, 0xFFFFFFFFu);
    editor.CreateMipmaps();
    editor.Release();
    EXPECT_EQ(editor.GetData(), nullptr);
}

TEST(FTexture, PixelSizeByType)
{
    // Bits per pixel for types 0 to 11. Types without a listed size give 0.
    const unsigned int bits[] = {0, 24, 32, 16, 0, 2, 2, 0, 0, 4, 4, 0};
    for (uint8_t type = 0; type < 12; ++type)
    {
        STexture texture = Sides(type, 1, 1, false);
        EXPECT_EQ(FTexture(&texture).GetPixelSize(), bits[type]) << "type " << int(type);
    }
}

TEST(FTexture, CreateAndRelease)
{
    FTexture editor;
    // An RGB565 8×2 chain needs 32 + 8 + 4 + 2 = 46 bytes.
    editor.Create(8, 2, Mox::kPixelRGB565, true);
    STexture* texture = editor.GetData();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(editor.GetWidth(), 8u);
    EXPECT_EQ(editor.GetHeight(), 2u);
    EXPECT_EQ(editor.GetType(), 3u);
    EXPECT_TRUE(editor.HasMipmaps());
    ASSERT_NE(texture->pixels, nullptr);
    std::memset(texture->pixels, 0, 46); // the sanitizer build catches a short block
    editor.Release();
    EXPECT_EQ(editor.GetData(), nullptr);

    editor.Create();
    texture = editor.GetData();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->type + texture->width + texture->height, 0u);
    EXPECT_FALSE(texture->hasMipmaps);
    EXPECT_EQ(texture->pixels, nullptr);
    editor.Release();
}

TEST(FTexture, CreateRefusesSidesPastTheLimit)
{
    struct Case
    {
        uint32_t width, height;
        const char* message;
    };
    // Either side past 4096 is refused with that side in the message. 4096 itself and a side of 0
    // pass silently.
    const Case cases[] = {
        {5000, 16, "ERROR: texture of 5000 pixels per side refused (limit 4096)\n"},
        {16, 5000, "ERROR: texture of 5000 pixels per side refused (limit 4096)\n"},
        {4097, 1, "ERROR: texture of 4097 pixels per side refused (limit 4096)\n"},
        {0xFFFFFFFFu, 0xFFFFFFFFu,
         "ERROR: texture of 4294967295 pixels per side refused (limit 4096)\n"},
        {4096, 4096, ""},
        {0, 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        FTexture editor;
        editor.Create(1, 1, Mox::kPixelRGBA, false);
        STexture* earlier = editor.GetData();
        testing::internal::CaptureStdout();
        editor.Create(c.width, c.height, Mox::kPixelPvrtc4RGB, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // GetData is null exactly when the error was printed.
        EXPECT_EQ(editor.GetData() == nullptr, c.message[0] != '\0');
        editor.Release();
        // The earlier record is still alive after the second Create, so the test frees it.
        Mox::STextureRelease(&earlier);
    }
}

TEST(FTexture, MipmapOffsets)
{
    FTexture editor;
    // 4×4 RGB levels start at 0, 48 and 60. Any level past the last points to the end of the chain
    // at byte 63.
    editor.Create(4, 4, Mox::kPixelRGB, true);
    unsigned char* pixels = editor.GetData()->pixels;
    EXPECT_EQ(editor.GetMipmap(0), pixels);
    EXPECT_EQ(editor.GetMipmap(1), pixels + 48);
    EXPECT_EQ(editor.GetMipmap(2), pixels + 60);
    EXPECT_EQ(editor.GetMipmap(3), pixels + 63) << "past the last level: the end";
    EXPECT_EQ(editor.GetMipmap(10), pixels + 63);
    editor.Release();

    editor.Create(4, 4, Mox::kPixelRGB, false);
    EXPECT_EQ(editor.GetMipmap(1), editor.GetData()->pixels) << "no chain: the image";
    editor.Release();

    editor.Create(32, 32, Mox::kPixelPvrtc4RGB, true);
    // Level 5 comes after 512 + 128 and three levels floored at 32 bytes.
    EXPECT_EQ(editor.GetMipmap(5), editor.GetData()->pixels + 512 + 128 + 32 + 32 + 32);
    editor.Release();
}

TEST(FTexture, SetPixelByType)
{
    struct Case
    {
        char type;
        std::vector<uint8_t> bytes; // of pixel (1, 1) in a 2 x 2 texture
    };
    // 0xFF8040C0: R 255 -> 31, G 128 -> 31, B 64 -> 7 in RGB565.
    const uint16_t rgb565 = 31 << 11 | 31 << 5 | 7;
    std::vector<uint8_t> rgb565Bytes(2);
    std::memcpy(rgb565Bytes.data(), &rgb565, 2);
    const Case cases[] = {
        {1, {0xFF, 0x80, 0x40}},
        {2, {0xFF, 0x80, 0x40, 0xC0}},
        {3, rgb565Bytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type));
        FTexture editor;
        editor.Create(2, 2, c.type, false);
        const unsigned int size = editor.GetTextureDataSize();
        std::memset(editor.GetData()->pixels, 0x11, size);
        // Pixel (1, 1) is the last pixel of a 2×2 image, so its bytes end the block. 0xFF8040C0 is
        // stored as red, green, blue, alpha from its highest byte down.
        editor.SetPixel(1, 1, 0xFF8040C0u);
        const uint8_t* pixels = editor.GetData()->pixels;
        const size_t at = size - c.bytes.size();
        EXPECT_EQ(std::vector<uint8_t>(pixels + at, pixels + size), c.bytes);
        for (size_t i = 0; i < at; ++i)
            ASSERT_EQ(pixels[i], 0x11) << "byte " << i;
        editor.Release();
    }

    FTexture editor;
    // 8×8 at 4 bpp is 32 bytes. SetPixel writes nothing into compressed types.
    editor.Create(8, 8, Mox::kPixelPvrtc4RGB, false);
    std::memset(editor.GetData()->pixels, 0x11, 32);
    editor.SetPixel(1, 1, 0xFFFFFFFFu);
    for (size_t i = 0; i < 32; ++i)
        ASSERT_EQ(editor.GetData()->pixels[i], 0x11) << "compressed: nothing written";
    editor.Release();
}

TEST(FTexture, CreateMipmapsByPointSampling)
{
    struct Case
    {
        char type;
        uint32_t width, height;
        std::vector<int> chain; // source pixel numbers, level after level
    };
    // Each level takes the pixels at even rows and even columns of the level above: 4×4 keeps
    // pixels 0, 2, 8 and 10, and then pixel 0. A 3×2 image halves to 1×1, which takes pixel 0. A
    // 1×1 image gets a chain of one level.
    const Case cases[] = {
        {2, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 2, 8, 10, 0}},
        {2, 4, 1, {0, 1, 2, 3, 0, 2, 0}},
        {1, 1, 4, {0, 1, 2, 3, 0, 2, 0}},
        {3, 3, 2, {0, 1, 2, 3, 4, 5, 0}},
        {2, 1, 1, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << ", " << c.width << " x " << c.height);
        FTexture editor;
        editor.Create(c.width, c.height, c.type, false);
        // GetPixelSize is in bits.
        const unsigned int pixelBytes = editor.GetPixelSize() / 8;
        // Every byte of pixel n holds n.
        for (unsigned int i = 0; i < editor.GetTextureDataSize(); ++i)
            editor.GetData()->pixels[i] = static_cast<uint8_t>(i / pixelBytes);

        editor.CreateMipmaps();
        ASSERT_TRUE(editor.HasMipmaps());
        ASSERT_EQ(editor.GetTextureDataSize(), c.chain.size() * pixelBytes);
        const uint8_t* pixels = editor.GetData()->pixels;
        std::vector<int> chain;
        for (size_t i = 0; i < c.chain.size(); ++i)
            chain.push_back(pixels[i * pixelBytes + pixelBytes - 1]);
        EXPECT_EQ(chain, c.chain);
        editor.Release();
    }
}

TEST(FTexture, CreateMipmapsLeavesWhatItCannotSample)
{
    struct Case
    {
        const char* name;
        char type;
        uint32_t width, height;
    };
    // For a compressed type, an invalid type or a side of 0, CreateMipmaps leaves the pixels
    // pointer and the mipmap flag alone.
    const Case cases[] = {
        {"compressed", 9, 8, 8},
        {"no valid type", 7, 8, 8},
        {"a side of 0", 2, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FTexture editor;
        editor.Create(c.width, c.height, c.type, false);
        const unsigned char* before = editor.GetData()->pixels;
        editor.CreateMipmaps();
        EXPECT_FALSE(editor.HasMipmaps());
        EXPECT_EQ(editor.GetData()->pixels, before);
        editor.Release();
    }
}

TEST(FTexture, WrappedRecordIsNotOwned)
{
    STexture* texture = new STexture();
    texture->type = 2;
    texture->width = 2;
    texture->height = 2;
    texture->pixels = new uint8_t[16]();
    {
        // A wrapped 2×2 RGBA record grows a chain of 16 + 4 = 20 bytes over 2 levels.
        FTexture wrapper(texture);
        wrapper.CreateMipmaps();
        EXPECT_EQ(wrapper.GetMipmapCount(), 2u);
    }
    EXPECT_TRUE(texture->hasMipmaps) << "worked on in place";
    EXPECT_EQ(FTexture(texture).GetTextureDataSize(), 20u);
    Mox::STextureRelease(&texture); // the sanitizer build catches a double free
}
