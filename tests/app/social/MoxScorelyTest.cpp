/*
 * Tests the Lua binding that gives scripts a global userdata named Scorely over a social client.
 * The fixture builds, in order, a client over a temporary documents folder, a fresh Lua state with
 * the standard libraries, a shared delegate container and the binding, so a test can write a store
 * file before Bind makes the client read it. Tests run Lua chunks and then check the results
 * through the client, its store and the posts file. TearDown closes whatever Lua state a test
 * leaves open.
 */
#include "app/social/MoxScorely.h"
#include "app/social/SocialClient.h"
#include "support/LuaSnippets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace Mox {
namespace {

// A script state with the binding on a client whose store the test may fill first.
class MoxScorelyTest : public testing::Test
{
protected:
    // Every test writes into this folder, so an empty path stops the test before any file is
    // touched.
    void SetUp() override { ASSERT_FALSE(documents.Path().empty()); }

    void TearDown() override
    {
        // A test that closes the state itself either sets L to null or binds a new state over it,
        // so each state is closed only once.
        if (L != nullptr)
            lua_close(L);
    }

    void WriteStore(const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before Bind makes the client read it.
        std::ofstream(documents.File(SocialStore::kStoreFileName)) << text;
    }

    // The client is made first because the binding is given it by reference. Calling Bind again
    // replaces the client and the binding and overwrites L, so a caller closes the old state
    // before binding again.
    void Bind(bool approved)
    {
        client = std::make_unique<SocialClient>(documents.Path(), approved);
        L = luaL_newstate();
        luaL_openlibs(L);
        // The fixture keeps its own reference to the container so tests can count how many other
        // holders it has.
        delegates = std::make_shared<SocialDelegates>(nullptr);
        scorely = std::make_unique<MoxScorely>(*client, L, delegates);
    }

    // Answers the chunk's error text, or an empty string when the chunk ran cleanly; the
    // EXPECT_EQ(..., "") checks rely on that.
    std::string Run(const std::string& chunk) { return TestSupport::RunLua(L, chunk); }

    double Number(const std::string& expression) { return TestSupport::LuaNumber(L, expression); }

    // Reads the whole posts file so a test can compare every line written so far in one check.
    std::string Posts()
    {
        std::ifstream file(documents.File(SocialStore::kPostsFileName));
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Members are destroyed in reverse order, so the binding lets go before the delegates, the
    // client and the folder.
    TempFolder documents{"app"};
    std::unique_ptr<SocialClient> client;
    lua_State* L = nullptr;
    std::shared_ptr<SocialDelegates> delegates;
    std::unique_ptr<MoxScorely> scorely;
};

TEST_F(MoxScorelyTest, StartsTheClientWithTheScriptsValues)
{
    Bind(true);
    EXPECT_EQ(Run("assert(type(Scorely) == 'userdata')"), "");
    EXPECT_EQ(Run("assert(getmetatable(Scorely).GetHighscore ~= nil)"), "");
    EXPECT_EQ(Run("Scorely:Init('key', 'secret', 'Ada')"), "");
    EXPECT_TRUE(scorely->initialized);
    ASSERT_TRUE(client->IsStarted());
    EXPECT_EQ(client->GetDisplayName(), "Ada");
    // Init gives the client the display name from the script, and the settings expected here:
    // orientation 4, a short name equal to the display name, and inverted notifications.
    EXPECT_EQ(client->GetSettings().dashboardOrientation, 4);
    EXPECT_EQ(client->GetSettings().shortDisplayName, "Ada");
    EXPECT_TRUE(client->GetSettings().invertNotifications);
    // The client and the binding share the one container.
    EXPECT_EQ(delegates.use_count(), 3);
}

TEST_F(MoxScorelyTest, ReadsTheBestStoredScore)
{
    // The store holds a header and then "score board highest lowest" lines; the two 32-bit
    // extremes must come back exact through a Lua number.
    WriteStore("mox-social 1\n"
               "score top 2147483647 2147483647\n"
               "score bottom -2147483648 -2147483648\n"
               "score negative -7 -9\n");
    // Not approved and never initialised, so the test shows that reading needs neither.
    Bind(false);
    struct Case
    {
        const char* board;
        double expected;
    };
    // Read without approval and before Init, all the same.
    const Case cases[] = {
        {"top", 2147483647.0}, {"bottom", -2147483648.0}, {"negative", -7}, {"none", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.board);
        // A board with no record reads as 0, as the "none" case shows.
        EXPECT_EQ(Number(std::string("Scorely:GetHighscore('") + c.board + "')"), c.expected);
    }
}

// A stored score wider than 32 bits would come back as its low bits, some other score that
// no later submission replaces: the store is damaged, kept aside, and starts afresh.
TEST_F(MoxScorelyTest, AStoredScoreWiderThanThirtyTwoBitsIsADamagedStore)
{
    WriteStore("mox-social 1\nscore fine 5 5\nscore wide 4294967295 4294967295\n");
    testing::internal::CaptureStderr();
    Bind(true);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("damaged at line 3 (bad score); kept as "), std::string::npos) << errors;
    // The damaged store starts empty, so "wide" reads 0, and the first submission after Init, 100,
    // becomes its best.
    EXPECT_EQ(Number("Scorely:GetHighscore('wide')"), 0);
    EXPECT_EQ(Run("Scorely:Init('k', 's', 'P') Scorely:SetHighscore(100, 'wide')"), "");
    EXPECT_EQ(Number("Scorely:GetHighscore('wide')"), 100);
}

// The score is a signed 32-bit value and an id a C string: what does not fit is an argument
// error naming what is wrong, never a wrapped score or an id cut at its zero byte.
TEST_F(MoxScorelyTest, RefusesScoresAndIdsThatDoNotFit)
{
    Bind(true);
    EXPECT_EQ(Run("Scorely:Init('k', 's', 'P')"), "");
    // Each refused call must raise a Lua argument error whose text names the fault: 3e9 is printed
    // as 3000000000, -1e15 keeps its exponent form, infinity is only checked as out of range, and
    // NaN gets its own message.
    const struct
    {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"Scorely:SetHighscore(3e9, 'b')", "score 3000000000 is outside the signed 32-bit range"},
        {"Scorely:SetHighscore(2147483648, 'b')", "score 2147483648 is outside"},
        {"Scorely:SetHighscore(-2147483649, 'b')", "score -2147483649 is outside"},
        {"Scorely:SetHighscore(-1e15, 'b')", "score -1e+15 is outside"},
        {"Scorely:SetHighscore(1/0, 'b')", "is outside the signed 32-bit range"},
        {"Scorely:SetHighscore(0/0, 'b')", "score is not a number (NaN)"},
        {"Scorely:SetHighscore(5, 'id\\0one')", "leaderboard id holds a zero byte"},
        {"Scorely:GetHighscore('id\\0one')", "leaderboard id holds a zero byte"},
        {"Scorely:UnlockAchievement('won\\0twice')", "achievement id holds a zero byte"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        const std::string error = Run(c.chunk);
        EXPECT_NE(error.find("bad argument #"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // None of the refused calls reached the store, not even the achievement.
    EXPECT_TRUE(client->GetStore().Scores().empty());
    EXPECT_TRUE(client->GetStore().Achievements().empty());
    // The ends of the range and fractions within it are scores.
    EXPECT_EQ(
        Run("Scorely:SetHighscore(2147483647.5, 'b') Scorely:SetHighscore(-2147483648.9, 'b')"),
        "");
    // Scores truncate toward zero: 2147483647.5 becomes 2147483647 and -2147483648.9 becomes
    // -2147483648. Both are inside the range, so they are stored as the highest and the lowest
    // score of board b.
    EXPECT_EQ(client->GetStore().BestScore("b", true), 2147483647);
    EXPECT_EQ(client->GetStore().BestScore("b", false), -2147483648);
}

TEST_F(MoxScorelyTest, SubmitsTruncatedScoresOnlyWhenApproved)
{
    // Each round removes the store file and binds afresh, so the unapproved round cannot read the
    // approved round's score.
    for (bool approved : {true, false})
    {
        SCOPED_TRACE(approved ? "approved" : "not approved");
        std::remove(documents.File(SocialStore::kStoreFileName).c_str());
        Bind(approved);
        EXPECT_EQ(Run("Scorely:Init('k', 's', 'P') Scorely:SetHighscore(12.9, 'board')"), "");
        // 12.9 truncates to 12 when approved; without approval nothing is kept, so the board reads
        // 0.
        EXPECT_EQ(Number("Scorely:GetHighscore('board')"), approved ? 12 : 0);
        EXPECT_EQ(Run("Scorely:UnlockAchievement('first')"), "");
        EXPECT_EQ(client->GetStore().Achievements().count("first"), approved ? 1u : 0u);
        // Release comes before the binding is destroyed and the state is closed; L is nulled so
        // that TearDown does not close it a second time.
        scorely->Release();
        scorely.reset();
        lua_close(L);
        L = nullptr;
    }
}

TEST_F(MoxScorelyTest, PostsTheImageOnlyAsTheLastOfThreeValues)
{
    Bind(true);
    EXPECT_EQ(Run("Scorely:Init('k', 's', 'P')"), "");
    EXPECT_EQ(Run("Scorely:PostOnSocialNetwork('both', 'shot.png')"), "");
    EXPECT_EQ(Run("Scorely:PostOnSocialNetwork('text alone', 'shot.png', 'extra')"), "");
    EXPECT_EQ(Run("Scorely:PostOnSocialNetwork('no image')"), "");
    // The image is taken only when it is the last of exactly two values after self. A third value
    // makes the call post the text alone, and in the file the image follows its text after a tab.
    EXPECT_EQ(Posts(), "both\tshot.png\ntext alone\nno image\n");
}

TEST_F(MoxScorelyTest, RefusesBadArgumentsBeforeCallingTheClient)
{
    Bind(true);
    const struct
    {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"Scorely.Init('key', 'secret', 'name')", "Scorely expected"},
        {"Scorely:Init('key', 'secret')", "string expected"},
        {"Scorely:SetHighscore('many', 'board')", "number expected"},
        {"Scorely:GetHighscore()", "string expected"},
        {"Scorely:PostOnSocialNetwork({})", "string expected"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        EXPECT_NE(Run(c.chunk).find(c.message), std::string::npos);
    }
    // Every call was refused before it could reach the client, so the client was never started.
    EXPECT_FALSE(client->IsStarted());
}

TEST_F(MoxScorelyTest, ReleaseShutsDownOnlyAStartedClientAndDropsTheContainer)
{
    Bind(true);
    // Released without Init: the binding drops its reference to the container, leaving only the
    // fixture's.
    scorely->Release();
    EXPECT_EQ(scorely->delegates, nullptr);
    EXPECT_EQ(delegates.use_count(), 1);
    scorely.reset();
    lua_close(L);

    Bind(true);
    EXPECT_EQ(Run("Scorely:Init('k', 's', 'P')"), "");
    // After Init the client also holds the container; Release shuts the started client down and
    // the client lets go too.
    scorely->Release();
    EXPECT_FALSE(client->IsStarted());
    EXPECT_EQ(delegates.use_count(), 1);
}

} // namespace
} // namespace Mox
