// Runs every example of the game authors' guide (docs/*.md) that states a result and holds
// it to what the guide says it prints, so an example and its stated result cannot drift
// apart. The convention is in GuideExamples.h: a "lua example" block, then an "output"
// block of the lines it prints, with an optional "input" block between.
//
// Each example is played by the real player, headless, in a game folder of its own: the
// starter level (games/starter/starter.txt), or with game=NAME the level of games/NAME/,
// with the font and button images of guide-game.txt and its main script made from the
// example (GuideExamples::MainScript).
// The run is `mox --headless --frames N` (0 unless the example sets frames=N), or with
// --input when the example has an input block; its standard output and error together must
// be the output block, line for line; with runs=N, the example is played N times with one
// documents folder and the output block holds the lines of every run. The run's folder reads as
// /tmp in what is printed, the game folder being /tmp/starter as in the guide's commands; it is
// also the player's current folder, where relative paths of an input file land.
#include "docs/GuideExamples.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DDescription.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace Mox::GuideExamples {

// Names an example in the test's messages by where it stands.
void PrintTo(const Example& example, std::ostream* out)
{
    *out << "docs/" << example.file << ":" << example.line;
}

} // namespace Mox::GuideExamples

namespace Mox {
namespace {

using GuideExamples::Example;
using TestSupport::ReadWholeFile;

std::vector<std::string> GuidePages()
{
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(GUIDE_FOLDER))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path().filename().string());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Every example of every page, and the problems of the pages' blocks.
struct Guide
{
    std::vector<Example> examples;
    std::vector<std::string> problems;
};

const Guide& ReadGuide()
{
    static const Guide guide = [] {
        Guide read;
        for (const std::string& page : GuidePages())
        {
            const std::string text = ReadWholeFile(std::string(GUIDE_FOLDER) + "/" + page);
            for (Example& example : GuideExamples::ReadExamples(page, text, read.problems))
                read.examples.push_back(std::move(example));
        }
        return read;
    }();
    return guide;
}

// The game folder an example plays in, without its main script.
void WriteGameFolder(const std::string& folder, const std::string& game)
{
    Y3DFolderSpec plan;
    std::string error;
    const std::string level = std::string(GAMES_FOLDER) + "/" + game + "/" + game + ".txt";
    for (const std::string& path : {level, std::string(GUIDE_GAME)})
    {
        ASSERT_TRUE(Y3DParseDescription(
            ReadWholeFile(path), std::filesystem::path(path).parent_path().string(), plan, error))
            << error;
    }
    ASSERT_TRUE(plan.writeIndex);
    ASSERT_TRUE(Y3DWriter().WriteFolder(plan, folder, error)) << error;
    ASSERT_TRUE(MoxTest::WriteSolidPng(folder + "/up.png", 96, 40, 0x3060C0FFu));
    ASSERT_TRUE(MoxTest::WriteSolidPng(folder + "/down.png", 96, 40, 0x203080FFu));
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// What the player printed, standard output and error together, with the run's folder read
// as /tmp.
std::string Play(const TempFolder& run, const Example& example)
{
    const std::string game = run.File("starter");
    std::string options = "--headless --documents " + Quoted(run.File("documents"));
    if (!example.input.empty())
    {
        std::ofstream(run.File("input")) << example.input;
        options += " --input " + Quoted(run.File("input"));
    }
    if (example.hasFrames || example.input.empty())
        options += " --frames " + std::to_string(example.frames);
    if (!example.screenshot.empty())
        options += " --screenshot " + Quoted(run.File(example.screenshot));
    const std::string printed = run.File("printed");
    // Run from the run's folder, so that a relative path of an example lands there.
    const std::string command = "cd " + Quoted(run.Path()) + " && ALSOFT_DRIVERS=null " +
                                Quoted(MOX_PLAYER) + " " + options + " " + Quoted(game) + " > " +
                                Quoted(printed) + " 2>&1";
    const int status = std::system(command.c_str());
    std::string output = ReadWholeFile(printed);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output += "[mox ended with status " + std::to_string(status) + "]\n";
    for (size_t at = output.find(run.Path()); at != std::string::npos;
         at = output.find(run.Path(), at))
        output.replace(at, run.Path().size(), "/tmp");
    return output;
}

class GuideExample : public testing::TestWithParam<Example>
{};

TEST_P(GuideExample, PrintsWhatTheGuideSays)
{
    const Example& example = GetParam();
    TempFolder run("guide");
    ASSERT_FALSE(run.Path().empty());
    const std::string game = run.File("starter");
    WriteGameFolder(game, example.game);
    if (HasFatalFailure())
        return;
    std::ofstream(game + "/game.lua") << GuideExamples::MainScript(example.lua);
    std::string output;
    for (unsigned played = 0; played < example.runs; ++played)
        output += Play(run, example);
    EXPECT_EQ(GuideExamples::OutputDifference(example.output, output), "")
        << "the example at docs/" << example.file << ":" << example.line
        << " prints otherwise than its output block says; it printed:\n"
        << output;
}

std::string ExampleName(const testing::TestParamInfo<Example>& info)
{
    std::string name = info.param.file.substr(0, info.param.file.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_line_" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(Docs, GuideExample, testing::ValuesIn(ReadGuide().examples), ExampleName);

TEST(GuideExamples, EveryBlockOfTheConventionIsInPlace)
{
    const Guide& guide = ReadGuide();
    EXPECT_TRUE(guide.problems.empty()) << testing::PrintToString(guide.problems);
    // A guide read from the wrong place would pass the examples' tests by having none.
    EXPECT_FALSE(guide.examples.empty());
}

// The reader itself: what belongs to an example, and what is misplaced.
TEST(GuideExamples, ReadsExamplesWithTheirInputAndOutput)
{
    const std::string page = "text\n"
                             "```lua example frames=3 runs=2 game=gate\n"
                             "print(1)\n"
                             "```\n"
                             "```sh\n"
                             "mox --headless game\n"
                             "```\n"
                             "```input\n"
                             "frames 2\n"
                             "```\n"
                             "```output\n"
                             "1\n"
                             "```\n"
                             "```output\n"
                             "2\n"
                             "```\n"
                             "```lua example colour=red\n"
                             "print(3)\n"
                             "```\n";
    std::vector<std::string> problems;
    const std::vector<Example> examples = GuideExamples::ReadExamples("page.md", page, problems);
    ASSERT_EQ(examples.size(), 2u);
    EXPECT_EQ(examples[0].line, 2);
    EXPECT_EQ(examples[0].lua, "print(1)\n");
    EXPECT_EQ(examples[0].input, "frames 2\n");
    EXPECT_EQ(examples[0].output, "1\n");
    EXPECT_TRUE(examples[0].hasFrames);
    EXPECT_EQ(examples[0].frames, 3u);
    EXPECT_EQ(examples[0].runs, 2u);
    EXPECT_EQ(examples[1].runs, 1u);
    EXPECT_EQ(examples[0].game, "gate");
    EXPECT_EQ(examples[1].game, "starter");
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "page.md:14: an output block without an example above it",
                            "page.md:17: unknown example setting \"colour=red\"",
                            "page.md:17: an example without an output block",
                        }));
}

// The comparison that holds each example to its output block: every line counts, the last
// as much as the first.
TEST(GuideExamples, ComparesEveryLineOfTheOutput)
{
    struct Case
    {
        const char* expected;
        const char* printed;
        const char* difference;
    };
    const Case cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n", ""},
        {"", "", ""},
        {"a\nb\nc\n", "x\nb\nc\n", "line 1: the guide says \"a\" but the run printed \"x\""},
        {"a\nb\nc\n", "a\nb\nx\n", "line 3: the guide says \"c\" but the run printed \"x\""},
        {"a\nb\n", "a\nb\nc\n", "line 3: the guide says (nothing) but the run printed \"c\""},
        {"a\nb\nc\n", "a\nb\n", "line 3: the guide says \"c\" but the run printed (nothing)"},
        {"a\nb\n", "a\nb",
         "line 2: the guide says \"b\" but the run printed \"b\" without its newline"},
        {"a\n", "", "line 1: the guide says \"a\" but the run printed (nothing)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.expected)) << " vs "
                                        << testing::PrintToString(std::string(c.printed)));
        EXPECT_EQ(GuideExamples::OutputDifference(c.expected, c.printed), c.difference);
    }
}

TEST(GuideExamples, WrapsStatementsInInitAndCompletesAGame)
{
    EXPECT_EQ(GuideExamples::MainScript("print(1)\n"), "function init()\n"
                                                       "print(1)\n"
                                                       "end\n"
                                                       "function update() end\n"
                                                       "function release() end\n");
    EXPECT_EQ(GuideExamples::MainScript("function update() end\nfunction release() end\n"),
              "function update() end\nfunction release() end\nfunction init() end\n");
}

} // namespace
} // namespace Mox
