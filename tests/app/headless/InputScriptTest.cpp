/*
 * Tests that ParseInputScript turns script text into events, each tagged with its kind and 1-based
 * source line, and reports each bad line as a diagnostic while still parsing the lines after it.
 * LoadInputScript does the same for a file: it writes each diagnostic to standard error as
 * "path:line: message" and returns false only when the file cannot be read.
 */
#include "app/headless/InputScript.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace Mox {
namespace {

using Kind = InputEvent::Kind;

TEST(InputScript, ReadsEveryCommand)
{
    // The text covers a comment line, a blank line, leading spaces, a trailing comment, a CRLF
    // ending, a tab between words and a last line with no newline, none of which may cause a
    // diagnostic.
    const std::string text = "# a whole run\n"
                             "frames 10\n"
                             "\n"
                             "touch down 100 200\n"
                             "  touch move 101.5 -2 3 4   # two fingers\n"
                             "touch up 3 4\n"
                             "touch up\n"
                             "accel 0 -1 0.25\n"
                             "resign\r\n"
                             "activate\n"
                             "dashboard open\n"
                             "dashboard\tclose\n"
                             "screenshot out/shot.png\n"
                             "frames 0\n"
                             "quit";
    std::vector<InputDiagnostic> diagnostics;
    const std::vector<InputEvent> events = ParseInputScript(text, diagnostics);
    EXPECT_TRUE(diagnostics.empty());

    struct Expected
    {
        Kind kind;
        unsigned line;
    };
    const Expected expected[] = {
        {Kind::Frames, 2},          {Kind::TouchDown, 4},   {Kind::TouchMove, 5},
        {Kind::TouchUp, 6},         {Kind::TouchUp, 7},     {Kind::Accelerometer, 8},
        {Kind::Resign, 9},          {Kind::Activate, 10},   {Kind::DashboardOpen, 11},
        {Kind::DashboardClose, 12}, {Kind::Screenshot, 13}, {Kind::Frames, 14},
        {Kind::Quit, 15},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t index = 0; index < events.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(events[index].kind, expected[index].kind);
        EXPECT_EQ(events[index].line, expected[index].line);
    }
    EXPECT_EQ(events[0].frames, 10u);
    EXPECT_EQ(events[1].points, (std::vector<float>{100, 200}));
    EXPECT_EQ(events[2].points, (std::vector<float>{101.5f, -2, 3, 4}));
    EXPECT_EQ(events[3].points, (std::vector<float>{3, 4}));
    // "touch up" alone is accepted with no points, whereas touch down and touch move need at least
    // one pair.
    EXPECT_TRUE(events[4].points.empty());
    EXPECT_EQ(events[5].accel[0], 0.0);
    EXPECT_EQ(events[5].accel[1], -1.0);
    EXPECT_EQ(events[5].accel[2], 0.25);
    EXPECT_EQ(events[10].path, "out/shot.png");
    EXPECT_EQ(events[11].frames, 0u);
}

TEST(InputScript, ReportsBadLinesAndKeepsTheRest)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
    // Commands are case-sensitive; frames must be a whole number that fits in 32 unsigned bits, so
    // 4294967296 (2^32) fails. Coordinates must be finite decimal floats, so nan, hex and 1e39
    // (past float range) fail. Accel takes exactly three finite numbers, so inf and 1e999 fail
    // too.
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"Frames 3", "unknown command \"Frames\""},
        {"frames", "frames takes one whole number of frames"},
        {"frames -1", "frames takes one whole number of frames"},
        {"frames 1.5", "frames takes one whole number of frames"},
        {"frames 4294967296", "frames takes one whole number of frames"},
        {"frames 2 3", "frames takes one whole number of frames"},
        {"touch", "touch takes down, move or up and the points"},
        {"touch press 1 2", "touch takes down, move or up, not \"press\""},
        {"touch down", "touch down needs at least one point"},
        {"touch move", "touch move needs at least one point"},
        {"touch down 1 2 3", "touch points come in x y pairs"},
        {"touch up 1", "touch points come in x y pairs"},
        {"touch down 1 y", "\"y\" is not a coordinate"},
        {"touch down 1 nan", "\"nan\" is not a coordinate"},
        {"touch down 1 1e39", "\"1e39\" is not a coordinate"},
        {"touch down 0x10 2", "\"0x10\" is not a coordinate"},
        {"accel 0 -1", "accel takes three numbers: x y z"},
        {"accel 0 -1 0 0", "accel takes three numbers: x y z"},
        {"accel 0 inf 0", "accel takes three numbers: x y z"},
        {"accel 1e999 0 0", "accel takes three numbers: x y z"},
        {"resign now", "unexpected \"now\" after resign"},
        {"quit 1", "unexpected \"1\" after quit"},
        {"dashboard", "dashboard takes open or close"},
        {"dashboard shut", "dashboard takes open or close"},
        {"dashboard open wide", "unexpected \"wide\" after dashboard"},
        {"screenshot", "screenshot takes one path without spaces"},
        {"screenshot a b.png", "screenshot takes one path without spaces"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::vector<InputDiagnostic> diagnostics;
        const std::vector<InputEvent> events =
            ParseInputScript(std::string("frames 1\n") + c.line + "\nquit\n", diagnostics);
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].line, 2u);
        EXPECT_EQ(diagnostics[0].message, c.message);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind, Kind::Frames);
        EXPECT_EQ(events[1].kind, Kind::Quit);
        EXPECT_EQ(events[1].line, 3u);
    }
}

TEST(InputScript, OddBytesAreBadLinesNotCrashes)
{
    const std::string text = std::string("frames 2\0\n", 10) + "\xff\xfe\n" +
                             std::string(100000, '9') + "\n" + "touch down " +
                             std::string(5000, '1') + " 2\n";
    std::vector<InputDiagnostic> diagnostics;
    const std::vector<InputEvent> events = ParseInputScript(text, diagnostics);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(diagnostics.size(), 4u);
    for (unsigned index = 0; index < 4; ++index)
        EXPECT_EQ(diagnostics[index].line, index + 1);
}

TEST(InputScript, LoadsAFileAndNamesItInDiagnostics)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("run.txt");
    // Binary mode writes the newlines byte for byte, so the line numbers in the diagnostics match
    // the text as written.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("frames 3\nwobble\nquit\n", file);
    std::fclose(file);

    std::vector<InputEvent> events;
    testing::internal::CaptureStderr();
    // A bad line does not fail the load: the call returns true, keeps the two good events and only
    // prints the diagnostic.
    EXPECT_TRUE(LoadInputScript(path, events));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ":2: unknown command \"wobble\"\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frames, 3u);

    testing::internal::CaptureStderr();
    // A missing file and a folder both fail to load. Both calls share one capture, and the check
    // only looks for the missing file's name in what was printed.
    EXPECT_FALSE(LoadInputScript(folder.File("missing.txt"), events));
    EXPECT_FALSE(LoadInputScript(folder.Path(), events)) << "a folder is not a file";
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("missing.txt"), std::string::npos) << errors;
}

} // namespace
} // namespace Mox
