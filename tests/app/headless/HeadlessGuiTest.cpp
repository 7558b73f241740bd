#include "app/GLView.h"
#include "app/PlayerOptions.h"
#include "app/headless/HeadlessHost.h"
#include "gui/GuiButton.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiView.h"
#include "render/gl/GLRenderManager.h"
#include "script/MoxLua.h"
#include "support/QuadLevel.h"
#include "support/Rgba.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::Rgba;

// A game whose GUI is built in code: one button, green while up and red while pressed,
// at (20, 30) in a view of the screen, calling the script's `pressed` when pressed.
class ButtonGame : public GLRenderManager
{
public:
    void SetMediaPath(const CString& path, bool recursive) override
    {
        GLRenderManager::SetMediaPath(path, recursive);
        AddImageResource("up.png");
        AddImageResource("down.png");
        GuiView* view = AddGuiView();
        button = CreateButton("up.png", "down.png");
        view->AddItem(button);
        view->AddChild(button);
        button->SetLeft(20);
        button->SetTop(30);
        button->SetOnTouchDownFunction("pressed");
        button->SetOnTouchUpFunction("released");
    }
    int LoadLuaScript(const char* name) override
    {
        const int status = GLRenderManager::LoadLuaScript(name);
        button->SetLuaState(GetMoxLua()->GetLuaState());
        return status;
    }

    GuiButton* button = nullptr;
};

Rgba PixelOf(const std::string& path, unsigned x, unsigned y)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    if (!MoxTest::ReadRgbaPng(path, rgba, width, height))
        return {1, 2, 3, 4};
    return TestSupport::RgbaAt(rgba, width, x, y);
}

// Plays the game folder `game` headless on a ButtonGame, driven by its input.txt, and
// answers what it printed; a run that fails fails the test.
std::string PlayButtonGame(const TempFolder& game, const TempFolder& documents)
{
    PlayerOptions options;
    options.headless = true;
    options.inputPath = game.File("input.txt");
    DeviceSettings settings;
    settings.model = "Linux";
    settings.mediaPath = game.Path() + "/";
    settings.documentsPath = documents.Path();

    testing::internal::CaptureStdout();
    const int status =
        RunHeadless(options, settings, [] { return std::make_unique<ButtonGame>(); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << printed;
    return printed;
}

TEST(HeadlessGui, ATouchFromTheInputFilePressesAButton)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    TempFolder game("headless-gui");
    TempFolder documents("headless-gui");
    ASSERT_FALSE(game.Path().empty());
    ASSERT_TRUE(MoxTest::WriteSolidPng(game.File("up.png"), 100, 60, 0x00FF00FFu));
    ASSERT_TRUE(MoxTest::WriteSolidPng(game.File("down.png"), 100, 60, 0xFF0000FFu));
    std::ofstream(game.File("game.lua")) << R"(
function pressed(button) print("pressed " .. type(button)) end
function released(button) print("released") end
function init() end
function update() end
function release() end
)";
    // The engine starts in landscape: the button's centre (70, 60) on the player's screen
    // is the portrait view's (60, 480 - 70).
    std::ofstream(game.File("input.txt")) << "frames 2\n"
                                             "screenshot "
                                          << game.File("before.png")
                                          << "\n"
                                             "touch down 60 410\n"
                                             "frames 1\n"
                                             "screenshot "
                                          << game.File("pressed.png")
                                          << "\n"
                                             "touch move 300 10\n"
                                             "touch move 60 410\n"
                                             "touch up\n"
                                             "frames 1\n"
                                             "screenshot "
                                          << game.File("released.png") << "\n";
    const std::string printed = PlayButtonGame(game, documents);
    // Pressed by the touch down, and again after sliding off and back; released by the lift.
    size_t presses = 0;
    for (size_t at = printed.find("pressed userdata\n"); at != std::string::npos;
         at = printed.find("pressed userdata\n", at + 1))
        ++presses;
    EXPECT_EQ(presses, 2u) << printed;
    EXPECT_GT(printed.find("released\n"), printed.rfind("pressed userdata\n")) << printed;
    EXPECT_NE(printed.find("released\n"), std::string::npos) << printed;

    const Rgba green = {0, 255, 0, 255};
    const Rgba red = {255, 0, 0, 255};
    const Rgba black = {0, 0, 0, 255};
    EXPECT_EQ(PixelOf(game.File("before.png"), 70, 60), green);
    EXPECT_EQ(PixelOf(game.File("pressed.png"), 70, 60), red);
    EXPECT_EQ(PixelOf(game.File("released.png"), 70, 60), green);
    // Beside the button, the clear colour.
    EXPECT_EQ(PixelOf(game.File("pressed.png"), 200, 60), black);
}

// A dashboard shows the game as it stands when it opens: opened between frames, after a
// button's callback changed the game, the pressed button, the new clear colour and the
// scene's node where the callback moved it, dimmed; opened from update, what that frame drew
// after it, drawn once: a half-transparent image drawn again over the frame would show
// doubled.
TEST(HeadlessGui, TheDashboardShowsTheGameAsItStandsWhenItOpens)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    struct Opener
    {
        const char* what;
        const char* opener;     // the script's `opener`
        const char* afterTouch; // input lines between the touch and the screenshot
    };
    const Opener openers[] = {
        {"opened by the callback", "callback", ""},
        {"opened by the input file after the callback", "input", "dashboard open\n"},
        {"opened by the update after the touch", "update", "frames 1\n"},
    };
    struct Image
    {
        const char* what;
        uint32_t down; // the pressed button's colour
        Rgba shown;    // on the dashboard, a quarter of the game's: over the blue, once
    };
    const Image images[] = {
        {"opaque", 0xFF0000FFu, {63, 0, 0, 255}},
        {"half transparent", 0xFF000080u, {32, 0, 31, 255}},
    };
    for (const Opener& c : openers)
    {
        for (const Image& image : images)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << image.what);
            TempFolder game("headless-gui");
            TempFolder documents("headless-gui");
            ASSERT_FALSE(game.Path().empty());
            ASSERT_TRUE(MoxTest::WriteSolidPng(game.File("up.png"), 100, 60, 0x00FF00FFu));
            ASSERT_TRUE(MoxTest::WriteSolidPng(game.File("down.png"), 100, 60, image.down));
            // The scene: a green quad ahead of the camera, in the middle of the screen.
            std::string error;
            Y3DFolderSpec level;
            level.files.emplace_back();
            ASSERT_TRUE(TestSupport::MakeQuadLevel("green", 0x00FF00FFu, level.files.back(), error))
                << error;
            ASSERT_TRUE(Y3DWriter().WriteFolder(level, game.Path(), error)) << error;
            std::ofstream(game.File("game.lua")) << "opener = \"" << c.opener << "\""
                                                 << R"(
function pressed(button)
    touched = true
    Mox:GetGameObject("quad node"):SetLocal(Matrix.New(1,0,0, 0,1,0, 0,0,1, 100,0,-2))
    if opener == "update" then return end
    Mox:SetClearColor(0, 0, 1, 1)
    if opener == "callback" then Scorely:ShowDashboard() end
end
function released(button) end
function init() Mox:LoadScene("level") end
function update()
    if Scorely and not started then Scorely:Init("key", "secret", "P") started = true end
    if opener == "update" and touched and not opened then
        opened = true
        Mox:SetClearColor(0, 0, 1, 1)
        Scorely:ShowDashboard()
    end
end
function release() end
)";
            std::ofstream(game.File("input.txt"))
                << "frames 2\n"
                   "screenshot "
                << game.File("before.png")
                << "\n"
                   "touch down 60 410\n"
                << c.afterTouch << "screenshot " << game.File("dashboard.png") << "\n";
            const std::string printed = PlayButtonGame(game, documents);
            // Before, the quad in the middle; between the dashboard's lines, the clear colour
            // where the quad was, since the callback moved it away.
            EXPECT_EQ(PixelOf(game.File("before.png"), 240, 188), (Rgba{0, 255, 0, 255}));
            EXPECT_EQ(PixelOf(game.File("dashboard.png"), 240, 188), (Rgba{0, 0, 63, 255}));
            // A quarter of the game shows through: the pressed button, and beside it (below
            // the dashboard's lines) the blue the script cleared to.
            EXPECT_EQ(PixelOf(game.File("dashboard.png"), 70, 60), image.shown);
            EXPECT_EQ(PixelOf(game.File("dashboard.png"), 400, 300), (Rgba{0, 0, 63, 255}));
        }
    }
}

} // namespace
} // namespace Mox
