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
#include <string>
#include <utility>
#include <vector>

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

    // The framebuffer pixel, counted from the bottom row, under a point of the GUI's screen
    // in the current orientation.
    std::array<unsigned, 2> FramebufferPoint(float x, float y)
    {
        switch (manager->GetDeviceOrientation())
        {
        case kOrientationPortrait:
            return {unsigned(x), unsigned(height - 1 - y)};
        case kOrientationLandscape:
            return {unsigned(y), unsigned(x)};
        case kOrientationPortraitUpsideDown:
            return {unsigned(width - 1 - x), unsigned(y)};
        default:
            return {unsigned(width - 1 - y), unsigned(height - 1 - x)};
        }
    }

    Rgba GuiPixel(float x, float y)
    {
        const std::array<unsigned, 2> point = FramebufferPoint(x, y);
        return gl->PixelAt(point[0], point[1]);
    }

    // The whole frame, read once, by the GUI's screen coordinates.
    class GuiFrame
    {
    public:
        explicit GuiFrame(GLGuiOverlayTest& test) : test_(test) { test.gl->ReadPixels(rgba_); }
        Rgba At(unsigned x, unsigned y)
        {
            const std::array<unsigned, 2> point = test_.FramebufferPoint(float(x), float(y));
            return TestSupport::RgbaAt(rgba_, width, point[0], point[1]);
        }

    private:
        GLGuiOverlayTest& test_;
        std::vector<uint8_t> rgba_;
    };

    // Registers 8 x 8 images of one colour each, packed side by side into one page.
    void AddSmallImages(const std::vector<std::pair<std::string, uint32_t>>& images)
    {
        for (const auto& [name, rgba] : images)
        {
            ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File(name), 8, 8, rgba));
            ASSERT_NE(manager->AddImageResource(name.c_str()), nullptr) << name;
        }
    }

    // An image of the view stretched over the rectangle.
    void Stretch(const char* name, float left, float top, float w, float h)
    {
        GuiImage* image = manager->CreateImage(name);
        ASSERT_NE(image, nullptr) << name;
        view->AddItem(image);
        view->AddChild(image);
        image->SetLeft(left);
        image->SetTop(top);
        image->SetWidth(w);
        image->SetHeight(h);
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

// Full-screen dims, panels and bars are small images stretched: the sampler filters across
// their edges, and must find their own colour there, not the next image in the page nor
// the page's empty rest.
TEST_F(GLGuiOverlayTest, AStretchedImageShowsOnlyItsOwnColourToItsEdges)
{
    AddSmallImages({{"white.png", 0xFFFFFFFFu},
                    {"red.png", 0xFF0000FFu},
                    {"black.png", 0x000000FFu},
                    {"blue.png", 0x0000FFFFu}});
    view = manager->AddGuiView();
    testing::internal::CaptureStdout();
    // The whole landscape screen, a square panel, and a bar along the bottom.
    Stretch("white.png", 0, 0, 480, 320);
    Stretch("red.png", 10, 20, 200, 200);
    Stretch("blue.png", 300, 300, 170, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "gui-cachetex: 128 x 128\n");
    manager->LayoutGuiViews();
    ASSERT_EQ(view->GetWidth(), 480.0f);
    DrawFrame();

    const Rgba white = {255, 255, 255, 255};
    const Rgba red = {255, 0, 0, 255};
    const Rgba blue = {0, 0, 255, 255};
    GuiFrame frame(*this);
    size_t wrong = 0;
    std::string first;
    for (unsigned y = 0; y < 320; ++y)
    {
        for (unsigned x = 0; x < 480; ++x)
        {
            const bool inRed = x >= 10 && x < 210 && y >= 20 && y < 220;
            const bool inBlue = x >= 300 && x < 470 && y >= 300 && y < 308;
            const Rgba expected = inRed ? red : inBlue ? blue : white;
            const Rgba pixel = frame.At(x, y);
            if (pixel == expected)
                continue;
            if (wrong++ == 0)
                first = testing::PrintToString(pixel) + " at " + std::to_string(x) + ", " +
                        std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0u) << "the first: " << first;
}

// A dim is a half-transparent black image over the whole screen: even, edges included.
TEST_F(GLGuiOverlayTest, AFullScreenDimOfASmallImageIsEvenToItsEdges)
{
    AddSmallImages(
        {{"white.png", 0xFFFFFFFFu}, {"dim.png", 0x00000080u}, {"red.png", 0xFF0000FFu}});
    view = manager->AddGuiView();
    testing::internal::CaptureStdout();
    Stretch("white.png", 0, 0, 480, 320);
    Stretch("dim.png", 0, 0, 480, 320);
    testing::internal::GetCapturedStdout();
    manager->LayoutGuiViews();
    DrawFrame();

    GuiFrame frame(*this);
    // White under half a black.
    const Rgba centre = frame.At(240, 160);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 127, 2) << channel;
    size_t uneven = 0;
    std::string first;
    for (unsigned y = 0; y < 320; ++y)
    {
        for (unsigned x = 0; x < 480; ++x)
        {
            const Rgba pixel = frame.At(x, y);
            if (pixel == centre)
                continue;
            if (uneven++ == 0)
                first = testing::PrintToString(pixel) + " at " + std::to_string(x) + ", " +
                        std::to_string(y);
        }
    }
    EXPECT_EQ(uneven, 0u) << "the first: " << first;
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
