#include "app/social/DashboardOverlay.h"
#include "app/social/SocialClient.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

bool HasProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What comes before the player on a shell's command line. The window's system libraries
// (D-Bus, xcb) keep allocations until the process ends, which LeakSanitizer would report as
// the player's.
constexpr char kPlayerEnvironment[] = "env -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null "
                                      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

// A shell command that finds the player's window, from a shell the player's script started.
constexpr char kFindWindow[] = "xdotool search --pid $PPID --name mox";
// Takes the keyboard focus from every window, giving it to the screen's root (which has no
// name; "^" matches that too).
constexpr char kFocusRoot[] = "xdotool search --maxdepth 0 --name ^ windowfocus --sync";

// What a run of the player left behind.
struct PlayerRun
{
    int status = -1; // -1 when it did not exit
    std::string output;
};

// Runs `command`, the player's output going to the folder's "output.txt".
PlayerRun RunCommand(const TempFolder& folder, const std::string& command)
{
    const std::string outputPath = folder.File("output.txt");
    const int result = std::system((command + " > '" + outputPath + "' 2>&1").c_str());
    PlayerRun run;
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = ReadWholeFile(outputPath);
    return run;
}

// A fresh game folder "game" holding `script` as its main script; answers its path.
std::string WriteGame(const TempFolder& folder, const std::string& script)
{
    const std::string game = folder.File("game");
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    std::ofstream(game + "/game.lua") << script;
    return game;
}

// The number after `label` in `output`, or -1.
long NumberAfter(const std::string& output, const std::string& label)
{
    const size_t at = output.find(label);
    return at == std::string::npos ? -1
                                   : std::strtol(output.c_str() + at + label.size(), nullptr, 10);
}

// A click that focuses the window still reaches the game as its first touch, though SDL
// drops a click that comes within milliseconds of the focus unless told to keep it. The
// game holds a button over the whole screen and, in its third frame, takes the focus away
// and gives it back with a click; the player is busy in that frame, so SDL reads the focus
// and the click together.
TEST(WindowHost, TheFocusingClickIsNotDropped)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGame(
        folder, std::string("frames = 0\n"
                            "function init()\n"
                            "    Mox:AddImageResource('button.png')\n"
                            "    view = Mox:AddGuiView()\n"
                            "    button = Mox:CreateGuiButton('button.png', 'button.png')\n"
                            "    view:AddItem(button) view:AddChild(button)\n"
                            "    button:SetOnTouchDown('pressed')\n"
                            "end\n"
                            "function pressed(b) print('pressed after ' .. frames) end\n"
                            "function update()\n"
                            "    frames = frames + 1\n"
                            "    if frames == 3 then os.execute(\"") +
                    kFocusRoot + "; " + kFindWindow +
                    " windowfocus mousemove --window %1 240 160 click 1\") end\n"
                    "end\n"
                    "function release() end\n");
    ASSERT_TRUE(MoxTest::WriteSolidPng(game + "/button.png", 512, 512, 0xFFFFFFFFu));
    const PlayerRun run =
        RunCommand(folder, std::string(kPlayerEnvironment) +
                               "timeout 60 xvfb-run -a '" MOX_PLAYER "' --frames 30 --documents '" +
                               folder.File("docs") + "' '" + game + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(NumberAfter(run.output, "pressed after "), 3) << run.output;
}

// The dashboard, the focus and a minimised window each pause the game on their own: the
// focus leaving and coming back under the open dashboard, or the dashboard closed by a click
// while the focus is away, runs no frame; the game goes on once every pause has ended. The
// game opens the dashboard in its third frame and there does what each case says, through
// xdotool and xprop, before the frame ends; the run lasts 30 ticks of the window's clock.
TEST(WindowHost, EachPauseHoldsTheGameUntilItEnds)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool") || !HasProgram("xprop"))
        GTEST_SKIP() << "needs xvfb-run, xdotool and xprop";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string focus = std::string(kFindWindow) + " windowfocus --sync";
    const std::string click = std::string(kFindWindow) + " mousemove --window %1 240 160 click 1";
    // A window manager would set this state when the player minimises the window.
    const std::string hidden =
        std::string("xprop -id $(") + kFindWindow + ") -f _NET_WM_STATE 32a -set _NET_WM_STATE ";
    struct Case
    {
        const char* what;
        bool dashboard;      // opened in the third frame, before the commands
        std::string command; // run in the third frame
        bool goesOn;         // more than the three updates
    };
    const Case cases[] = {
        {"the focus away and back under the dashboard", true,
         focus + "; " + kFocusRoot + "; " + focus, false},
        {"the dashboard closed with the focus away", true, focus + "; " + kFocusRoot + "; " + click,
         false},
        {"the focus back, then the dashboard closed", true,
         focus + "; " + kFocusRoot + "; " + focus + "; " + click, true},
        {"minimised", false, hidden + "_NET_WM_STATE_HIDDEN", false},
        {"minimised under the dashboard, the dashboard closed", true,
         hidden + "_NET_WM_STATE_HIDDEN; " + click, false},
        {"minimised and restored", false,
         hidden + "_NET_WM_STATE_HIDDEN; " + hidden + "_NET_WM_STATE_ABOVE", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string game = WriteGame(
            folder, std::string("frames = 0\n"
                                "function init() end\n"
                                "function update()\n"
                                "    frames = frames + 1\n"
                                "    if frames == 2 then Scorely:Init('k', 's', 'P') end\n"
                                "    if frames == 3 then\n") +
                        (c.dashboard ? "        Scorely:ShowDashboard()\n" : "") +
                        "        os.execute('" + c.command +
                        "')\n"
                        "    end\n"
                        "end\n"
                        "function release() print('updates ' .. frames) end\n");
        const PlayerRun run = RunCommand(folder, std::string(kPlayerEnvironment) +
                                                     "timeout 60 xvfb-run -a '" MOX_PLAYER
                                                     "' --frames 30 --documents '" +
                                                     folder.File("docs") + "' '" + game + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        const long updates = NumberAfter(run.output, "updates ");
        if (c.goesOn)
            EXPECT_GT(updates, 10) << run.output;
        else
            EXPECT_EQ(updates, 3) << run.output;
    }
}

// A window's screenshot is what the window shows: the dashboard open over the game shows on
// it, its text white over the dimmed game.
TEST(WindowHost, TheScreenshotShowsTheDashboardOnScreen)
{
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "needs xvfb-run";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game =
        WriteGame(folder, "frames = 0\n"
                          "function init() Mox:SetClearColor(0, 0, 1, 1) end\n"
                          "function update()\n"
                          "    frames = frames + 1\n"
                          "    if frames == 2 then Scorely:Init('k', 's', 'P') end\n"
                          "    if frames == 3 then Scorely:ShowDashboard() end\n"
                          "end\n"
                          "function release() end\n");
    const std::string shot = folder.File("shot.png");
    const PlayerRun run = RunCommand(
        folder, std::string(kPlayerEnvironment) +
                    "timeout 60 xvfb-run -a '" MOX_PLAYER "' --frames 10 --screenshot '" + shot +
                    "' --documents '" + folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(shot, rgba, width, height));
    EXPECT_EQ(width, 480u);
    EXPECT_EQ(height, 320u);
    size_t text = 0;
    size_t dimmed = 0;
    for (size_t index = 0; index + 3 < rgba.size(); index += 4)
    {
        const bool white = rgba[index] == 255 && rgba[index + 1] == 255 && rgba[index + 2] == 255;
        text += white ? 1 : 0;
        dimmed += rgba[index] == 0 && rgba[index + 1] == 0 && rgba[index + 2] == 63 ? 1 : 0;
    }
    EXPECT_GT(text, 1000u);
    EXPECT_EQ(text + dimmed, size_t(width) * height);
}

// A dashboard whose lines fill more than one page turns a page at each click, and closes
// at the click on its last: the screenshot shows the page on screen, the one the dashboard
// draws for it over the dimmed game, and the game goes on once it has closed.
TEST(WindowHost, AClickTurnsTheDashboardsPages)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string documents = folder.File("docs");
    const auto play = [&](int clicks) {
        const std::string game = WriteGame(
            folder,
            std::string("frames = 0\n"
                        "function init() Mox:SetClearColor(0, 0, 1, 1) end\n"
                        "function update()\n"
                        "    frames = frames + 1\n"
                        "    if frames == 2 then\n"
                        "        Scorely:Init('k', 's', 'P')\n"
                        "        for n = 1, 200 do Scorely:UnlockAchievement('won-' .. n) end\n"
                        "    end\n"
                        "    if frames == 3 then\n"
                        "        Scorely:ShowDashboard()\n"
                        "        os.execute('") +
                kFindWindow + " mousemove --window %1 240 160 click --repeat " +
                std::to_string(clicks) +
                " 1')\n"
                "    end\n"
                "end\n"
                "function release() print('updates ' .. frames) end\n");
        return RunCommand(folder, std::string(kPlayerEnvironment) +
                                      "timeout 60 xvfb-run -a '" MOX_PLAYER
                                      "' --frames 30 --screenshot '" +
                                      folder.File("shot.png") + "' --documents '" + documents +
                                      "' '" + game + "'");
    };

    const PlayerRun turned = play(1);
    ASSERT_EQ(turned.status, 0) << turned.output;
    EXPECT_EQ(NumberAfter(turned.output, "updates "), 3) << turned.output;
    std::vector<uint8_t> shot;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(folder.File("shot.png"), shot, width, height));
    SocialClient social(documents, true);
    social.Start("k", "s", "P", SocialSettings(), nullptr);
    const int pages = DashboardPages(social, int(width), int(height));
    ASSERT_GT(pages, 2);
    std::vector<uint8_t> second(size_t(width) * height * 4);
    for (size_t index = 0; index < second.size(); index += 4)
    {
        second[index + 2] = 255;
        second[index + 3] = 255;
    }
    DrawDashboard(social, second, int(width), int(height), 1);
    EXPECT_TRUE(shot == second) << "the screenshot is not the dashboard's second page";

    const PlayerRun closed = play(pages);
    ASSERT_EQ(closed.status, 0) << closed.output;
    EXPECT_GT(NumberAfter(closed.output, "updates "), 10) << closed.output;
}

// The window shows the picture as large as fits between black bars, and a click in a bar
// touches nothing: in portrait in the 480 x 320 window the player opens, the bars are
// 133 px wide; in landscape in a window widened to 1000 x 320, 260 px. The game holds a
// button at the screen's top-left corner; in its third frame it clicks 20 px into the left
// bar beside that corner, in its tenth on the picture's own top-left pixel. Only the
// second presses the button.
TEST(WindowHost, ClicksInTheBarsBesideThePictureTouchNothing)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    struct Case
    {
        const char* what;
        const char* orientation;
        const char* windowSize; // "" leaves the window as it opens
        const char* inTheBar;
        const char* onThePicture;
    };
    const Case cases[] = {
        {"portrait in the window as it opens", "DEVICE_ROT_0", "", "113 5", "133 0"},
        {"landscape in a widened window", "DEVICE_ROT_90", "1000 320", "240 5", "260 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string click = std::string(kFindWindow) + " mousemove --window %1 ";
        const std::string game = WriteGame(
            folder, std::string("frames = 0\n"
                                "function init()\n"
                                "    Mox:AddImageResource('button.png')\n"
                                "    view = Mox:AddGuiView()\n"
                                "    button = Mox:CreateGuiButton('button.png', 'button.png')\n"
                                "    view:AddItem(button) view:AddChild(button)\n"
                                "    button:SetOnTouchDown('pressed')\n"
                                "    Mox:SetDeviceOrientation(") +
                        c.orientation +
                        ")\n"
                        "end\n"
                        "function pressed(b) print('pressed after ' .. frames) end\n"
                        "function update()\n"
                        "    frames = frames + 1\n"
                        "    if frames == 2 and '" +
                        c.windowSize + "' ~= '' then os.execute('" + kFindWindow +
                        " windowsize --sync %1 " + c.windowSize +
                        "') end\n"
                        "    if frames == 3 then os.execute('" +
                        click + c.inTheBar +
                        " click 1') end\n"
                        "    if frames == 10 then os.execute('" +
                        click + c.onThePicture +
                        " click 1') end\n"
                        "end\n"
                        "function release() end\n");
        ASSERT_TRUE(MoxTest::WriteSolidPng(game + "/button.png", 32, 32, 0xFFFFFFFFu));
        const PlayerRun run = RunCommand(folder, std::string(kPlayerEnvironment) +
                                                     "timeout 60 xvfb-run -a '" MOX_PLAYER
                                                     "' --frames 20 --documents '" +
                                                     folder.File("docs") + "' '" + game + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NumberAfter(run.output, "pressed after "), 10) << run.output;
        EXPECT_EQ(run.output.find("pressed after "), run.output.rfind("pressed after "))
            << run.output;
    }
}

// A click names a pixel, and the pixel is touched at its centre: two buttons laid edge to
// edge, one over the screen's pixels 10 to 105 and its neighbour, anchored to its right
// edge, over 106 to 201, share no pixel, and a click on pixel 106 presses only the
// neighbour, in each of the four orientations. The window is sized to the picture, so
// that a window pixel is a screen pixel.
TEST(WindowHost, OneClickOnThePixelWhereTwoButtonsMeetPressesOne)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGame(
        folder,
        std::string("frames, turn = 0, 0\n"
                    "turns = {{DEVICE_ROT_90, '480 320', 'landscape'}, {DEVICE_ROT_0, '320 480', "
                    "'portrait'},\n"
                    "         {DEVICE_ROT_180, '320 480', 'upside down'},\n"
                    "         {DEVICE_ROT_270, '480 320', 'other landscape'}}\n"
                    "function Button(name)\n"
                    "    local button = Mox:CreateGuiButton('button.png', 'button.png')\n"
                    "    view:AddItem(button) view:AddChild(button)\n"
                    "    button:SetOnTouchDown(name)\n"
                    "    button:SetTop(10)\n"
                    "    return button\n"
                    "end\n"
                    "function init()\n"
                    "    Mox:AddImageResource('button.png')\n"
                    "    view = Mox:AddGuiView()\n"
                    "    local left = Button('Left')\n"
                    "    left:SetLeft(10)\n"
                    "    Button('Right'):SetLeftAnchor(left, ANCHOR_RIGHT)\n"
                    "end\n"
                    "function Left(b) print('left pressed in ' .. turns[turn][3]) end\n"
                    "function Right(b) print('right pressed in ' .. turns[turn][3]) end\n"
                    "function update()\n"
                    "    frames = frames + 1\n"
                    "    if frames % 5 == 1 and turns[turn + 1] then\n"
                    "        turn = turn + 1\n"
                    "        Mox:SetDeviceOrientation(turns[turn][1])\n"
                    "    elseif frames % 5 == 3 and turns[turn] then\n"
                    "        os.execute('") +
            kFindWindow + " windowsize --sync %1 ' .. turns[turn][2] .. '; " + kFindWindow +
            " mousemove --window %1 106 20 click 1')\n"
            "    end\n"
            "end\n"
            "function release() end\n");
    ASSERT_TRUE(MoxTest::WriteSolidPng(game + "/button.png", 96, 40, 0xFFFFFFFFu));
    const PlayerRun run =
        RunCommand(folder, std::string(kPlayerEnvironment) +
                               "timeout 60 xvfb-run -a '" MOX_PLAYER "' --frames 30 --documents '" +
                               folder.File("docs") + "' '" + game + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* orientation : {"landscape", "portrait", "upside down", "other landscape"})
    {
        SCOPED_TRACE(orientation);
        const std::string right = std::string("right pressed in ") + orientation + "\n";
        const std::string left = std::string("left pressed in ") + orientation + "\n";
        EXPECT_NE(run.output.find(right), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(left), std::string::npos) << run.output;
    }
}

// In a window as headless, --frames N ends the run after N ticks, each of which draws a
// frame: N + 1 updates, the first in the start-up frame.
TEST(WindowHost, FramesGiveOneUpdateMoreThanTicks)
{
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "needs xvfb-run";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game =
        WriteGame(folder, "updates = 0\n"
                          "function init() end\n"
                          "function update() updates = updates + 1 end\n"
                          "function release() print('updates ' .. updates) end\n");
    for (long frames : {60, 120})
    {
        SCOPED_TRACE(frames);
        const PlayerRun run =
            RunCommand(folder, std::string(kPlayerEnvironment) +
                                   "timeout 60 xvfb-run -a '" MOX_PLAYER "' --frames " +
                                   std::to_string(frames) + " --documents '" + folder.File("docs") +
                                   "' '" + game + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NumberAfter(run.output, "updates "), frames + 1) << run.output;
    }
}

// The sanitizer player's own rules leave the desktop's libraries out of its leak check, so
// that a window run by hand, with the check on, is judged on the engine's memory: it ends
// as cleanly as a headless one. (In the plain build the player has no leak check.)
TEST(WindowHost, AWindowRunIsJudgedOnlyOnTheEnginesMemory)
{
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "needs xvfb-run";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game =
        WriteGame(folder, "function init() Mox:SetClearColor(0, 0.5, 0, 1) end\n"
                          "function update() end\n"
                          "function release() print('released') end\n");
    const PlayerRun run =
        RunCommand(folder, "env -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null "
                           "timeout 60 xvfb-run -a '" MOX_PLAYER "' --frames 20 --documents '" +
                               folder.File("docs") + "' '" + game + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("released"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
}

// The window's device reads nothing before its first reading, then stands upright in the
// landscape the game starts in, (1, 0, 0), where a headless run has no reading until an
// input line gives one. Held, the right arrow key turns it towards upside down and the left
// towards portrait, a quarter turn a second, without end; up leans it towards lying face
// up and down towards face down, each stopping 85 degrees from upright. The game holds
// each key itself (again every 15 frames until the reading moves: a press can be lost while
// a loaded machine hands the focus over) for a number of frames after the reading first
// moved, then prints the reading and lets go.
TEST(WindowHost, TheArrowKeysTurnAndLeanTheDeviceFromLandscape)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    struct Case
    {
        const char* steps; // Lua: {key, frames held after the reading moved, label}
        std::vector<std::pair<const char*, std::array<float, 3>>> readings;
    };
    const Case cases[] = {
        {"{{'Right', 30, 'right'}, {'Left', 60, 'left'}}",
         {{"update 1", {0, 0, 0}},
          {"update 4", {1, 0, 0}},
          {"right", {0.7071f, 0.7071f, 0}},
          {"left", {0.7071f, -0.7071f, 0}}}},
        {"{{'Up', 120, 'up'}, {'Down', 240, 'down'}}",
         {{"up", {0.0872f, 0, -0.9962f}}, {"down", {0.0872f, 0, 0.9962f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        const std::string game = WriteGame(
            folder,
            std::string("frames, step, sentAt, movedAt, before = 0, 1, nil, nil, nil\n"
                        "steps = ") +
                c.steps +
                "\n"
                "function Reading()\n"
                "    local v = Mox:GetAccelerometerVector()\n"
                "    return string.format('%.4f %.4f %.4f', v.x, v.y, v.z)\n"
                "end\n"
                "function Keys(keys) os.execute('" +
                kFindWindow +
                " windowfocus --sync ' .. keys) end\n"
                "function update()\n"
                "    frames = frames + 1\n"
                "    if frames <= 4 then print('update ' .. frames .. ': ' .. Reading()) end\n"
                "    local held = steps[step]\n"
                "    if frames < 5 or not held then return end\n"
                "    if movedAt then\n"
                "        if frames - movedAt == held[2] then\n"
                "            print(held[3] .. ': ' .. Reading())\n"
                "            Keys('keyup ' .. held[1])\n"
                "            step, sentAt, movedAt = step + 1, nil, nil\n"
                "        end\n"
                "    elseif sentAt and Reading() ~= before then\n"
                "        movedAt = frames\n"
                "    elseif not sentAt or frames - sentAt >= 15 then\n"
                "        before, sentAt = Reading(), frames\n"
                "        Keys('keydown ' .. held[1])\n"
                "    end\n"
                "end\n"
                "function init() end\n"
                "function release() end\n");
        const PlayerRun run = RunCommand(folder, std::string(kPlayerEnvironment) +
                                                     "timeout 60 xvfb-run -a '" MOX_PLAYER
                                                     "' --frames 700 --documents '" +
                                                     folder.File("docs") + "' '" + game + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        for (const auto& [label, expected] : c.readings)
        {
            SCOPED_TRACE(label);
            const size_t at = run.output.find(std::string(label) + ": ");
            ASSERT_NE(at, std::string::npos) << run.output;
            float reading[3] = {-9, -9, -9};
            ASSERT_EQ(std::sscanf(run.output.c_str() + at + std::strlen(label) + 2, "%f %f %f",
                                  &reading[0], &reading[1], &reading[2]),
                      3)
                << run.output;
            // The reading moves a tick or two after the key goes down, and is read each
            // second tick: a turn is off by up to three ticks of 1.5 degrees.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(reading[axis], expected[axis], 0.06f) << run.output;
        }
    }
}

// Keys 1 to 4 hold the device level in portrait, the landscape, upside down and the other
// landscape; held so, each orientation reads level, half turns among the turns and the
// filtered rotation gone round the long way from the other landscape to portrait. The game
// presses the keys itself, each in its turn, and prints the rotations a second later; the
// raw rotation tells the orientation shown.
TEST(WindowHost, KeysOneToFourHoldTheDeviceLevelInEachOrientation)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    // Each key is pressed, and pressed again every 15 frames until the device reads what
    // the key holds (a press can be lost while a loaded machine hands the focus over); the
    // rotations are printed 58 frames after the device first read it.
    const std::string game = WriteGame(
        folder,
        std::string(
            "frame, turn, pressedAt, heldSince = 0, 1, nil, nil\n"
            "keys = {'1', '3', '2', '4', '1'}\n"
            "raw = {-1.5708, 1.5708, 0, 3.1416, -1.5708}\n"
            "function init() Mox:SetAllowedAutoOrientations(15) end\n"
            "function update()\n"
            "    frame = frame + 1\n"
            "    local key = keys[turn]\n"
            "    if frame < 2 or not key then return end\n"
            "    if heldSince then\n"
            "        if frame - heldSince == 58 then\n"
            "            print(string.format('held: %.4f %.4f %.4f',\n"
            "                  Mox:GetDeviceRotation(), Mox:GetOrientedDeviceRotation(),\n"
            "                  Mox:GetOrientedFilteredDeviceRotation()))\n"
            "            turn, pressedAt, heldSince = turn + 1, nil, nil\n"
            "        end\n"
            "    elseif pressedAt and math.abs(Mox:GetDeviceRotation() - raw[turn]) < 1e-3 then\n"
            "        heldSince = frame\n"
            "    elseif not pressedAt or frame - pressedAt >= 15 then\n"
            "        pressedAt = frame\n"
            "        os.execute('") +
            kFindWindow +
            " windowfocus --sync key ' .. key)\n"
            "    end\n"
            "end\n"
            "function release() end\n");
    const PlayerRun run = RunCommand(folder, std::string(kPlayerEnvironment) +
                                                 "timeout 60 xvfb-run -a '" MOX_PLAYER
                                                 "' --frames 450 --documents '" +
                                                 folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const float raw[] = {-1.5708f, 1.5708f, 0, 3.1416f, -1.5708f};
    size_t turn = 0;
    for (size_t at = run.output.find("held: "); at != std::string::npos;
         at = run.output.find("held: ", at + 1), ++turn)
    {
        SCOPED_TRACE(testing::Message() << "turn " << turn + 1);
        ASSERT_LT(turn, std::size(raw)) << run.output;
        float rotation = 0;
        float oriented = 0;
        float orientedFiltered = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + at, "held: %f %f %f", &rotation, &oriented,
                              &orientedFiltered),
                  3)
            << run.output;
        EXPECT_NEAR(rotation, raw[turn], 1e-3f) << run.output;
        EXPECT_NEAR(oriented, 0, 1e-3f);
        EXPECT_NEAR(orientedFiltered, 0, 1e-3f);
    }
    EXPECT_EQ(turn, std::size(raw)) << run.output;
}

// With no display that answers, a window run says which display it could not open, names
// the way to play without one, and ends at once with status 1, before the game starts:
// SDL would otherwise play it on a driver that shows nothing until a signal.
TEST(WindowHost, NoDisplayToOpenIsSaidAndTheRunFails)
{
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGame(folder, "function init() print('the game started') end\n"
                                               "function update() end\n"
                                               "function release() end\n");
    // A display number far above any a test machine runs, with no socket behind it.
    const char* const display = ":7919";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X7919"));
    struct Case
    {
        std::string environment;
        const char* said;
    };
    const Case cases[] = {
        {std::string("env DISPLAY=") + display + " ",
         "window: cannot open the X display \":7919\" (DISPLAY)"},
        {"env -u DISPLAY ", "window: no display to open"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.environment);
        const PlayerRun run = RunCommand(folder, c.environment + kPlayerEnvironment +
                                                     "timeout 30 '" MOX_PLAYER "' --documents '" +
                                                     folder.File("docs") + "' '" + game + "'");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("run mox with --headless"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("the game started"), std::string::npos) << run.output;
    }
}

// A window destroyed by another X client, while the game plays or while it is paused
// under the dashboard or by losing the focus, ends the run as a close does: release runs
// and saves, status 0. The game destroys its own window through xdotool, so nothing here
// waits on a clock; a paused game only ends through the window's loss, so a stuck player
// is stopped by timeout. Whether the window goes before or after the pause is a race, run
// a few times over, stopping at the first failure.
TEST(WindowHost, AWindowDestroyedFromOutsideEndsTheRunAsACloseDoes)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string closeWindow = std::string(kFindWindow) + " windowclose";
    struct Case
    {
        const char* what;
        std::string atFrameThree;
        int runs;
    };
    const Case cases[] = {
        {"while playing", "os.execute('" + closeWindow + "')", 1},
        {"while paused",
         "Scorely:Init('k', 's', 'P') os.execute('" + closeWindow + " &') Scorely:ShowDashboard()",
         1},
        {"while paused by losing the focus",
         std::string("os.execute(\"") + kFindWindow + " windowfocus --sync; " + kFocusRoot + "; " +
             closeWindow + " &\")",
         5},
    };
    for (const Case& c : cases)
    {
        for (int runNumber = 1; runNumber <= c.runs && !HasFailure(); ++runNumber)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", run " << runNumber);
            const std::string game =
                WriteGame(folder, "frames = 0\n"
                                  "function init() end\n"
                                  "function update()\n"
                                  "    frames = frames + 1\n"
                                  "    if frames == 3 then " +
                                      c.atFrameThree +
                                      " end\n"
                                      "end\n"
                                      "function release()\n"
                                      "    Mox:SaveToFile('record', {frames})\n"
                                      "    print('released after ' .. frames)\n"
                                      "end\n");
            const std::string documents = folder.File("docs");
            std::filesystem::remove_all(documents);
            const PlayerRun run =
                RunCommand(folder, std::string(kPlayerEnvironment) +
                                       "timeout 60 xvfb-run -a '" MOX_PLAYER "' --documents '" +
                                       documents + "' '" + game + "'");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(NumberAfter(run.output, "released after "), 3) << run.output;
            EXPECT_TRUE(std::filesystem::exists(documents + "/record")) << run.output;
        }
    }
}

// An X server that goes away, in the game's start-up frame or while it plays, ends the run
// as a close does: release runs and saves what it keeps, status 0. The player plays on a
// server of its own, which the game kills, going on once the server is gone: the server
// holds the only writing end of a pipe, which ends with it. The value saved is read back
// by a headless run.
TEST(WindowHost, AnXServerThatGoesAwayEndsTheRunAsACloseDoes)
{
    if (!HasProgram("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string reader = folder.File("reader");
    std::filesystem::create_directories(reader);
    std::ofstream(reader + "/game.lua") << "function init()\n"
                                           "    local kept = Mox:LoadFromFile('record')\n"
                                           "    print('kept ' .. tostring(kept and kept.frames))\n"
                                           "end\n"
                                           "function update() end\n"
                                           "function release() end\n";
    struct Case
    {
        const char* what;
        const char* inInit;
        const char* inUpdate;
        long frames; // updates before release: the start-up frame has one
    };
    const Case cases[] = {
        {"in the start-up frame", "KillServer()", "", 1},
        {"while the game plays", "", "if frames == 3 then KillServer() end", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string documents = folder.File("docs");
        std::filesystem::remove_all(documents);
        const std::string game = WriteGame(
            folder,
            std::string("frames = 0\n"
                        "function KillServer()\n"
                        "    os.execute('exec 5< \"$XVFB_LIFE\"; kill -KILL $XVFB_PID; cat <&5')\n"
                        "end\n"
                        "function init() ") +
                c.inInit +
                " end\n"
                "function update()\n"
                "    frames = frames + 1\n    " +
                c.inUpdate +
                "\nend\n"
                "function release()\n"
                "    Mox:SaveToFile('record', {frames = frames})\n"
                "    print('released after ' .. frames)\n"
                "end\n");
        // The server says its display number on one pipe once it takes clients and holds
        // the other open for writing (read and write, so that opening it waits for nobody).
        // The player's status is the command's; the server is stopped afterwards in case
        // it lives.
        const std::string display = folder.File("display");
        const std::string life = folder.File("life");
        std::filesystem::remove(display);
        std::filesystem::remove(life);
        const std::string command =
            "mkfifo '" + display + "' '" + life + "' && { Xvfb -displayfd 3 -nolisten tcp 3>'" +
            display + "' 4<>'" + life + "' 2>/dev/null & XVFB_PID=$!; read number < '" + display +
            "'; DISPLAY=:$number XVFB_PID=$XVFB_PID XVFB_LIFE='" + life + "' " +
            kPlayerEnvironment + "timeout 60 '" MOX_PLAYER "' --documents '" + documents + "' '" +
            game + "'; status=$?; kill $XVFB_PID 2>/dev/null; wait; exit $status; }";
        const PlayerRun run = RunCommand(folder, command);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NumberAfter(run.output, "released after "), c.frames) << run.output;

        const PlayerRun kept = RunCommand(folder, "ALSOFT_DRIVERS=null '" MOX_PLAYER
                                                  "' --headless --frames 1 --documents '" +
                                                      documents + "' '" + reader + "'");
        EXPECT_EQ(kept.status, 0) << kept.output;
        EXPECT_EQ(NumberAfter(kept.output, "kept "), c.frames) << kept.output;
    }
}

// Runs `command` through the shell with SIGINT at its default, as a terminal starts its
// foreground job: a job started in the background of a non-interactive shell, as a test
// may be, ignores SIGINT, and the player would inherit that.
int RunWithDefaultInterrupt(const std::string& command)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, "/bin/sh", nullptr, &attributes, const_cast<char**>(arguments),
                    environ) == 0)
        waitpid(child, &status, 0);
    posix_spawnattr_destroy(&attributes);
    return status;
}

// SIGTERM, SIGINT as Ctrl-C in the terminal sends it, and SIGHUP as closing the terminal
// sends it, end a window run as Escape does: release runs and saves, status 0. The game
// signals its own player, so nothing waits on a clock; through popen, as os.execute
// ignores SIGINT in the player while its shell runs.
TEST(WindowHost, TerminateInterruptAndHangUpSignalsEndTheRunWithRelease)
{
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "needs xvfb-run";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    for (const char* signal : {"TERM", "INT", "HUP"})
    {
        SCOPED_TRACE(signal);
        const std::string game = folder.File("game");
        const std::string documents = folder.File("docs");
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(game);
        std::ofstream(game + "/game.lua") << "frames = 0\n"
                                             "function init() end\n"
                                             "function update()\n"
                                             "    frames = frames + 1\n"
                                             "    if frames == 3 then io.popen('kill -"
                                          << signal
                                          << " $PPID'):close() end\n"
                                             "end\n"
                                             "function release()\n"
                                             "    Mox:SaveToFile('record', {frames})\n"
                                             "    print('released')\n"
                                             "end\n";
        const std::string outputPath = folder.File("output.txt");
        const std::string command = "env -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null "
                                    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                                    "timeout 60 xvfb-run -a '" MOX_PLAYER "' --documents '" +
                                    documents + "' '" + game + "' > '" + outputPath + "' 2>&1";
        const int result = RunWithDefaultInterrupt(command);
        const std::string output = ReadWholeFile(outputPath);
        ASSERT_TRUE(WIFEXITED(result)) << output;
        EXPECT_EQ(WEXITSTATUS(result), 0) << output;
        EXPECT_NE(output.find("released"), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::exists(documents + "/record")) << output;
    }
}

// A shell command that runs `body` beside an X server of its own, with DISPLAY naming it and
// XVFB_PID its process, then ends the server, whether body left it stopped or not. The
// server says its display number on a pipe once it takes clients. The command's status is
// body's.
std::string BesideOwnXServer(const TempFolder& folder, const std::string& body)
{
    const std::string display = folder.File("display");
    std::filesystem::remove(display);
    return "mkfifo '" + display + "' && { Xvfb -displayfd 3 -nolisten tcp 3>'" + display +
           "' 2>/dev/null & XVFB_PID=$!; read number < '" + display +
           "'; export DISPLAY=:$number XVFB_PID; " + body +
           "; status=$?; kill -CONT $XVFB_PID; kill $XVFB_PID; wait $XVFB_PID; exit $status; }";
}

// An X server that takes connections and never answers (stopped here with SIGSTOP, as a
// suspended forwarding would be) holds nobody: a window run says within seconds that the
// display does not answer, naming it and the way to play without one, and fails before the
// game starts; SIGINT and SIGTERM end it at once while it waits, by the signal. The signal
// is sent once the player holds a connection to the server, by a shell the player's script
// starts beside it, which ends the player with SIGKILL should it outlive the signal.
TEST(WindowHost, AnXServerThatNeverAnswersIsSaidAndSignalsEndTheWait)
{
    if (!HasProgram("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGame(folder, "function init() print('the game started') end\n"
                                               "function update() end\n"
                                               "function release() end\n");
    const std::string watcher = folder.File("watcher.sh");
    std::ofstream(watcher)
        << "player=$1\n"
           "for try in $(seq 400); do\n"
           "    ls -l /proc/$player/fd 2>/dev/null | grep -q socket && break\n"
           "    sleep 0.05\n"
           "done\n"
           "[ -n \"$2\" ] && kill -$2 $player\n"
           "for try in $(seq 300); do kill -0 $player 2>/dev/null || exit 0; sleep 0.1; done\n"
           "kill -KILL $player\n";
    struct Case
    {
        const char* signal; // "" sends none
        int status;
        bool said;
    };
    const Case cases[] = {
        {"", 1, true}, {"INT", 128 + SIGINT, false}, {"TERM", 128 + SIGTERM, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signal);
        const std::string play = folder.File("play.sh");
        std::ofstream(play) << "sh '" << watcher << "' $$ " << c.signal << " &\n"
                            << "exec " << kPlayerEnvironment << "'" MOX_PLAYER "' --documents '"
                            << folder.File("docs") << "' '" << game << "'\n";
        const std::string outputPath = folder.File("output.txt");
        const int result = RunWithDefaultInterrupt(
            BesideOwnXServer(folder, "kill -STOP $XVFB_PID; sh '" + play + "'") + " > '" +
            outputPath + "' 2>&1");
        const std::string output = ReadWholeFile(outputPath);
        ASSERT_TRUE(WIFEXITED(result)) << output;
        EXPECT_EQ(WEXITSTATUS(result), c.status) << output;
        EXPECT_EQ(output.find("the game started"), std::string::npos) << output;
        const bool said = output.find("\" (DISPLAY) does not answer; to play without a window, "
                                      "run mox with --headless") != std::string::npos;
        EXPECT_EQ(said, c.said) << output;
    }
}

// An X server that stops answering while the game plays, the player waiting on it, keeps
// no signal from ending the game as Escape does: release runs and saves, status 0. The game
// stops its own server in its third frame and then signals its player.
TEST(WindowHost, SignalsEndTheGameWithReleaseWhileTheXServerDoesNotAnswer)
{
    if (!HasProgram("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    for (const char* signal : {"TERM", "INT", "HUP"})
    {
        SCOPED_TRACE(signal);
        const std::string documents = folder.File("docs");
        std::filesystem::remove_all(documents);
        const std::string game =
            WriteGame(folder, std::string("frames = 0\n"
                                          "function init() end\n"
                                          "function update()\n"
                                          "    frames = frames + 1\n"
                                          "    if frames == 3 then\n"
                                          "        io.popen('kill -STOP $XVFB_PID; kill -") +
                                  signal +
                                  " $PPID'):close()\n"
                                  "    end\n"
                                  "end\n"
                                  "function release()\n"
                                  "    Mox:SaveToFile('record', {frames})\n"
                                  "    print('released after ' .. frames)\n"
                                  "end\n");
        const std::string outputPath = folder.File("output.txt");
        const int result = RunWithDefaultInterrupt(
            BesideOwnXServer(folder, std::string(kPlayerEnvironment) +
                                         "timeout -k 5 60 '" MOX_PLAYER "' --documents '" +
                                         documents + "' '" + game + "'") +
            " > '" + outputPath + "' 2>&1");
        const std::string output = ReadWholeFile(outputPath);
        ASSERT_TRUE(WIFEXITED(result)) << output;
        EXPECT_EQ(WEXITSTATUS(result), 0) << output;
        EXPECT_EQ(NumberAfter(output, "released after "), 3) << output;
        EXPECT_TRUE(std::filesystem::exists(documents + "/record")) << output;
    }
}

} // namespace
} // namespace Mox
