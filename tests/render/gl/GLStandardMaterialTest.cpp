/*
 * Exercises GLStandardMaterial in two ways: plain checks of which pass a blend kind picks, how
 * texture-matrix calls are collected and how a queue is dropped when there is no texture, and
 * drawn checks in a headless GL context read back pixel by pixel. The drawn tests share one
 * fixture that sets the fixed GL state and builds a quad covering the whole viewport. Each Draw
 * clears the frame, queues that quad with an identity translation and calls Render for pass 0.
 * After a draw the tests also check that both units' texture matrices are back at their default
 * and that the matrix mode is model-view.
 */
#include "render/gl/GLStandardMaterial.h"
#include "app/GLFixedState.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLSubmesh.h"
#include "render/gl/GLTexture.h"
#include "scene/FTexture.h"
#include "support/FlatQuadSubmesh.h"
#include "support/HeadlessGLFixture.h"
#include "support/Rgba.h"
#include "support/TestQuadRecord.h"
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ExpectRgbaNear;
using TestSupport::Rgba;

// Builds an identity matrix plus a translation in elements 12 and 13, so Translation(0.75f, 0) has
// m[12] = 0.75.
SMatrix Translation(float x, float y)
{
    SMatrix matrix;
    SMatrixSetIdentity(matrix.m);
    matrix.m[12] = x;
    matrix.m[13] = y;
    return matrix;
}

TEST(GLStandardMaterial, BlendKindPicksThePass)
{
    struct Case
    {
        int8_t blendKind;
        unsigned int passIds;
    };
    // Blend kinds 0 and 3, and the negative one, all fall back to the depth pass; only 1 picks the
    // blend pass and only 2 picks the alpha-test pass.
    const Case cases[] = {
        {0, kPassDepth}, {1, kPassBlend}, {2, kPassAlphaTest}, {3, kPassDepth}, {-1, kPassDepth}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "blend kind " << int(c.blendKind));
        GLStandardMaterial material;
        material.blendKind = c.blendKind;
        EXPECT_EQ(material.GetRequiredPassIds(), c.passIds);
    }
}

TEST(GLStandardMaterial, TextureMatrixUnitsCollectAndTheLastMatrixServesAll)
{
    struct Case
    {
        std::vector<unsigned int> units;
        uint8_t bits;
    };
    // The expected masks are taken as given. A repeated unit adds nothing, so {1, 1} stays at 2.
    const Case cases[] = {{{0}, 1}, {{1}, 2}, {{0, 1}, 3}, {{2}, 3}, {{1, 1}, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.units.size() << " calls, first unit " << c.units[0]);
        GLStandardMaterial material;
        // The offset grows by 0.25 on each call, so after two calls the stored m[12] must be 0.5.
        // This shows that only the last matrix is kept for all units.
        float offset = 0;
        for (unsigned int unit : c.units)
        {
            offset += 0.25f;
            material.SetTextureMatrix(Translation(offset, 0).m, unit);
        }
        EXPECT_EQ(material.textureMatrixUnits, c.bits);
        EXPECT_EQ(material.textureMatrix.m[12], offset);
    }
}

TEST(GLStandardMaterial, WithoutTextureReportsAndDropsItsQueue)
{
    GLStandardMaterial material;
    material.name.Set("rock");
    TestSupport::FlatQuadSubmesh submesh(0, 0, 1, 1);
    for (int entry = 0; entry < 3; ++entry)
        material.Add2MeshCache(&submesh, Translation(float(entry), 0));
    ASSERT_EQ(material.submeshQueue.length, 3u);
    ASSERT_EQ(material.matrixQueue.length, 3u);
    EXPECT_EQ(material.matrixQueue.data[2].m[12], 2.0f);
    // The capacity is kept so the test can show later that Render empties the queues without
    // shrinking their storage.
    const uint32_t capacity = material.submeshQueue.size;

    // The error is printed on both frames, even though the second frame starts with empty queues.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        testing::internal::CaptureStdout();
        material.Render(0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: material \"rock\" has no texture!\n");
        EXPECT_EQ(material.submeshQueue.length, 0u);
        EXPECT_EQ(material.matrixQueue.length, 0u);
        EXPECT_EQ(submesh.renderCount, 0);
    }
    // Emptied, not freed: a steady scene refills the same storage every frame.
    EXPECT_EQ(material.submeshQueue.size, capacity);
}

// A texture of w x h RGBA texels given row by row from the bottom, without mipmaps.
std::unique_ptr<GLTexture> MakeTexture(unsigned width, unsigned height,
                                       const std::vector<uint32_t>& colours)
{
    FTexture editor;
    editor.Create(width, height, Mox::kPixelRGBA, false);
    // Each texel index is split as x = texel % width and y = texel / width, so in a 2 x 1 texture
    // texel 1 is x = 1, y = 0.
    for (unsigned texel = 0; texel < width * height; ++texel)
        editor.SetPixel(texel % width, texel / width, colours[texel]);
    STexture* record = editor.GetData();
    return std::make_unique<GLTexture>(&record);
}

void ExpectTextureMatrixIsDefault(GLenum unit)
{
    glActiveTexture(unit);
    GLfloat matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // Unit 0 is made active again, so the caller's later GL calls act on the unit the tests
    // expect.
    glActiveTexture(GL_TEXTURE0);
    // The default matrix scales s and t by 1/65535 and adds 32768/65535, so a coordinate of 0
    // becomes about 0.5.
    EXPECT_FLOAT_EQ(matrix[0], 1.0f / 65535.0f);
    EXPECT_FLOAT_EQ(matrix[5], 1.0f / 65535.0f);
    EXPECT_FLOAT_EQ(matrix[12], 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(matrix[13], 32768.0f / 65535.0f);
}

// Materials drawing a full-screen quad with two texture coordinate sets, identity
// projection and model-view, read back pixel by pixel.
class GLMaterialDrawTest : public HeadlessGLFixture
{
protected:
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        SetFixedGLState();
        // With identity projection and model-view, a quad from -1 to 1 at z 0 covers the whole
        // viewport.
        SMesh* record = TestSupport::MakeQuadRecord(-1, -1, 1, 1, 0, 2);
        screenQuad = std::make_unique<GLSubmesh>(&record, false);
    }

    void Draw(GLStandardMaterial& material)
    {
        gl->BindFramebuffer();
        ClearForFrame();
        material.Add2MeshCache(screenQuad.get(), Translation(0, 0));
        material.Render(0);
    }

    // Both samples sit 10 pixels in from an edge at mid height, so each one falls on a different
    // texel of a 2-wide texture.
    Rgba Left() { return gl->PixelAt(10, height / 2); }
    Rgba Right() { return gl->PixelAt(width - 10, height / 2); }

    std::unique_ptr<GLSubmesh> screenQuad;
};

TEST_F(GLMaterialDrawTest, LightmapMultipliesTheBaseTexture)
{
    // Base 200,100,50 times the left lightmap texel 128,255,0 gives about 100,100,0. The white
    // right texel leaves the base unchanged.
    const auto base = MakeTexture(1, 1, {0xC86432FFu});
    const auto light = MakeTexture(2, 1, {0x80FF00FFu, 0xFFFFFFFFu});
    GLStandardMaterial lightmapped;
    lightmapped.baseTexture = base.get();
    lightmapped.lightmapTexture = light.get();
    Draw(lightmapped);
    ExpectRgbaNear(Left(), {100, 100, 0, 255}, 2);
    ExpectRgbaNear(Right(), {200, 100, 50, 255}, 2);
    // The lightmap draw switches to unit 1 and must leave unit 0 active afterwards.
    GLint activeUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    EXPECT_EQ(activeUnit, GL_TEXTURE0);

    // The next material without a lightmap shows its base alone: unit 1 is off again.
    GLStandardMaterial plain;
    plain.baseTexture = base.get();
    Draw(plain);
    ExpectRgbaNear(Left(), {200, 100, 50, 255}, 1);
}

TEST_F(GLMaterialDrawTest, TextureMatrixMovesTheTexelsOfItsUnits)
{
    const uint32_t red = 0xFF0000FFu;
    const uint32_t green = 0x00FF00FFu;
    const auto redGreen = MakeTexture(2, 1, {red, green});
    const auto white = MakeTexture(1, 1, {0xFFFFFFFFu});
    const auto blackWhite = MakeTexture(2, 1, {0x000000FFu, 0xFFFFFFFFu});
    struct Case
    {
        const char* name;
        ITexture* base;
        ITexture* lightmap;
        unsigned int unit;
        Rgba leftBefore;
    };
    // The lightmap case uses a white base, so what is drawn equals the lightmap: black on the left
    // before the shift.
    const Case cases[] = {
        {"base texture, unit 0", redGreen.get(), nullptr, 0, {255, 0, 0, 255}},
        {"lightmap, unit 1", white.get(), blackWhite.get(), 1, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLStandardMaterial material;
        material.baseTexture = c.base;
        material.lightmapTexture = c.lightmap;
        Draw(material);
        ExpectRgbaNear(Left(), c.leftBefore, 1);

        // Shifted three quarters along s, the left edge samples the right texel.
        material.SetTextureMatrix(Translation(0.75f, 0).m, c.unit);
        Draw(material);
        // After the shift both edges show the right texel.
        ExpectRgbaNear(Left(), Right(), 1);
        ExpectRgbaNear(Right(), c.lightmap ? Rgba{255, 255, 255, 255} : Rgba{0, 255, 0, 255}, 1);

        ExpectTextureMatrixIsDefault(GL_TEXTURE0);
        ExpectTextureMatrixIsDefault(GL_TEXTURE1);
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
    }
}

TEST_F(GLMaterialDrawTest, UnitOneMatrixWithoutLightmapIsOnlyReset)
{
    const auto redGreen = MakeTexture(2, 1, {0xFF0000FFu, 0x00FF00FFu});
    GLStandardMaterial material;
    material.baseTexture = redGreen.get();
    // The matrix is set for unit 1, but the material has no lightmap.
    material.SetTextureMatrix(Translation(0.75f, 0).m, 1);
    // Unit 1's texture matrix is loaded with identity first. Finding the default there after the
    // draw therefore shows that Render reset it, while the base texture stays unshifted and the
    // left edge stays red.
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE1);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);

    Draw(material);

    ExpectRgbaNear(Left(), {255, 0, 0, 255}, 1);
    ExpectTextureMatrixIsDefault(GL_TEXTURE1);
}

TEST_F(GLMaterialDrawTest, EachQueuedSubmeshDrawsWithItsOwnMatrix)
{
    const auto blue = MakeTexture(1, 1, {0x0000FFFFu});
    GLStandardMaterial material;
    material.baseTexture = blue.get();
    // The quad is 0.2 wide in clip space. Moved by -0.5 and +0.5 it lands at a quarter and three
    // quarters of the width, and the centre stays at the cleared black.
    SMesh* record = TestSupport::MakeQuadRecord(-0.1f, -0.1f, 0.1f, 0.1f, 0);
    GLSubmesh small(&record, false);
    gl->BindFramebuffer();
    ClearForFrame();
    material.Add2MeshCache(&small, Translation(-0.5f, 0));
    material.Add2MeshCache(&small, Translation(0.5f, 0));
    material.Render(0);

    const Rgba blueOpaque = {0, 0, 255, 255};
    EXPECT_EQ(gl->PixelAt(width / 4, height / 2), blueOpaque);
    EXPECT_EQ(gl->PixelAt(3 * width / 4, height / 2), blueOpaque);
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{0, 0, 0, 255}));
}

} // namespace
} // namespace Mox
