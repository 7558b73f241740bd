#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "scene/Camera.h"
#include "support/GLFrameFixture.h"
#include "support/Rgba.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <array>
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

} // namespace
