#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "scene/Camera.h"
#include "scene/IMaterial.h"
#include "support/GLFrameFixture.h"
#include "support/PhysicsLevel.h"
#include "support/Rgba.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using Mox::TestSupport::RecordOf;

namespace {

using Mox::TestSupport::Rgba;

// A written scene, loaded through the render manager and drawn by the GL engine into a
// headless framebuffer: a camera looking down -z at a large red quad, with a small green
// quad nearer to it in the middle.
class Y3DSceneRenderTest : public Mox::TestSupport::MediaFolder
{
protected:
    static constexpr unsigned width = 320;
    static constexpr unsigned height = 480;

    void SetUp() override
    {
        MediaFolder::SetUp();
        gl = Mox::HeadlessGLContext::Create(width, height);
        ASSERT_NE(gl, nullptr) << "no headless GL context (see the line above)";
        Mox::SetUpGLFrames(width, height);
        renderManager_ = std::make_unique<Mox::GLRenderManager>();
    }

    void TearDown() override
    {
        // The textures go while the context is still current.
        renderManager_.reset();
        gl.reset();
        MediaFolder::TearDown();
    }

    void WriteLevel()
    {
        std::string error;
        Mox::Y3DTextureSpec red;
        Mox::Y3DTextureSpec green;
        ASSERT_TRUE(Mox::Y3DSolidTexture(2, 4, 4, true, 0xFF0000FF, red, error)) << error;
        ASSERT_TRUE(Mox::Y3DCheckerTexture(1, 2, 2, false, 0x00FF00FF, 0x00FF00FF, 1, green, error))
            << error;
        Mox::Y3DMaterialSpec wall;
        wall.texture = "red";
        Mox::Y3DMaterialSpec badge;
        badge.texture = "green";
        Mox::Y3DMeshSpec wallMesh;
        wallMesh.submeshes = {Mox::Y3DQuadSubmesh("wall", -50, -50, 50, 50, 0)};
        Mox::Y3DMeshSpec badgeMesh;
        badgeMesh.submeshes = {Mox::Y3DQuadSubmesh("badge", -0.5f, -0.5f, 0.5f, 0.5f, 0)};

        Mox::Y3DNodeSpec camera;
        camera.fieldOfView = 1.5707964f;
        Mox::Y3DNodeSpec wallNode;
        wallNode.mesh = "wall";
        wallNode.SetPosition(0, 0, -20);
        Mox::Y3DNodeSpec badgeNode;
        badgeNode.mesh = "badge";
        badgeNode.SetPosition(0, 0, -5);

        WriteScene({"level.y3d",
                    {RecordOf(Mox::kY3DScene, "level",
                              Mox::Y3DEncodeScene({{"camera", "wall", "badge"}, {}})),
                     RecordOf(Mox::kY3DCameraNode, "camera",
                              Mox::Y3DEncodeNode(Mox::kY3DCameraNode, camera)),
                     RecordOf(Mox::kY3DGeometryNode, "wall",
                              Mox::Y3DEncodeNode(Mox::kY3DGeometryNode, wallNode),
                              Mox::Y3DStorage::Compressed),
                     RecordOf(Mox::kY3DGeometryNode, "badge",
                              Mox::Y3DEncodeNode(Mox::kY3DGeometryNode, badgeNode)),
                     RecordOf(Mox::kY3DMesh, "wall", Mox::Y3DEncodeMesh(wallMesh)),
                     RecordOf(Mox::kY3DMesh, "badge", Mox::Y3DEncodeMesh(badgeMesh)),
                     RecordOf(Mox::kY3DMaterial, "wall", Mox::Y3DEncodeMaterial(wall)),
                     RecordOf(Mox::kY3DMaterial, "badge", Mox::Y3DEncodeMaterial(badge)),
                     RecordOf(Mox::kY3DTexture, "red", Mox::Y3DEncodeTexture(red),
                              Mox::Y3DStorage::Compressed),
                     RecordOf(Mox::kY3DTexture, "green", Mox::Y3DEncodeTexture(green))}});
    }

    void DrawFrame() { Mox::DrawGLFrame(*gl, *renderManager_); }

    // Writes a description holding the camera `eye` (looking down -z, a right angle across
    // the landscape screen's height) and loads its scene `scene`. A face from -1 to 1 at
    // z = -2 then covers x from 80 to 240 and y from 160 to 320 of the portrait
    // framebuffer, its texture's u running along y and v along x.
    void LoadDescribed(const std::string& text, const char* scene)
    {
        std::string error;
        ASSERT_TRUE(Mox::TestSupport::WritePhysicsDescription(
            "file level.y3d\ncamera eye\n  projection 1.5707964 1 100\n" + text + "index\n", Dir(),
            error))
            << error;
        renderManager_->SetMediaPath(Mox::CString(Dir().c_str()), false);
        renderManager_->ReleaseScene();
        ASSERT_TRUE(renderManager_->LoadScene(scene));
    }

    std::unique_ptr<Mox::HeadlessGLContext> gl;
    std::unique_ptr<Mox::GLRenderManager> renderManager_;
};

TEST_F(Y3DSceneRenderTest, WrittenSceneDrawsItsTexturedMeshes)
{
    WriteLevel();
    renderManager_->SetMediaPath(Mox::CString(Dir().c_str()), false);
    renderManager_->SetClearColor(0xFFFF0000u); // blue: where nothing is drawn
    ASSERT_TRUE(renderManager_->LoadScene("level"));
    ASSERT_NE(renderManager_->GetCamera(), nullptr);
    EXPECT_STREQ(renderManager_->GetCamera()->name.Data(), "camera");

    DrawFrame();
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{0, 255, 0, 255})) << "the near badge";
    EXPECT_EQ(gl->PixelAt(4, 4), (Rgba{255, 0, 0, 255})) << "the far wall around it";

    // Released, the scene leaves nothing to draw: the clear colour shows.
    renderManager_->ReleaseScene();
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{0, 0, 255, 255}));
}

// Textures clamp at their edges. A face drawn from half of a texture whose pattern repeats
// four times across it can be shifted by the pattern's period and look the same; a face
// drawn from the whole texture and shifted smears the texture's last column over its end.
TEST_F(Y3DSceneRenderTest, AScrollingTextureRepeatsOnlyWithinItsSpan)
{
    LoadDescribed("texture waves\n  type 1\n  checker 64 64 0xFF0000FF 0x0000FFFF 8\n"
                  "material water\n  base waves\nmesh water\n  quad water -1 -1 1 1 0\n"
                  "geometry water\n  draws water\n  position 0 0 -2\n"
                  "scene level\n  child eye water\n",
                  "level");
    Mox::IMaterial* water = renderManager_->GetMaterial("water");
    ASSERT_NE(water, nullptr);
    // The colours along a row through the middle of the face's cells.
    auto row = [&](float scale, float shift, const std::array<unsigned, 4>& columns) {
        const float matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, shift, 0, 0, 1};
        water->SetTextureMatrix(matrix, 0);
        DrawFrame();
        std::array<Rgba, 4> colours;
        for (size_t at = 0; at < 4; ++at)
            colours[at] = gl->PixelAt(100, columns[at]);
        return colours;
    };
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    // Half the texture across the face: cells of 40 pixels from y = 160.
    const std::array<unsigned, 4> cells = {180, 220, 260, 300};
    const std::array<Rgba, 4> still = row(0.5f, 0.0f, cells);
    EXPECT_TRUE(still[0] == red || still[0] == blue);
    EXPECT_NE(still[0], still[1]);
    EXPECT_EQ(still[0], still[2]);
    EXPECT_EQ(row(0.5f, 0.125f, cells),
              (std::array<Rgba, 4>{still[1], still[0], still[1], still[0]}))
        << "half a period along: the cells change places";
    EXPECT_EQ(row(0.5f, 0.25f, cells), still) << "a whole period along: the same picture";

    // The whole texture across the face: cells of 20 pixels. Shifted by a quarter, the
    // face's last quarter (y from 280 to 320) shows the texture's last column, smeared.
    const std::array<Rgba, 4> unshifted = row(1.0f, 0.0f, {290, 310, 290, 310});
    EXPECT_NE(unshifted[0], unshifted[1]);
    const std::array<Rgba, 4> smeared = row(1.0f, 0.25f, {285, 295, 305, 315});
    EXPECT_EQ(smeared[0], smeared[1]);
    EXPECT_EQ(smeared[0], smeared[2]);
    EXPECT_EQ(smeared[0], smeared[3]);
}

// A light map is sampled with the mesh's second set of texture coordinates. `quad` writes
// one set: the light map's unit then reads the same place for the whole face.
TEST_F(Y3DSceneRenderTest, ALightMapReadsTheSecondSetOfCoordinates)
{
    const std::string level = "texture white\n  type 1\n  solid 2 2 0xFFFFFFFF\n"
                              "texture shade\n  type 1\n  checker 2 2 0x000000FF 0xFFFFFFFF 1\n"
                              "material lit\n  base white\n  lightmap shade\n"
                              "mesh two-sets\n  submesh lit\n  format position uv16 uv16\n"
                              "  vertex -1 -1 0 -32768 -32768 -32768 -32768\n"
                              "  vertex 1 -1 0 32767 -32768 32767 -32768\n"
                              "  vertex -1 1 0 -32768 32767 -32768 32767\n"
                              "  vertex 1 1 0 32767 32767 32767 32767\n"
                              "  indices 0 1 2 2 1 3\n"
                              "mesh one-set\n  quad lit -1 -1 1 1 0\n"
                              "geometry two-sets\n  draws two-sets\n  position 0 0 -2\n"
                              "geometry one-set\n  draws one-set\n  position 0 0 -2\n"
                              "scene two\n  child eye two-sets\nscene one\n  child eye one-set\n";
    // The middles of two of the light map's texels, side by side.
    LoadDescribed(level, "two");
    DrawFrame();
    const Rgba left = gl->PixelAt(120, 200);
    const Rgba right = gl->PixelAt(200, 200);
    EXPECT_GT(std::abs(int(left[0]) - int(right[0])), 240) << "one black, one white";

    LoadDescribed(level, "one");
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(120, 200), gl->PixelAt(200, 200));
    EXPECT_EQ(gl->PixelAt(120, 200), gl->PixelAt(120, 280));
}

// Only a material named skybox draws in the background pass, before the fog is switched
// on: a sky box drawn with another material is fogged like the rest of the scene.
TEST_F(Y3DSceneRenderTest, OnlyTheMaterialNamedSkyboxEscapesTheFog)
{
    // A sky box node drawing a wall of sky 10 m ahead, with the material `sky`.
    auto level = [](const std::string& sky) {
        return "texture blue\n  type 1\n  solid 2 2 0x0000FFFF\n"
               "texture green\n  type 1\n  solid 2 2 0x00FF00FF\n"
               "material " +
               sky +
               "\n  base blue\nmaterial wall\n  base green\n"
               "mesh sky\n  quad " +
               sky +
               " -50 -50 50 50 -10\n"
               "mesh wall\n  quad wall -1 -1 1 1 0\n"
               "geometry skybox\n  draws sky\n"
               "geometry wall\n  draws wall\n  position 0 0 -5\n"
               "scene level\n  child eye skybox wall\n";
    };
    renderManager_->SetFogColor(0xFF0000FFu); // red
    renderManager_->SetFogStart(0);
    renderManager_->SetFogEnd(1);
    renderManager_->EnableFog();
    LoadDescribed(level("skybox"), "level");
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(160, 240), (Rgba{255, 0, 0, 255})) << "the wall, 5 m away, fogged";
    EXPECT_EQ(gl->PixelAt(10, 10), (Rgba{0, 0, 255, 255})) << "the sky, as it is";

    LoadDescribed(level("sky"), "level");
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(10, 10), (Rgba{255, 0, 0, 255})) << "another material is fogged";
}

// Fog is worked out at the corners of each triangle and blended across it. A ground of one
// 200 m quad around the camera has every corner 100 m away, beyond the fog's end: it is
// drawn in the fog's colour right under the camera. The same ground in 10 m tiles has
// corners near the camera, and shows its own colour there.
TEST_F(Y3DSceneRenderTest, FogIsWorkedOutAtTheCornersOfEachTriangle)
{
    // A ground 2 m below the camera, from -100 to 100 m along x and z, in cells of `cell` m.
    auto ground = [](int cell) {
        std::string vertices;
        std::string indices;
        int corner = 0;
        for (int x = -100; x < 100; x += cell)
            for (int z = -100; z < 100; z += cell)
            {
                // Its corners, the two farther along -z last; seen from above, anticlockwise.
                const int corners[4][2] = {
                    {x, z + cell}, {x + cell, z + cell}, {x, z}, {x + cell, z}};
                for (const auto& at : corners)
                    vertices += "  vertex " + std::to_string(at[0]) + " -2 " +
                                std::to_string(at[1]) + " 0 0\n";
                for (int index : {0, 1, 2, 2, 1, 3})
                    indices += " " + std::to_string(corner + index);
                corner += 4;
            }
        return "texture green\n  type 1\n  solid 2 2 0x00FF00FF\n"
               "material ground\n  base green\n"
               "mesh ground\n  submesh ground\n  format position uv16\n" +
               vertices + "  indices" + indices +
               "\n"
               "geometry ground\n  draws ground\n"
               "scene level\n  child eye ground\n";
    };
    renderManager_->SetFogColor(0xFF0000FFu); // red
    renderManager_->SetFogStart(10);
    renderManager_->SetFogEnd(60);
    renderManager_->EnableFog();
    // The ground 5 m ahead of the camera, well before the fog's start: 2 m below the view's
    // middle at 5 m is 0.4 of the way from the middle to the edge, 64 of the portrait
    // framebuffer's 160 pixels along x.
    const unsigned groundX = 224;
    const unsigned groundY = 240;

    LoadDescribed(ground(10), "level");
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(groundX, groundY), (Rgba{0, 255, 0, 255})) << "10 m tiles: unfogged";

    LoadDescribed(ground(200), "level");
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(groundX, groundY), (Rgba{255, 0, 0, 255}))
        << "one 200 m quad: all fog, 5 m from the camera";
}

} // namespace
