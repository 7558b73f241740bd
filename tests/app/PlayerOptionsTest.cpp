/*
 * Tests how the player reads its command line, what its help text promises, and where documents go
 * when no folder is named. Each case goes through Parse, which calls ParsePlayerOptions with the
 * word list as argv and reports Run, Help or Error, leaving a message in `error` on refusal. The
 * help test also feeds each input-file command, as the help writes it, to ParseInputScript, so the
 * usage text and the input file's reader must agree. DefaultDocumentsFolder is checked with the
 * environment values passed in directly rather than read from the process.
 */
#include "app/PlayerOptions.h"
#include "app/headless/InputScript.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace Mox {
namespace {

// Takes the words by value so the program name can be put in front as argv[0]; the parser is
// expected to skip it as a real argv would.
PlayerCommand Parse(std::vector<const char*> words, PlayerOptions& options, std::string& error)
{
    words.insert(words.begin(), "mox");
    return ParsePlayerOptions(int(words.size()), words.data(), options, error);
}

TEST(PlayerOptions, ReadsEveryOption)
{
    PlayerOptions options;
    std::string error;
    // Mixes both value forms: "--input=in.txt" joins option and value with '=', while the others
    // take the next word.
    ASSERT_EQ(Parse({"--headless", "--frames", "300", "--input=in.txt", "--screenshot", "s.png",
                     "--size", "640x960", "--device-model", "iPod2,1", "--tablet", "--documents",
                     "docs", "--scramble-seed", "0x10", "--social-approved", "no", "games/demo"},
                    options, error),
              PlayerCommand::Run)
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 300u);
    EXPECT_EQ(options.inputPath, "in.txt");
    EXPECT_EQ(options.screenshotPath, "s.png");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 960);
    EXPECT_EQ(options.deviceModel, "iPod2,1");
    EXPECT_TRUE(options.tablet);
    EXPECT_EQ(options.documentsPath, "docs");
    // The seed is written in hex, "0x10", and must come back as 16, so the parser accepts a base
    // prefix.
    EXPECT_EQ(options.scrambleSeed, 16u);
    EXPECT_FALSE(options.socialApproved);
    EXPECT_EQ(options.gameFolder, "games/demo");
}

TEST(PlayerOptions, DefaultsToAnApprovedPortraitPhone)
{
    PlayerOptions options;
    std::string error;
    // Only a game folder is given: no frame limit (0), a 320 x 480 screen, social approved, and
    // seed 0.
    ASSERT_EQ(Parse({"game"}, options, error), PlayerCommand::Run);
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames);
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 480);
    EXPECT_TRUE(options.socialApproved);
    EXPECT_FALSE(options.scrambleSeed);
}

TEST(PlayerOptions, RefusesWhatItCannotRead)
{
    // Cases in order: no folder, an option but no folder, two folders, a negative count, a count
    // one past 32 bits, a missing number, a size without 'x', a zero side, a side too large, a
    // seed past 32 bits, neither yes nor no, an empty '=' value, a value on a flag, an unknown
    // option, and a trailing option with no value.
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"--headless"},
        {"a", "b"},
        {"--frames", "-1", "game"},
        {"--frames", "4294967296", "game"},
        {"--frames", "game"},
        {"--size", "320", "game"},
        {"--size", "0x480", "game"},
        {"--size", "320x99999", "game"},
        {"--scramble-seed", "0x1ffffffff", "game"},
        {"--social-approved", "maybe", "game"},
        {"--input=", "game"},
        {"--tablet=yes", "game"},
        {"--fullscreen", "game"},
        {"game", "--documents"},
    };
    for (const auto& words : cases)
    {
        std::string line;
        for (const char* word : words)
            line += std::string(word) + " ";
        SCOPED_TRACE(line);
        PlayerOptions options;
        std::string error;
        EXPECT_EQ(Parse(words, options, error), PlayerCommand::Error);
        // A refusal must always explain itself; an empty message fails the case.
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlayerOptions, HelpListsEveryOption)
{
    PlayerOptions options;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, options, error), PlayerCommand::Help);
    const std::string usage = PlayerUsage("mox");
    for (const char* option :
         {"--headless", "--frames", "--input", "--screenshot", "--size", "--device-model",
          "--tablet", "--documents", "--scramble-seed", "--social-approved", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;

    // How a run ends and how often update runs, which authors misread without it.
    for (const char* statement :
         {"N ticks give N + 1 updates", "The run ends where\nthe file ends",
          "Escape, closing the\nwindow, SIGTERM, SIGHUP (the terminal closing) and Ctrl-C end the "
          "game: release runs and\nmox exits with status 0",
          "A headless run stops at a signal without release.",
          "hold the device at this reading, in g, until the next accel\n"
          "                           line: a reading now and one each 1/30 s",
          "when none answers, mox says\nwhich it could not open and exits with status 1",
          "(only after Scorely:Init), and its lines are printed",
          "a relative PATH counts\n                           from the current directory"})
        EXPECT_NE(usage.find(statement), std::string::npos) << statement;

    // The input file's grammar: each command as the help writes it, and a line of it that
    // the input file's reader takes.
    const std::pair<const char*, const char*> commands[] = {
        {"frames N", "frames 2"},
        {"touch down X Y [X Y ...]", "touch down 1 2 3 4"},
        {"touch move X Y [X Y ...]", "touch move 1 2"},
        {"touch up [X Y ...]", "touch up"},
        {"accel X Y Z", "accel 1 0 0"},
        {"resign", "resign"},
        {"activate", "activate"},
        {"dashboard open", "dashboard open"},
        {"dashboard close", "dashboard close"},
        {"screenshot PATH", "screenshot shot.png"},
        {"quit", "quit"},
    };
    for (const auto& [form, line] : commands)
    {
        SCOPED_TRACE(line);
        // Each command form must open a help line: a newline, two spaces, the form, then a space
        // before its description.
        EXPECT_NE(usage.find("\n  " + std::string(form) + " "), std::string::npos);
        std::vector<InputDiagnostic> diagnostics;
        // The sample line must parse to exactly one command with no diagnostics.
        EXPECT_EQ(ParseInputScript(line, diagnostics).size(), 1u);
        EXPECT_TRUE(diagnostics.empty());
    }
}

TEST(PlayerOptions, DocumentsDefaultToTheUsersDataFolder)
{
    struct Case
    {
        const char* game;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME gets "mox/<game folder's last name>/" appended; otherwise HOME
    // gets ".local/share/mox/...". A trailing slash on the game path is dropped before the name is
    // taken, and with neither variable the answer is empty.
    const Case cases[] = {
        {"/games/demo", "/data", "/home/p", "/data/mox/demo/"},
        {"/games/demo/", nullptr, "/home/p", "/home/p/.local/share/mox/demo/"},
        // A relative XDG_DATA_HOME is not valid and gives way to the home folder.
        {"demo", "relative", "/home/p", "/home/p/.local/share/mox/demo/"},
        {"demo", "", "/home/p", "/home/p/.local/share/mox/demo/"},
        {"demo", nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(DefaultDocumentsFolder(c.game, c.xdgDataHome, c.home), c.expected);
    }
}

} // namespace
} // namespace Mox
