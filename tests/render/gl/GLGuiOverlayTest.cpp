#include "render/gl/GLGuiOverlay.h"
#include "gui/GuiCache.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "render/gl/GLRenderManager.h"
#include "support/GLFrameFixture.h"
#include "support/Rgba.h"
#include "support/TempFolder.h"
#include "support/TestFont.h"
#include "support/TestPng.h"
#include "support/TestScene.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace Mox {
namespace {

using TestSupport::Rgba;

constexpr GLfloat kGreen[4] = {0, 1, 0, 1};
constexpr uint32_t kYellowWord = 0xFF00FFFFu; // red in the lowest byte
constexpr uint32_t kBlueWord = 0xFFFF0000u;

// A GL engine whose fonts are built in code rather than read from scene files.
class FontRenderManager : public GLRenderManager
{
public:
    SFontResource* LoadFontResource(const CString& name) override
    {
        if (!name.IsEqual("font"))
            return nullptr;
        // Line height 20, white glyphs of 10 x 14 standing on the baseline.
        std::vector<MoxTest::TestGlyph> glyphs;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            glyphs.push_back({uint16_t(letter), 10, 14, 12, 0, 14, 0xFFFFFFFFu});
        return MoxTest::MakeFont(20, glyphs);
    }
};

// A green quad filling the view, under a GUI of a red image, a yellow label and a blue
// word-wrapped text box.
class GLGuiOverlayTest : public HeadlessGLFixture
{
protected:
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(folder.Path().empty());
        SetUpGLFrames(width, height);
        manager = std::make_unique<FontRenderManager>();
        manager->SetMediaPath(CString(folder.Path().c_str()), false);
        scene.AddQuad(scene.AddMaterial("green", 2, kGreen), -10, -10, 10, 10, -2);
        manager->AddMaterial(scene.materials.back().get(), false);
        manager->SetRoot(&scene.root);
        manager->SetCamera(&scene.camera);
    }

    void TearDown() override { manager.reset(); }

    void BuildGui()
    {
        ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File("red.png"), 40, 40, 0xFF0000FFu));
        ASSERT_NE(manager->AddImageResource("red.png"), nullptr);
        ASSERT_NE(manager->AddFontResource("font"), nullptr);
        view = manager->AddGuiView();
        testing::internal::CaptureStdout();
        GuiImage* image = manager->CreateImage("red.png");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "gui-cachetex: 128 x 128\n");
        view->AddItem(image);
        view->AddChild(image);
        image->SetLeft(10);
        image->SetTop(20);
        GuiLabel* label = manager->CreateLabel("font");
        label->SetText("ab");
        label->SetColor(kYellowWord);
        view->AddItem(label);
        label->SetLeft(100);
        label->SetTop(100);
        GuiTextBox* box = manager->CreateTextBox("font", 30);
        box->SetText("ab ab");
        box->SetColor(kBlueWord);
        view->AddItem(box);
        box->SetLeft(200);
        box->SetTop(50);
        manager->LayoutGuiViews();
    }

    void DrawFrame() { DrawGLFrame(*gl, *manager); }

    // The pixel under a point of the GUI's screen in the current orientation.
    Rgba GuiPixel(float x, float y)
    {
        switch (manager->GetDeviceOrientation())
        {
        case kOrientationPortrait:
            return gl->PixelAt(unsigned(x), unsigned(height - 1 - y));
        case kOrientationLandscape:
            return gl->PixelAt(unsigned(y), unsigned(x));
        case kOrientationPortraitUpsideDown:
            return gl->PixelAt(unsigned(width - 1 - x), unsigned(y));
        default:
            return gl->PixelAt(unsigned(width - 1 - y), unsigned(height - 1 - x));
        }
    }

    TempFolder folder{"gui-overlay"};
    TestSupport::TestScene scene;
    std::unique_ptr<FontRenderManager> manager;
    GuiView* view = nullptr;
};

TEST_F(GLGuiOverlayTest, ImagesLabelsAndTextBoxesDrawOverTheSceneInEachOrientation)
{
    BuildGui();
    struct Probe
    {
        const char* what;
        float x, y;
        Rgba rgba;
    };
    const Probe probes[] = {
        {"image", 30, 40, {255, 0, 0, 255}},
        {"image's far corner", 49, 59, {255, 0, 0, 255}},
        // "a" of the label: baseline 115, the glyph from 101 to 115.
        {"label", 105, 108, {255, 255, 0, 255}},
        {"label's second glyph", 117, 108, {255, 255, 0, 255}},
        {"between glyphs", 111, 108, {0, 255, 0, 255}},
        // The text box wraps "ab ab" at 30: its second row 30 pixels lower.
        {"text box", 205, 58, {0, 0, 255, 255}},
        {"text box second row", 205, 88, {0, 0, 255, 255}},
        {"scene", 300, 250, {0, 255, 0, 255}},
        {"beside the image", 55, 40, {0, 255, 0, 255}},
    };
    for (int orientation : {kOrientationLandscape, kOrientationPortrait,
                            kOrientationPortraitUpsideDown, kOrientationLandscapeOther})
    {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        manager->ForceDeviceOrientation(orientation);
        const bool landscape =
            orientation == kOrientationLandscape || orientation == kOrientationLandscapeOther;
        EXPECT_EQ(view->GetWidth(), landscape ? 480.0f : 320.0f);
        DrawFrame();
        for (const Probe& probe : probes)
        {
            SCOPED_TRACE(probe.what);
            const Rgba pixel = GuiPixel(probe.x, probe.y);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[channel], probe.rgba[channel], 2) << channel;
        }
    }
}

TEST_F(GLGuiOverlayTest, TheOverlayLeavesTheStateTheNextFrameExpects)
{
    BuildGui();
    DrawFrame();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_REPLACE);
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    EXPECT_NEAR(texture[0], 1.0f / 65535.0f, 1e-9f);
    EXPECT_NEAR(texture[12], 32768.0f / 65535.0f, 1e-6f);
    GLint depthWrites = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // The next frame draws the scene as before, under the same GUI.
    DrawFrame();
    EXPECT_EQ(GuiPixel(300, 250), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(GuiPixel(30, 40), (Rgba{255, 0, 0, 255}));
}

TEST_F(GLGuiOverlayTest, WithoutBatchesTheOverlayTouchesNoState)
{
    DrawFrame();
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int index = 0; index < 16; ++index)
        EXPECT_FLOAT_EQ(projection[index], scene.camera.projection.m[index]) << index;
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    EXPECT_NEAR(texture[0], 1.0f / 65535.0f, 1e-9f);
    GLint depthWrites = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
}

TEST_F(GLGuiOverlayTest, HidingAViewHidesItsChildrenOnly)
{
    BuildGui();
    view->Hide();
    DrawFrame();
    EXPECT_EQ(GuiPixel(30, 40), (Rgba{0, 255, 0, 255}));
    // Placed by the view but not its child: still drawn.
    EXPECT_EQ(GuiPixel(205, 58), (Rgba{0, 0, 255, 255}));
    view->Show();
    DrawFrame();
    EXPECT_EQ(GuiPixel(30, 40), (Rgba{255, 0, 0, 255}));
}

} // namespace
} // namespace Mox
