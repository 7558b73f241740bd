#include "render/SkyBox.h"
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLTexture.h"
#include "scene/FTexture.h"
#include "support/GLFrameFixture.h"
#include "support/Rgba.h"
#include "support/TestQuadRecord.h"
#include "support/TestScene.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace Mox {
namespace {

using TestSupport::FlatColorMaterial;
using TestSupport::Rgba;
using TestSupport::RgbaAt;
using TestSupport::TestScene;

constexpr GLfloat kGreen[4] = {0, 1, 0, 1};

TEST(SkyBox, AsStringNamesTheNodeAndItsMesh)
{
    SkyBox sky;
    sky.name.Set("skybox");
    EXPECT_STREQ(sky.AsString().Data(), "skybox [SkyBox] -> [NULL]");

    TestScene scene;
    FlatColorMaterial* stars = scene.AddMaterial("stars", kPassDepth, kGreen);
    sky.mesh = scene.AddQuad(stars, -1, -1, 1, 1, -5)->mesh;
    sky.mesh->name.Set("dome");
    EXPECT_STREQ(sky.AsString().Data(), "skybox [SkyBox] -> dome -> stars");
    EXPECT_EQ(sky.GetType(), 19u);
}

TEST(SkyBox, CullQueuesTheViewRotationOnlyWhileVisible)
{
    TestScene scene;
    FlatColorMaterial* skyMaterial = scene.AddMaterial("sky", 0, kGreen);
    FlatColorMaterial* childMaterial = scene.AddMaterial("child", kPassDepth, kGreen);
    SkyBox sky;
    // Behind the camera, and the camera moved and turned: no frustum test stops it.
    sky.mesh = scene.AddQuad(skyMaterial, -1, -1, 1, 1, 50)->mesh;
    scene.root.AddChild(&sky);
    Geometry* child = scene.AddQuad(childMaterial, -1, -1, 1, 1, -5);
    sky.AddChild(child);
    float* cameraLocal = scene.camera.GetLocalDirty();
    SMatrixSetRotation(0.3f, 0.5f, 0.0f, cameraLocal);
    cameraLocal[12] = 4;
    cameraLocal[13] = -2;
    cameraLocal[14] = 7;
    scene.root.Update(false);

    sky.Cull(&scene.camera);

    ASSERT_EQ(skyMaterial->queue.size(), 1u);
    const SMatrix& modelView = skyMaterial->queue[0].second;
    for (int element = 0; element < 16; ++element)
    {
        const float expected = element >= 12 && element <= 14 ? 0 : scene.camera.view.m[element];
        EXPECT_EQ(modelView.m[element], expected) << "element " << element;
    }
    EXPECT_TRUE(childMaterial->queue.empty()) << "children are not culled through a sky box";

    sky.visible = false;
    skyMaterial->queue.clear();
    sky.Cull(&scene.camera);
    EXPECT_TRUE(skyMaterial->queue.empty());

    // Without a mesh there is nothing to queue.
    sky.visible = true;
    sky.mesh = nullptr;
    sky.Cull(&scene.camera);
    EXPECT_TRUE(skyMaterial->queue.empty());
    scene.root.RemoveChild(&sky);
}

// The whole frame, with a textured sky box in the background pass and an opaque quad far
// beyond the sky box's own geometry.
class SkyBoxFrameTest : public GLFrameFixture
{
protected:
    void SetUp() override
    {
        GLFrameFixture::SetUp();
        if (HasFatalFailure())
            return;

        FTexture editor;
        editor.Create(2, 2, Mox::kPixelRGBA, false);
        const uint32_t colours[4] = {0xFF0000FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFF00FFFFu};
        for (unsigned texel = 0; texel < 4; ++texel)
            editor.SetPixel(texel & 1, texel >> 1, colours[texel]);
        STexture* record = editor.GetData();
        skyTexture = std::make_unique<GLTexture>(&record);
        skyMaterial.baseTexture = skyTexture.get();

        SMesh* quad = TestSupport::MakeQuadRecord(-4, -4, 4, 4, -3);
        IMaterial* material = &skyMaterial;
        skyMesh.reset(renderManager->CreateMesh(&quad, &material, 1, false));
        sky.mesh = skyMesh.get();
        scene.root.AddChild(&sky);
        renderManager->AddMaterial(&skyMaterial, true);

        FlatColorMaterial* green = scene.AddMaterial("far", kPassDepth, kGreen);
        scene.AddQuad(green, -1, -1, 1, 1, -20);
        renderManager->AddMaterial(green, false);
        renderManager->SetRoot(&scene.root);
        renderManager->SetCamera(&scene.camera);
    }

    void TearDown() override { scene.root.RemoveChild(&sky); }

    std::vector<uint8_t> DrawAndReadFrame()
    {
        DrawFrame();
        std::vector<uint8_t> rgba;
        gl->ReadPixels(rgba);
        return rgba;
    }

    TestScene scene;
    std::unique_ptr<GLTexture> skyTexture;
    GLStandardMaterial skyMaterial;
    std::unique_ptr<Mesh> skyMesh;
    SkyBox sky;
};

TEST_F(SkyBoxFrameTest, StaysPutWhileTheCameraMovesAndDrawsBehindEverything)
{
    const std::vector<uint8_t> before = DrawAndReadFrame();
    const Rgba green = {0, 255, 0, 255};
    // The far quad covers the nearer sky box: the background writes no depth.
    EXPECT_EQ(RgbaAt(before, width, width / 2, height / 2), green);

    float* cameraLocal = scene.camera.GetLocalDirty();
    cameraLocal[12] = 3;
    cameraLocal[13] = 2;
    cameraLocal[14] = 1;
    const std::vector<uint8_t> after = DrawAndReadFrame();
    // The far quad moved away from the centre, and the sky shows there now.
    EXPECT_NE(RgbaAt(after, width, width / 2, height / 2), green);

    // Away from where the far quad can be, every pixel is the same sky in both frames, and
    // the sky is no flat colour, so a move would have shown.
    size_t changed = 0;
    std::vector<Rgba> seen;
    for (unsigned y = 0; y < height; y += 8)
    {
        for (unsigned x = 0; x < width; x += 8)
        {
            if (x > width / 2 - 100 && x < width / 2 + 100 && y > height / 2 - 100 &&
                y < height / 2 + 100)
                continue;
            const Rgba pixel = RgbaAt(before, width, x, y);
            changed += pixel != RgbaAt(after, width, x, y);
            if (seen.size() < 3 && std::find(seen.begin(), seen.end(), pixel) == seen.end())
                seen.push_back(pixel);
        }
    }
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
} // namespace Mox
