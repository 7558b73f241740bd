#include "app/sdl/SdlHost.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

bool HasProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The click that focuses the window reaches the game as its first touch.
TEST(WindowHost, TheFocusingClickIsNotDropped)
{
    SDL_ResetHints();
    SetWindowHints();
    const char* clickThrough = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    ASSERT_NE(clickThrough, nullptr);
    EXPECT_STREQ(clickThrough, "1");
}

// A window destroyed by another X client, while the game plays or while it is paused
// under the dashboard, ends the run as a close does: release runs and saves, status 0.
// The game destroys its own window through xdotool, so nothing here waits on a clock; the
// paused case only ends through the window's loss, so a stuck player is stopped by timeout.
TEST(WindowHost, AWindowDestroyedFromOutsideEndsTheRunAsACloseDoes)
{
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    const std::string closeWindow = "xdotool search --pid $PPID --name mox windowclose";
    struct Case
    {
        const char* what;
        std::string atFrameThree;
    };
    const Case cases[] = {
        {"while playing", "os.execute('" + closeWindow + "')"},
        {"while paused",
         "Scorely:Init('k', 's', 'P') os.execute('" + closeWindow + " &') Scorely:ShowDashboard()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string game = folder.File("game");
        const std::string documents = folder.File("docs");
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(game);
        std::ofstream(game + "/game.lua") << "frames = 0\n"
                                             "function init() end\n"
                                             "function update()\n"
                                             "    frames = frames + 1\n"
                                             "    if frames == 3 then "
                                          << c.atFrameThree
                                          << " end\n"
                                             "end\n"
                                             "function release()\n"
                                             "    Mox:SaveToFile('record', {frames})\n"
                                             "    print('released after ' .. frames)\n"
                                             "end\n";
        const std::string outputPath = folder.File("output.txt");
        // The window's system libraries (D-Bus, xcb) keep allocations until the process
        // ends, which LeakSanitizer would report as the player's.
        const std::string command = "env -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null "
                                    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                                    "timeout 60 xvfb-run -a '" MOX_PLAYER "' --documents '" +
                                    documents + "' '" + game + "' > '" + outputPath + "' 2>&1";
        const int result = std::system(command.c_str());
        const std::string output = ReadWholeFile(outputPath);
        ASSERT_TRUE(WIFEXITED(result)) << output;
        EXPECT_EQ(WEXITSTATUS(result), 0) << output;
        EXPECT_NE(output.find("released after 3"), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::exists(documents + "/record")) << output;
    }
}

} // namespace
} // namespace Mox
