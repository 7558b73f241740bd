#include "support/QuadLevel.h"
#include "support/ReadWholeFile.h"
#include "support/Rgba.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

using TestSupport::Rgba;
using TestSupport::RgbaAt;

// What a run of the player left behind.
struct PlayerRun
{
    int status = -1;
    std::string output; // standard output and standard error together
};

// `environment` comes before the player on the shell's command line.
PlayerRun RunPlayer(const TempFolder& folder, const std::string& arguments,
                    const std::string& environment = "ALSOFT_DRIVERS=null")
{
    const std::string outputPath = folder.File("output.txt");
    const std::string command =
        environment + " '" MOX_PLAYER "' " + arguments + " > '" + outputPath + "' 2>&1";
    PlayerRun run;
    const int result = std::system(command.c_str());
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = ReadWholeFile(outputPath);
    return run;
}

// The game: a camera looking down -z at a green quad 2 units ahead on a blue clear colour.
// Its script counts the frames it was updated in and prints the count when released.
void WriteGame(const std::string& folder)
{
    std::string error;
    Y3DFolderSpec folderPlan;
    folderPlan.files.emplace_back();
    ASSERT_TRUE(TestSupport::MakeQuadLevel("green", 0x00FF00FFu, folderPlan.files.back(), error))
        << error;
    ASSERT_TRUE(Y3DWriter().WriteFolder(folderPlan, folder, error)) << error;
    std::ofstream(folder + "/game.lua") << R"(
frames = 0
function init()
    Mox:LoadScene("level")
    Mox:SetClearColor(0, 0, 1, 1)
end
function update() frames = frames + 1 end
function release() print("released after " .. frames .. " frames") end
)";
}

// The game of WriteGame in the folder's "game", with `script` as its game.lua; answers its path.
std::string WriteGameWithScript(const TempFolder& folder, const char* script)
{
    const std::string game = folder.File("game");
    WriteGame(game);
    std::ofstream(game + "/game.lua") << script;
    return game;
}

TEST(MoxPlayer, PlaysTheInputFileHeadlessAndShowsTheScene)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = folder.File("game");
    WriteGame(game);
    const std::string shot = folder.File("shot.png");
    std::ofstream(folder.File("input.txt")) << "frames 5\n"
                                               "touch down 100 30\n"
                                               "touch up\n"
                                               "accel 0.9 0.2 -0.1\n"
                                               "frames 5\n"
                                               "resign\n"
                                               "frames 10  # paused: nothing is drawn\n"
                                               "activate\n"
                                               "frames 2\n"
                                               "screenshot "
                                            << shot
                                            << "\n"
                                               "quit\n"
                                               "frames 100\n";
    const PlayerRun run =
        RunPlayer(folder, "--headless --input '" + folder.File("input.txt") + "' --documents '" +
                              folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // The start-up frame and the twelve frames of the timer while it ran, then release.
    EXPECT_NE(run.output.find("released after 13 frames"), std::string::npos) << run.output;

    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(shot, rgba, width, height));
    // The landscape the engine starts in, upright.
    EXPECT_EQ(width, 480u);
    EXPECT_EQ(height, 320u);
    EXPECT_EQ(RgbaAt(rgba, width, width / 2, height / 2), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(RgbaAt(rgba, width, 2, 2), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(RgbaAt(rgba, width, width - 3, height - 3), (Rgba{0, 0, 255, 255}));
}

// The dashboard and the focus each pause the game on their own: the focus coming back under
// the open dashboard, or the dashboard closing while the focus is away, runs no frame; the
// game goes on once both have ended.
TEST(MoxPlayer, TheDashboardAndTheFocusEachHoldTheGame)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
frames = 0
function init() Mox:LoadScene("level") end
function update()
    frames = frames + 1
    if Scorely and not started then started = true Scorely:Init("key", "secret", "P") end
end
function release() print("released after " .. frames .. " frames") end
)");
    struct Case
    {
        const char* what;
        const char* input;
        int frames; // updates, with the start-up frame's
    };
    const Case cases[] = {
        {"the focus away and back under the dashboard",
         "frames 2\ndashboard open\nresign\nactivate\nframes 30\n", 3},
        {"then the dashboard closed",
         "frames 2\ndashboard open\nresign\nactivate\nframes 30\ndashboard close\nframes 5\n", 8},
        {"the dashboard opened and closed with the focus away",
         "frames 2\nresign\ndashboard open\ndashboard close\nframes 30\n", 3},
        {"then the focus back",
         "frames 2\nresign\ndashboard open\ndashboard close\nframes 30\nactivate\nframes 5\n", 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(folder.File("input.txt"), std::ios::trunc) << c.input;
        const PlayerRun run =
            RunPlayer(folder, "--headless --input '" + folder.File("input.txt") +
                                  "' --documents '" + folder.File("docs") + "' '" + game + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("released after " + std::to_string(c.frames) + " frames"),
                  std::string::npos)
            << run.output;
    }
}

// A game's GUI made as games make it, of 8 x 8 images: a white backdrop over the whole
// screen, a red loading bar, and a half-transparent black dim over everything. Each image
// shows its own colour to its edges, and the picture is opaque as the screen is.
TEST(MoxPlayer, AScreenshotOfStretchedSmallImagesShowsTheirColoursOpaque)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = folder.File("game");
    ASSERT_TRUE(std::filesystem::create_directory(game));
    const std::pair<const char*, uint32_t> images[] = {
        {"white.png", 0xFFFFFFFFu},
        {"red.png", 0xFF0000FFu},
        {"dim.png", 0x00000080u},
        {"blue.png", 0x0000FFFFu},
    };
    for (const auto& [name, rgba] : images)
        ASSERT_TRUE(MoxTest::WriteSolidPng(game + "/" + name, 8, 8, rgba));
    std::ofstream(game + "/game.lua") << R"(
local function stretched(view, name, left, top, width, height)
    local image = Mox:CreateGuiImage(name)
    view:AddItem(image)
    image:SetLeft(left)
    image:SetTop(top)
    image:SetWidth(width)
    image:SetHeight(height)
end
function init()
    for _, name in ipairs({"white.png", "red.png", "dim.png", "blue.png"}) do
        Mox:AddImageResource(name)
    end
    local view = Mox:AddGuiView()
    stretched(view, "white.png", 0, 0, 480, 320)
    stretched(view, "red.png", 40, 150, 400, 20)
    stretched(view, "dim.png", 0, 0, 480, 320)
end
function update() end
function release() end
)";
    const std::string shot = folder.File("shot.png");
    const PlayerRun run =
        RunPlayer(folder, "--headless --frames 3 --screenshot '" + shot + "' --documents '" +
                              folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(shot, rgba, width, height));
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    // Half of white and half of red, from the middle of each.
    const Rgba grey = RgbaAt(rgba, width, 240, 60);
    const Rgba darkRed = RgbaAt(rgba, width, 240, 160);
    TestSupport::ExpectRgbaNear(grey, {127, 127, 127, 255}, 2);
    TestSupport::ExpectRgbaNear(darkRed, {127, 0, 0, 255}, 2);
    size_t wrong = 0;
    std::string first;
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            const bool inBar = x >= 40 && x < 440 && y >= 150 && y < 170;
            const Rgba pixel = RgbaAt(rgba, width, x, y);
            if (pixel == (inBar ? darkRed : grey))
                continue;
            if (wrong++ == 0)
                first = testing::PrintToString(pixel) + " at " + std::to_string(x) + ", " +
                        std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0u) << "the first: " << first;
}

TEST(MoxPlayer, RunsTheGivenFramesWithoutAnInputFile)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = folder.File("game");
    WriteGame(game);
    const PlayerRun run = RunPlayer(folder, "--headless --frames 7 --size 64x96 --screenshot '" +
                                                folder.File("s.png") + "' --documents '" +
                                                folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("released after 8 frames"), std::string::npos) << run.output;
    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(folder.File("s.png"), rgba, width, height));
    EXPECT_EQ(width, 96u);
    EXPECT_EQ(height, 64u);
}

// Mox:Print reaches the player's standard output frame by frame, and a game that
// prints every frame does not slow down or grow for it.
TEST(MoxPlayer, WritesWhatTheScriptPrintsAsItRuns)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
frames = 0
function init() Mox:Print("started") end
function update() frames = frames + 1; Mox:Print("frame " .. frames) end
function release() Mox:Print("released") end
)");
    const PlayerRun run = RunPlayer(folder, "--headless --frames 3 --documents '" +
                                                folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t started = run.output.find("started\nframe 1\n");
    EXPECT_NE(started, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frame 4\nreleased\n", started), std::string::npos) << run.output;
}

// A run that is killed keeps the lines it wrote before in a pipe: the script's own
// prints and the engine's messages alike.
TEST(MoxPlayer, LinesReachAPipeAsTheyAreWritten)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
frames = 0
print("started")
function init() end
function update()
    frames = frames + 1
    print("frame " .. frames)
    if frames == 3 then
        Mox:LoadFromFile("missing")
        os.execute("kill -KILL $PPID")
    end
end
)");
    const std::string command = "ALSOFT_DRIVERS=null '" MOX_PLAYER "' --headless --frames 100 "
                                "--documents '" +
                                folder.File("docs") + "' '" + game + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    EXPECT_EQ(output.find("frame 4"), std::string::npos) << output;
    EXPECT_NE(output.find("started\nframe 1\nframe 2\nframe 3\n"
                          "ERROR: Mox:LoadFromFile(missing) - could not open file!\n"),
              std::string::npos)
        << output;
}

// A save that passes the file-size limit fails as one onto a full disk does: the game goes
// on, the old file stays and no temporary file is left beside it.
TEST(MoxPlayer, ASavePastTheFileSizeLimitFailsAndTheGameGoesOn)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
function init()
    Mox:SaveToFile("record", { best = 1 })
    local big = {}
    for i = 1, 20000 do big[i] = "a line of text that takes room " .. i end
    print("saved big: " .. tostring(Mox:SaveToFile("record", big)))
    print("best kept: " .. tostring(Mox:LoadFromFile("record").best))
end
function update() end
function release() print("released") end
)");
    const std::string documents = folder.File("docs");
    // 64 blocks: far more than the output and the small record, far less than the big one.
    const PlayerRun run =
        RunPlayer(folder, "--headless --frames 2 --documents '" + documents + "' '" + game + "'",
                  "ulimit -f 64; ALSOFT_DRIVERS=null");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ERROR: Mox:SaveToFile(record) - could not save file!\n"
                              "saved big: false\nbest kept: 1\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("released\n"), std::string::npos) << run.output;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"record"});
}

// The peak resident set of one headless run of `frames` frames, in KiB; -1 when the run
// fails. Spawned directly, without a shell, so the peak is the player's own.
long PeakMemoryOfRun(const TempFolder& folder, const std::string& game, int frames)
{
    const std::string framesText = std::to_string(frames);
    const std::string documents = folder.File("docs");
    const char* arguments[] = {MOX_PLAYER,    "--headless",      "--frames",   framesText.c_str(),
                               "--documents", documents.c_str(), game.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Under AddressSanitizer freed memory waits in a quarantine of up to 256 MiB before it
    // is reused, which would look like growth here; the player runs without it.
    std::vector<std::string> environment;
    std::string sanitizerOptions = "ASAN_OPTIONS=quarantine_size_mb=0";
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string text = *variable;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizerOptions = text + ":quarantine_size_mb=0";
        else
            environment.push_back(text);
    }
    environment.push_back(sanitizerOptions);
    std::vector<char*> environmentPointers;
    for (std::string& text : environment)
        environmentPointers.push_back(text.data());
    environmentPointers.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, MOX_PLAYER, &actions, nullptr, const_cast<char* const*>(arguments),
                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// A long headless run must not hold more than a short one: frames that the GL driver is
// still working through are bounded, and nothing else piles up per frame.
TEST(MoxPlayer, MemoryStaysFlatOverThousandsOfFrames)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = folder.File("game");
    WriteGame(game);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const long shortRun = PeakMemoryOfRun(folder, game, 200);
    const long longRun = PeakMemoryOfRun(folder, game, 4000);
    ASSERT_GT(shortRun, 0);
    ASSERT_GT(longRun, 0);
    // 3,800 frames more may cost a little in allocator slack, never a share of a frame each.
    constexpr long kMarginKiB = 40 * 1024;
    EXPECT_LT(longRun - shortRun, kMarginKiB)
        << "peak " << shortRun << " KiB after 200 frames, " << longRun << " KiB after 4000";
}

TEST(MoxPlayer, BadCommandLinesPrintTheUsageAndFail)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    for (const char* arguments : {"--headless --frames many game", "--headless", "--bogus game"})
    {
        SCOPED_TRACE(arguments);
        const PlayerRun run = RunPlayer(folder, arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find("usage: "), std::string::npos) << run.output;
    }
    const PlayerRun help = RunPlayer(folder, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--social-approved"), std::string::npos);

    const PlayerRun missing = RunPlayer(folder, "--headless '" + folder.File("nowhere") + "'");
    EXPECT_NE(missing.status, 0);
}

// Without a main script that runs there is no game: the run fails, and says why.
TEST(MoxPlayer, AGameWhoseMainScriptFailsIsAFailedRun)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    struct Case
    {
        const char* what;
        const char* script; // null: the folder has no game.lua
    };
    const Case cases[] = {
        {"no game.lua", nullptr},
        {"a game.lua that does not compile", "function init( end\n"},
        {"a game.lua that fails as it runs", "error('broken')\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string game = folder.File("game");
        std::filesystem::remove_all(game);
        WriteGame(game);
        std::filesystem::remove(game + "/game.lua");
        if (c.script)
            std::ofstream(game + "/game.lua") << c.script;
        const PlayerRun run =
            RunPlayer(folder, "--headless --frames 3 --screenshot '" + folder.File("s.png") +
                                  "' --documents '" + folder.File("docs") + "' '" + game + "'");
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("main script did not run"), std::string::npos) << run.output;
    }
}

// A screenshot after T frames of an input file shows what update T + 1 left: the frame is
// drawn after its update. The clear colour is the exception, since the host clears before
// the frame's update runs: it shows what update T set.
TEST(MoxPlayer, AScreenshotShowsTheLastUpdateAndTheClearColourOfTheOneBefore)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // Update k shows the quad when k is even and clears to red k / 255.
    const std::string game = WriteGameWithScript(folder, R"(
updates = 0
function init() Mox:LoadScene("level") end
function update()
    updates = updates + 1
    Mox:GetGameObject("quad node"):SetVisible(updates % 2 == 0)
    Mox:SetClearColor(updates / 255, 0, 0, 1)
end
function release() end
)");
    std::ofstream(folder.File("input.txt"))
        << "frames 2\nscreenshot " << folder.File("a.png") << "\nframes 1\nscreenshot "
        << folder.File("b.png") << "\n";
    const PlayerRun run =
        RunPlayer(folder, "--headless --input '" + folder.File("input.txt") + "' --screenshot '" +
                              folder.File("end.png") + "' --documents '" + folder.File("docs") +
                              "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    struct Case
    {
        const char* picture;
        Rgba middle; // the quad, or the clear colour where it is hidden
        Rgba corner; // the clear colour
    };
    const Case cases[] = {
        {"a.png", {2, 0, 0, 255}, {2, 0, 0, 255}},     // after 2 frames: update 3 hid the quad
        {"b.png", {0, 255, 0, 255}, {3, 0, 0, 255}},   // after 3: update 4 showed it
        {"end.png", {0, 255, 0, 255}, {3, 0, 0, 255}}, // where the input file ends
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picture);
        std::vector<uint8_t> rgba;
        unsigned width = 0;
        unsigned height = 0;
        ASSERT_TRUE(MoxTest::ReadRgbaPng(folder.File(c.picture), rgba, width, height));
        EXPECT_EQ(RgbaAt(rgba, width, width / 2, height / 2), c.middle);
        EXPECT_EQ(RgbaAt(rgba, width, 2, 2), c.corner);
    }
}

// --size makes the screen larger in pixels, not the GUI: an image keeps its own size, and an
// item anchored to the view's right and bottom edges finds the screen's corner.
TEST(MoxPlayer, ALargerScreenKeepsTheGuiAtItsPixelSizes)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
function init()
    Mox:AddImageResource("corner.png")
    local view = Mox:AddGuiView()
    corner = Mox:CreateGuiImage("corner.png")
    view:AddChild(corner)
    corner:SetRightAnchor(view, ANCHOR_RIGHT)
    corner:SetBottomAnchor(view, ANCHOR_BOTTOM)
end
function update()
    print("corner at " .. corner:GetX() .. ", " .. corner:GetY() .. ", " ..
          corner:GetWidth() .. " x " .. corner:GetHeight())
end
function release() end
)");
    ASSERT_TRUE(MoxTest::WriteSolidPng(game + "/corner.png", 96, 40, 0xFF0000FFu));
    const PlayerRun run = RunPlayer(folder, "--headless --frames 0 --size 640x960 --screenshot '" +
                                                folder.File("s.png") + "' --documents '" +
                                                folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("corner at 864, 600, 96 x 40\n"), std::string::npos) << run.output;
    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(folder.File("s.png"), rgba, width, height));
    ASSERT_EQ(width, 960u);
    ASSERT_EQ(height, 640u);
    EXPECT_EQ(RgbaAt(rgba, width, 959, 639), (Rgba{255, 0, 0, 255})) << "the image, unscaled";
    EXPECT_EQ(RgbaAt(rgba, width, 864, 600), (Rgba{255, 0, 0, 255}));
    EXPECT_NE(RgbaAt(rgba, width, 862, 639), (Rgba{255, 0, 0, 255})) << "left of the image";
    EXPECT_NE(RgbaAt(rgba, width, 959, 598), (Rgba{255, 0, 0, 255})) << "above the image";
}

// A game whose load reader calls a row wrongly: the parser catches the row's error, and the
// game still changes level afterwards in the same update, releasing and loading again.
TEST(MoxPlayer, AGameWhoseLoadReaderCallsARowWronglyStillChangesLevel)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(folder, R"(
frames = 0
function init()
    Mox:LoadScene("level")
    Mox:SetClearColor(0, 0, 1, 1)
end
function update()
    frames = frames + 1
    if frames == 2 then
        local chunk, message = load(function() return Mox:GetGameObject() end)
        Mox:Print("reader: " .. tostring(message))
        Mox:ReleaseScene()
        Mox:Print("released: " .. tostring(Mox:GetRoot() == nil))
        Mox:Print("loaded: " .. tostring(Mox:LoadScene("level")))
    end
end
function release() Mox:Print("released after " .. frames .. " frames") end
)");
    const std::string shot = folder.File("shot.png");
    const PlayerRun run =
        RunPlayer(folder, "--headless --frames 6 --screenshot '" + shot + "' --documents '" +
                              folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bad argument #1 to 'GetGameObject' (string expected, got no value)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("released: true\nloaded: true\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("released after 7 frames"), std::string::npos) << run.output;
    // The level drawn again.
    std::vector<uint8_t> rgba;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(shot, rgba, width, height));
    EXPECT_EQ(RgbaAt(rgba, width, width / 2, height / 2), (Rgba{0, 255, 0, 255}));
}

// Without a sound device the game plays silent, and the player says so in one line of its
// own instead of the sound libraries' lines. An ALSA with an empty configuration has no
// device on any machine.
TEST(MoxPlayer, NoSoundDeviceIsOneLine)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = folder.File("game");
    WriteGame(game);
    std::ofstream(folder.File("alsa.conf")) << "\n";
    const PlayerRun run = RunPlayer(
        folder, "--headless --frames 3 --documents '" + folder.File("docs") + "' '" + game + "'",
        "env -u ALSOFT_LOGLEVEL ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH='" + folder.File("alsa.conf") +
            "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "mox: no sound device; the game plays without sound\n"
                          "released after 4 frames\n");
}

// The demo keeps its record in the documents folder: a second run reads what the first saved.
TEST(MoxPlayer, TheDemoKeepsItsRecordAcrossRuns)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string arguments =
        "--headless --frames 30 --documents '" + folder.File("docs") + "' '" MOX_DEMO "'";
    const PlayerRun first = RunPlayer(folder, arguments);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("demo: first run"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("demo: a new best"), std::string::npos) << first.output;

    const PlayerRun second = RunPlayer(folder, arguments);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("demo: 1 runs before, best 0.50 s"), std::string::npos)
        << second.output;
    // Thirty frames again are no better than the first thirty.
    EXPECT_EQ(second.output.find("demo: a new best"), std::string::npos) << second.output;

    const PlayerRun third = RunPlayer(folder, arguments);
    EXPECT_NE(third.output.find("demo: 2 runs before"), std::string::npos) << third.output;
}

// The rotations a game printed on its "held:" lines: raw, oriented, oriented filtered.
std::vector<std::array<float, 3>> HeldRotations(const std::string& output)
{
    std::vector<std::array<float, 3>> rotations;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::array<float, 3> values{};
        if (std::sscanf(line.c_str(), "held: %f %f %f", &values[0], &values[1], &values[2]) == 3)
            rotations.push_back(values);
    }
    return rotations;
}

// The device held level in each orientation, half turns among the turns: an accel line
// holds the device, which reads again each 1/30 s, so the reading that turned the
// orientation (measured against the old one) is followed by readings in the new one; and
// the filtered rotation, which went round the long way from the other landscape to
// portrait, still reads level. The raw rotation tells the orientation shown.
TEST(MoxPlayer, TheDeviceHeldLevelReadsLevelInEveryOrientation)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string game = WriteGameWithScript(
        folder, "updates = 0\n"
                "function init() Mox:SetAllowedAutoOrientations(15) end\n"
                "function update()\n"
                "    updates = updates + 1\n"
                "    if updates % 60 == 1 and updates > 1 then\n"
                "        print(string.format('held: %.4f %.4f %.4f', Mox:GetDeviceRotation(),\n"
                "              Mox:GetOrientedDeviceRotation(),\n"
                "              Mox:GetOrientedFilteredDeviceRotation()))\n"
                "    end\n"
                "end\n"
                "function release() end\n");
    std::ofstream(folder.File("turns.txt")) << "accel 0 -1 0\nframes 60\n"  // portrait
                                               "accel 0 1 0\nframes 60\n"   // upside down
                                               "accel 1 0 0\nframes 60\n"   // landscape
                                               "accel -1 0 0\nframes 60\n"  // the other one
                                               "accel 0 -1 0\nframes 60\n"; // portrait
    const PlayerRun run =
        RunPlayer(folder, "--headless --input '" + folder.File("turns.txt") + "' --documents '" +
                              folder.File("docs") + "' '" + game + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const float raw[] = {-1.5708f, 1.5708f, 0, 3.1416f, -1.5708f};
    const std::vector<std::array<float, 3>> held = HeldRotations(run.output);
    ASSERT_EQ(held.size(), std::size(raw)) << run.output;
    for (size_t turn = 0; turn < held.size(); ++turn)
    {
        SCOPED_TRACE(testing::Message() << "turn " << turn + 1);
        EXPECT_NEAR(held[turn][0], raw[turn], 1e-3f);
        EXPECT_NEAR(held[turn][1], 0, 1e-3f);
        EXPECT_NEAR(held[turn][2], 0, 1e-3f);
    }
}

// The demo's car drives off by itself and the device's tilt steers it: the demo's own
// input file tilts it left for a second, a file of our own right, and without a tilt it
// keeps straight on, in either landscape.
TEST(MoxPlayer, TheDemoCarDrivesWhereTheTiltSteers)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    std::ofstream(folder.File("right.txt")) << "accel 1 0 0\nframes 90\n"
                                               "accel 0.94 0.34 0\nframes 60\n"
                                               "accel 1 0 0\nframes 150\n";
    std::ofstream(folder.File("level.txt")) << "accel 1 0 0\nframes 300\n";
    std::ofstream(folder.File("other.txt")) << "accel -1 0 0\nframes 300\n";
    struct Case
    {
        std::string input;
        const char* heading;
    };
    const Case cases[] = {
        {MOX_DEMO_TILT, "degrees left"},
        {folder.File("right.txt"), "degrees right"},
        {folder.File("level.txt"), "straight on"},
        // Held level in the other landscape, which the demo turns to.
        {folder.File("other.txt"), "straight on"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const PlayerRun run =
            RunPlayer(folder, "--headless --frames 300 --input '" + c.input + "' --documents '" +
                                  folder.File("docs") + "' '" MOX_DEMO "'");
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t line = run.output.find("demo: the car moved ");
        ASSERT_NE(line, std::string::npos) << run.output;
        const std::string report = run.output.substr(line, run.output.find('\n', line) - line);
        EXPECT_GT(std::atof(report.c_str() + std::strlen("demo: the car moved ")), 10.0) << report;
        EXPECT_NE(report.find(c.heading), std::string::npos) << report;
    }
}

// The demo's tilt input plays a minute: the car, steered by it and turning back near the
// edge by itself, is still upright on its ground at the end.
TEST(MoxPlayer, TheDemoCarStaysOnItsGroundForAMinute)
{
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const PlayerRun run = RunPlayer(folder, "--headless --input '" MOX_DEMO_TILT "' --documents '" +
                                                folder.File("docs") + "' '" MOX_DEMO "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("demo: bye after 60.0 s"), std::string::npos) << run.output;
    const char* const prefix = "demo: the car ends ";
    const size_t line = run.output.find(prefix);
    ASSERT_NE(line, std::string::npos) << run.output;
    float fromMiddle = 0;
    float up = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + line + std::strlen(prefix),
                          "%f m from the middle, %f m up", &fromMiddle, &up),
              2)
        << run.output;
    // The ground reaches 40 m from the middle; the chassis rides 0.9 m above it.
    EXPECT_LT(fromMiddle, 38.0f);
    EXPECT_NEAR(up, 0.9f, 0.3f);
}

} // namespace
} // namespace Mox
