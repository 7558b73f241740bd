#include "app/sdl/SdlHost.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// SIGTERM, and SIGINT as Ctrl-C in the terminal sends it, end a window run as Escape does:
// release runs and saves, status 0. The game signals its own player, so nothing waits on a
// clock; through popen, as os.execute ignores SIGINT in the player while its shell runs.
TEST(WindowHost, TerminateAndInterruptSignalsEndTheRunWithRelease)
{
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "needs xvfb-run";
    TempFolder folder("window");
    ASSERT_FALSE(folder.Path().empty());
    for (const char* signal : {"TERM", "INT"})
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

} // namespace
} // namespace Mox
