/*
 * Checks how GLTexture lays out a texture record's mip levels for GL and what the uploaded images
 * draw. GLTextureLevelPlan is tested on bare record shapes: for each level it gives the GL level
 * number, the size, the byte count and the offset into the pixel data, and it is checked against
 * where FTexture stores each level. The drawing tests build records through FTexture with a known
 * colour per level or per PVRTC block and hand them to GLTexture, which takes the record and nulls
 * the caller's pointer. They then draw a full-screen or one-pixel quad through a
 * GLStandardMaterial and read the pixels back. GLTexture::skipFirstMipLevel is a static that is
 * read at construction, so it is set and cleared around one constructor call.
 */
#include "render/gl/GLTexture.h"
#include "app/GLFixedState.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLSubmesh.h"
#include "scene/FTexture.h"
#include "support/HeadlessGLFixture.h"
#include "support/Rgba.h"
#include "support/TestQuadRecord.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ExpectRgbaNear;
using TestSupport::Rgba;

// A record shape with null pixels, so each plan is worked out from the type, the size and the
// mipmap flag alone.
STexture Shape(uint8_t type, uint32_t width, uint32_t height, bool hasMipmaps)
{
    return STexture{type, width, height, hasMipmaps, nullptr};
}

TEST(GLTextureLevelPlan, Pvrtc4bppChainRunsFromTheFullImageToOnePixel)
{
    // Type 9 has 4 bits per pixel: 256 x 256 x 4 / 8 = 32768 bytes, then a quarter as many at each
    // halving, until 8 x 8 gives 32. The 4 x 4, 2 x 2 and 1 x 1 levels would need fewer bytes, but
    // each one is kept at 32.
    const std::vector<GLTextureLevel> plan = GLTextureLevelPlan(Shape(9, 256, 256, true), false);
    const size_t sizes[] = {32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
    ASSERT_EQ(plan.size(), std::size(sizes));
    // Each offset is the running sum of the sizes of the levels before it.
    size_t offset = 0;
    for (unsigned level = 0; level < plan.size(); ++level)
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(plan[level].glLevel, level);
        EXPECT_EQ(plan[level].width, 256u >> level);
        EXPECT_EQ(plan[level].height, 256u >> level);
        EXPECT_EQ(plan[level].dataSize, sizes[level]);
        EXPECT_EQ(plan[level].offset, offset);
        offset += sizes[level];
    }
}

TEST(GLTextureLevelPlan, SkippingTheFirstLevelMovesThePvrtc4bppRestUp)
{
    // Skipping drops the 256 level, numbers the 128 level as GL level 0, and keeps every later
    // offset as it was in the full chain.
    for (uint8_t type : {9, 10})
    {
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        const std::vector<GLTextureLevel> plan =
            GLTextureLevelPlan(Shape(type, 256, 256, true), true);
        const size_t sizes[] = {8192, 2048, 512, 128, 32, 32, 32, 32};
        ASSERT_EQ(plan.size(), std::size(sizes));
        size_t offset = 32768; // the skipped level's bytes still come first
        for (unsigned level = 0; level < plan.size(); ++level)
        {
            SCOPED_TRACE(testing::Message() << "GL level " << level);
            EXPECT_EQ(plan[level].glLevel, level);
            EXPECT_EQ(plan[level].width, 128u >> level);
            EXPECT_EQ(plan[level].height, 128u >> level);
            EXPECT_EQ(plan[level].dataSize, sizes[level]);
            EXPECT_EQ(plan[level].offset, offset);
            offset += sizes[level];
        }
    }
    // Its only level skipped, a record without mipmaps gives GL nothing.
    EXPECT_TRUE(GLTextureLevelPlan(Shape(9, 256, 256, false), true).empty());
    // 2 bpp textures are never skipped.
    for (uint8_t type : {5, 6})
    {
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        const std::vector<GLTextureLevel> plan =
            GLTextureLevelPlan(Shape(type, 128, 128, true), true);
        // Types 5 and 6 at 128 x 128 and 2 bits per pixel give 128 x 128 x 2 / 8 = 4096 bytes at
        // level 0 and 1024 at level 1. The chain runs eight levels down to 1 x 1, and the first
        // level is kept despite the skip flag.
        ASSERT_EQ(plan.size(), 8u);
        EXPECT_EQ(plan[0].glLevel, 0u);
        EXPECT_EQ(plan[0].width, 128u);
        EXPECT_EQ(plan[0].dataSize, 4096u);
        EXPECT_EQ(plan[1].dataSize, 1024u);
    }
}

TEST(GLTextureLevelPlan, NonSquareChainsHalveDownToOnePixel)
{
    struct Level
    {
        unsigned width;
        unsigned height;
        size_t dataSize;
    };
    struct Case
    {
        uint8_t type;
        unsigned width;
        unsigned height;
        std::vector<Level> levels;
    };
    // Each side halves, with a floor of 1, until both sides are 1, so 8 x 2 goes to 4 x 1, 2 x 1
    // and 1 x 1. Type 2 takes 4 bytes per pixel (8 x 2 x 4 = 64) and type 1 takes three (1 x 4 x 3
    // = 12). For the 2 bpp type 6 at 64 x 16 the sizes are 256, then 64; 16 x 4 would need 16
    // bytes but is raised to 32, like every level below it.
    const Case cases[] = {
        {2, 8, 2, {{8, 2, 64}, {4, 1, 16}, {2, 1, 8}, {1, 1, 4}}},
        {1, 1, 4, {{1, 4, 12}, {1, 2, 6}, {1, 1, 3}}},
        {6,
         64,
         16,
         {{64, 16, 256}, {32, 8, 64}, {16, 4, 32}, {8, 2, 32}, {4, 1, 32}, {2, 1, 32}, {1, 1, 32}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " " << c.width << "x" << c.height);
        const std::vector<GLTextureLevel> plan =
            GLTextureLevelPlan(Shape(c.type, c.width, c.height, true), false);
        ASSERT_EQ(plan.size(), c.levels.size());
        for (unsigned level = 0; level < plan.size(); ++level)
        {
            SCOPED_TRACE(testing::Message() << "level " << level);
            EXPECT_EQ(plan[level].glLevel, level);
            EXPECT_EQ(plan[level].width, c.levels[level].width);
            EXPECT_EQ(plan[level].height, c.levels[level].height);
            EXPECT_EQ(plan[level].dataSize, c.levels[level].dataSize);
        }
    }
}

// The plan reads each level where the record editor stored it, and no further.
TEST(GLTextureLevelPlan, LevelsLieWhereTheRecordStoresThem)
{
    struct Case
    {
        uint8_t type;
        unsigned width;
        unsigned height;
        bool mipmaps;
    };
    // Odd sizes such as 5 x 3 and 7 x 7 check that the plan and FTexture agree level by level. The
    // end of the final level is also compared with the record's total data size.
    const Case cases[] = {{1, 5, 3, true},   {2, 16, 4, true}, {9, 32, 8, true},
                          {5, 16, 64, true}, {2, 7, 7, false}, {10, 8, 8, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " " << c.width << "x"
                                        << c.height << " mipmaps " << c.mipmaps);
        FTexture editor;
        editor.Create(c.width, c.height, char(c.type), c.mipmaps);
        // Each plan offset must equal the distance of FTexture's level pointer from level 0.
        const std::vector<GLTextureLevel> plan = GLTextureLevelPlan(*editor.GetData(), false);
        ASSERT_EQ(plan.size(), editor.GetMipmapCount());
        for (unsigned level = 0; level < plan.size(); ++level)
            EXPECT_EQ(plan[level].offset, size_t(editor.GetMipmap(level) - editor.GetMipmap(0)))
                << "level " << level;
        EXPECT_EQ(plan.back().offset + plan.back().dataSize, editor.GetTextureDataSize());
        // Nothing takes this record, so the editor frees it here.
        editor.Release();
    }
}

TEST(GLTextureLevelPlan, OtherPixelTypesGiveNoLevels)
{
    // These types are not given to GL, so their plans are empty.
    for (uint8_t type : {0, 4, 7, 8, 11, 255})
    {
        SCOPED_TRACE(testing::Message() << "type " << int(type));
        EXPECT_TRUE(GLTextureLevelPlan(Shape(type, 8, 8, true), false).empty());
    }
    // Type 2 without mipmaps has a single level of 8 x 4 x 4 = 128 bytes.
    const std::vector<GLTextureLevel> plan = GLTextureLevelPlan(Shape(2, 8, 4, false), false);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].dataSize, 128u);
    // Type 3 takes 2 bytes per pixel. 8 x 4 gives 64 bytes, then 4 x 2 gives 16, 2 x 1 gives 4 and
    // 1 x 1 gives 2, so level 3 starts at 64 + 16 + 4 = 84.
    const std::vector<GLTextureLevel> rgb565 = GLTextureLevelPlan(Shape(3, 8, 4, true), false);
    ASSERT_EQ(rgb565.size(), 4u);
    EXPECT_EQ(rgb565[0].dataSize, 64u);
    EXPECT_EQ(rgb565[3].offset, 64u + 16u + 4u);
}

// A texture record whose every level is one colour: `colours` from level 0 down, the last
// one repeated for the remaining levels.
STexture* MakeLevelledTexture(uint8_t type, unsigned width, unsigned height, bool mipmaps,
                              const std::vector<uint32_t>& colours)
{
    FTexture editor;
    editor.Create(width, height, char(type), mipmaps);
    STexture* record = editor.GetData();
    for (unsigned level = 0; level < editor.GetMipmapCount(); ++level)
    {
        // The colour list must not be empty, since the last usable index is colours.size() - 1.
        // Levels past the end of the list repeat its last colour.
        const uint32_t colour = colours[std::min<size_t>(level, colours.size() - 1)];
        const unsigned levelWidth = std::max(1u, width >> level);
        const unsigned levelHeight = std::max(1u, height >> level);
        // Colours are packed as 0xRRGGBBAA and written high byte first. Type 1 takes the first
        // three bytes and drops alpha; every other type takes all four.
        const unsigned pixelBytes = type == 1 ? 3 : 4;
        std::vector<uint8_t> pixels(size_t(levelWidth) * levelHeight * pixelBytes);
        for (size_t pixel = 0; pixel < size_t(levelWidth) * levelHeight; ++pixel)
        {
            const uint8_t rgba[4] = {uint8_t(colour >> 24), uint8_t(colour >> 16),
                                     uint8_t(colour >> 8), uint8_t(colour)};
            std::memcpy(pixels.data() + pixel * pixelBytes, rgba, pixelBytes);
        }
        // The level is written whole, at the size worked out from the halved width and height.
        std::memcpy(editor.GetMipmap(level), pixels.data(), pixels.size());
    }
    return record;
}

// Unpacks 0xRRGGBBAA into red, green, blue and alpha, in that order.
Rgba ToRgba(uint32_t colour)
{
    return {uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

// A full-screen textured quad drawn by a standard material, with identity projection and
// model-view, read back pixel by pixel.
class GLTextureDrawTest : public HeadlessGLFixture
{
protected:
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        SetFixedGLState();
        // Clip space runs from -1 to 1 across the whole framebuffer, so stopping 2 / width and 2 /
        // height past -1 gives a quad exactly one pixel wide and high.
        SMesh* record = TestSupport::MakeQuadRecord(-1, -1, 1, 1, 0);
        // Each GLSubmesh takes its record and is kept for the whole test.
        screenQuad = std::make_unique<GLSubmesh>(&record, false);
        record = TestSupport::MakeQuadRecord(-1, -1, -1 + 2.0f / width, -1 + 2.0f / height, 0);
        pixelQuad = std::make_unique<GLSubmesh>(&record, false);
    }

    void Draw(ITexture* texture, GLSubmesh* quad = nullptr)
    {
        // Each draw binds the framebuffer and clears it, so a reading shows only this draw.
        gl->BindFramebuffer();
        ClearForFrame();
        material.baseTexture = texture;
        SMatrix identity;
        SMatrixSetIdentity(identity.m);
        // The quad is queued in the material's mesh cache with an identity matrix and drawn by
        // rendering pass 0.
        material.Add2MeshCache(quad ? quad : screenQuad.get(), identity);
        material.Render(0);
    }

    // The screen pixel at the middle of texel (column, row) of a texture of the given size.
    Rgba Texel(unsigned column, unsigned row, unsigned textureWidth, unsigned textureHeight)
    {
        // Texel centres sit at (2c + 1) / (2w) of the texture's width. For example, column 1 of 2
        // maps to 3 / 4 of the screen width.
        return gl->PixelAt((2 * column + 1) * width / (2 * textureWidth),
                           (2 * row + 1) * height / (2 * textureHeight));
    }

    GLStandardMaterial material;
    std::unique_ptr<GLSubmesh> screenQuad;
    std::unique_ptr<GLSubmesh> pixelQuad; // covers the bottom-left pixel only
};

// An RGB565 texture draws as its RGB8 twin does, to within the five bits of red and blue.
TEST_F(GLTextureDrawTest, QuadShowsTheTexelsOfRgbRgbaAndRgb565Textures)
{
    // The fourth colour has alpha 0x80, which only type 2 keeps. Types 1 and 3 read back with
    // alpha 255.
    const uint32_t colours[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xC8643280u};
    for (uint8_t type : {1, 2, 3})
    {
        for (bool mipmaps : {false, true})
        {
            // Width 2: an RGB row is 6 bytes, no multiple of GL's default row alignment.
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " mipmaps " << mipmaps);
            FTexture editor;
            // The image is created without mipmaps, and CreateMipmaps adds them afterwards when
            // asked, so both ways of building a record reach GL.
            editor.Create(2, 2, char(type), false);
            for (unsigned pixel = 0; pixel < 4; ++pixel)
                editor.SetPixel(pixel & 1, pixel >> 1, colours[pixel]);
            if (mipmaps)
                editor.CreateMipmaps();
            STexture* record = editor.GetData();
            GLTexture texture(&record);
            // The texture takes the record and nulls the caller's pointer.
            EXPECT_EQ(record, nullptr);
            GLint alignment = 0;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            EXPECT_EQ(alignment, 4) << "the upload restores the row alignment";

            Draw(&texture);
            for (unsigned pixel = 0; pixel < 4; ++pixel)
            {
                SCOPED_TRACE(testing::Message() << "texel " << pixel);
                Rgba expected = ToRgba(colours[pixel]);
                if (type != 2)
                    expected[3] = 255;
                // The tolerance is 5 for type 3, whose red and blue keep only five bits, and 2 for
                // the other types.
                ExpectRgbaNear(Texel(pixel & 1, pixel >> 1, 2, 2), expected, type == 3 ? 5 : 2);
            }
        }
    }
}

TEST_F(GLTextureDrawTest, NonSquareMipmapChainsAreComplete)
{
    // A colour per level; drawn over the screen the full image shows, drawn onto one pixel
    // the smallest level does. An incomplete chain would draw white.
    const std::vector<uint32_t> colours = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu};
    struct Case
    {
        uint8_t type;
        unsigned width;
        unsigned height;
    };
    // 8 x 2 and 2 x 8 halve to 4 x 1, 2 x 1 and 1 x 1, and 8 x 1 halves to 4, 2 and 1. That makes
    // four levels, one per colour.
    const Case cases[] = {{2, 8, 2}, {2, 2, 8}, {1, 8, 1}, {1, 1, 8}}; // four levels each
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " " << c.width << "x" << c.height);
        STexture* record = MakeLevelledTexture(c.type, c.width, c.height, true, colours);
        GLTexture texture(&record);
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // A mipmapped image gets trilinear minification, which needs a complete chain of levels.
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);

        Draw(&texture);
        // Drawn over the full screen, the texture is magnified from level 0. The one-pixel quad
        // squeezes the whole texture into one pixel, which samples the smallest level.
        ExpectRgbaNear(gl->PixelAt(width / 2, height / 2), ToRgba(colours[0]), 1);
        Draw(&texture, pixelQuad.get());
        ExpectRgbaNear(gl->PixelAt(0, 0), ToRgba(colours[3]), 1);
    }
}

TEST_F(GLTextureDrawTest, ImageWithoutMipmapsMinifiesLinearly)
{
    // A single level of a single colour, so a minified sample still reads that colour.
    STexture* record = MakeLevelledTexture(2, 4, 4, false, {0x336699FFu});
    GLTexture texture(&record);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    Draw(&texture, pixelQuad.get());
    ExpectRgbaNear(gl->PixelAt(0, 0), ToRgba(0x336699FFu), 1);
}

// PVRTC blocks of one colour A with modulation 0, so every pixel decodes to colour A.
uint16_t OpaqueColourA(unsigned red5, unsigned green5, unsigned blue4)
{
    // Bit 15 set marks the opaque form: 5 bits of red at bit 10, 5 of green at bit 5 and 4 of blue
    // at bit 1. The translucent form below leaves bit 15 clear and packs 3 bits of alpha at bit
    // 12, then 4, 4 and 3 bits of red, green and blue at bits 8, 4 and 1.
    return uint16_t(0x8000u | red5 << 10 | green5 << 5 | blue4 << 1);
}

uint16_t TranslucentColourA(unsigned alpha3, unsigned red4, unsigned green4, unsigned blue3)
{
    return uint16_t(alpha3 << 12 | red4 << 8 | green4 << 4 | blue3 << 1);
}

void FillPvrtcBlocks(uint8_t* bytes, size_t byteCount, uint16_t colourA)
{
    // Blocks are 8 bytes long: the first four bytes are zero, colour A goes low byte first into
    // bytes 4 and 5, and the last two bytes are zero. If the byte count is not a multiple of 8,
    // its tail is left untouched.
    for (size_t block = 0; block < byteCount / 8; ++block)
    {
        const uint8_t words[8] = {0, 0, 0, 0, uint8_t(colourA), uint8_t(colourA >> 8), 0, 0};
        std::memcpy(bytes + block * 8, words, sizeof(words));
    }
}

// A PVRTC record with the colour of each level, the last repeated for the rest.
STexture* MakePvrtcTexture(uint8_t type, unsigned width, unsigned height, bool mipmaps,
                           const std::vector<uint16_t>& colours)
{
    FTexture editor;
    editor.Create(width, height, char(type), mipmaps);
    for (unsigned level = 0; level < editor.GetMipmapCount(); ++level)
    {
        uint8_t* bytes = editor.GetMipmap(level);
        // A level's size is the distance to the start of the next level, so GetMipmap(level + 1)
        // is read for the end of the last level as well.
        FillPvrtcBlocks(bytes, size_t(editor.GetMipmap(level + 1) - bytes),
                        colours[std::min<size_t>(level, colours.size() - 1)]);
    }
    // Without mipmaps, the whole store is filled again with the first colour, using the record's
    // total data size.
    if (!mipmaps)
        FillPvrtcBlocks(editor.GetData()->pixels, editor.GetTextureDataSize(), colours[0]);
    return editor.GetData();
}

TEST_F(GLTextureDrawTest, PvrtcTexturesDrawTheirDecodedColours)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        unsigned width;
        unsigned height;
        uint16_t colour;
        Rgba expected;
    };
    const Case cases[] = {
        {"4 bpp RGB", 9, 8, 8, OpaqueColourA(31, 0, 0), {255, 0, 0, 255}},
        {"2 bpp RGB", 5, 16, 8, OpaqueColourA(0, 31, 15), {0, 255, 255, 255}},
        // Alpha 101 -> 170; red 1100 -> 206; green 0011 -> 49; blue 110 -> 222.
        {"4 bpp RGBA", 10, 8, 8, TranslucentColourA(5, 12, 3, 6), {206, 49, 222, 170}},
        {"2 bpp RGBA", 6, 32, 16, TranslucentColourA(5, 12, 3, 6), {206, 49, 222, 170}},
        // An RGB format has no alpha to sample: translucent colour words still draw opaque.
        {"4 bpp RGB alpha", 9, 8, 8, TranslucentColourA(5, 12, 3, 6), {206, 49, 222, 255}},
        {"2 bpp RGB alpha", 5, 16, 8, TranslucentColourA(5, 12, 3, 6), {206, 49, 222, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A single level, so colour A fills the whole texture and all nine sample points across
        // the screen must read the expected colour exactly.
        STexture* record = MakePvrtcTexture(c.type, c.width, c.height, false, {c.colour});
        GLTexture texture(&record);
        Draw(&texture);
        for (unsigned y : {0u, height / 2, height - 1})
            for (unsigned x : {0u, width / 2, width - 1})
                EXPECT_EQ(gl->PixelAt(x, y), c.expected) << x << "," << y;
    }
}

TEST_F(GLTextureDrawTest, SkippedFirstPvrtc4bppLevelLeavesTheNextOnTop)
{
    const std::vector<uint16_t> colours = {OpaqueColourA(31, 0, 0), OpaqueColourA(0, 31, 0)};
    struct Case
    {
        uint8_t type;
        bool skip;
        Rgba expected;
    };
    const Case cases[] = {
        {9, false, {255, 0, 0, 255}},
        {9, true, {0, 255, 0, 255}},
        {10, true, {0, 255, 0, 255}},
        {5, true, {255, 0, 0, 255}}, // 2 bpp keeps its first level
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " skip " << c.skip);
        // Level 0 is red and every level after it is green, at 32 x 16.
        STexture* record = MakePvrtcTexture(c.type, 32, 16, true, colours);
        // The flag is read when the texture is built and is cleared straight after, so later
        // textures upload every level.
        GLTexture::skipFirstMipLevel = c.skip;
        GLTexture texture(&record);
        GLTexture::skipFirstMipLevel = false;
        Draw(&texture);
        EXPECT_EQ(gl->PixelAt(width / 2, height / 2), c.expected);
        // The chain that reached GL is complete down to one pixel.
        Draw(&texture, pixelQuad.get());
        // Only green is checked, because the smallest level is green whether or not the first
        // level was skipped.
        EXPECT_EQ(gl->PixelAt(0, 0)[1], 255);
    }
}

TEST_F(GLTextureDrawTest, LevelShorterThanItsBlockSetIsLeftOut)
{
    // 4x4 at 4 bpp without mipmaps stores 8 bytes; a PVRTC level is never less than 32.
    STexture* record = MakePvrtcTexture(9, 4, 4, false, {OpaqueColourA(31, 0, 0)});
    // Construction prints the refusal, still takes the record, and leaves the texture with no
    // level uploaded.
    testing::internal::CaptureStdout();
    GLTexture texture(&record);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: texture level 0 (4x4) reaches past its pixel data; left out\n");
    EXPECT_EQ(record, nullptr);
    // Without an image texturing is off for the unit and the quad shows its plain white.
    Draw(&texture);
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{255, 255, 255, 255}));
}

TEST_F(GLTextureDrawTest, CreateTextureTakesTheRecordAndDeleteFreesTheName)
{
    GLRenderManager renderManager;
    STexture* record = MakeLevelledTexture(2, 4, 4, true, {0x11223344u});
    // CreateTexture takes the record the same way GLTexture does, nulling the caller's pointer.
    ITexture* texture = renderManager.CreateTexture(&record);
    EXPECT_EQ(record, nullptr);
    ASSERT_NE(texture, nullptr);
    // The GL name stays valid while the texture lives and is deleted along with it.
    const GLuint name = static_cast<GLTexture*>(texture)->textureName;
    EXPECT_TRUE(glIsTexture(name));
    delete texture;
    EXPECT_FALSE(glIsTexture(name));

    // A type GL is not given still makes a texture object, without an image.
    FTexture editor;
    // Type 4 gives an empty level plan, as the plan tests above show.
    editor.Create(4, 4, char(4), false);
    record = editor.GetData();
    GLTexture imageless(&record);
    EXPECT_EQ(record, nullptr);
    // A nonzero name shows that the texture object was generated even with nothing to upload.
    EXPECT_NE(imageless.textureName, 0u);
}

} // namespace
} // namespace Mox
