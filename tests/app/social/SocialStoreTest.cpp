/*
 * Tests SocialStore, which keeps each board's highest and lowest score and a set of achievement
 * ids in a text file in a documents folder, appends posts to a second file there, and saves by
 * merging with whatever the file holds at that moment. The expected files show a "mox-social 1"
 * header, then "score id highest lowest" and "achievement id" lines in id order, with ids
 * percent-escaped. The tests cover round trips of awkward ids and 32-bit extremes; damaged,
 * oversized and non-regular files, which are kept aside or refused; and several stores, in one
 * process or forked ones, sharing the file without losing submissions. SetInsideSave runs test
 * code while a save holds the folder, and TrySave answers Busy instead of going ahead.
 */
#include "app/social/SocialStore.h"
#include "support/ReadWholeFile.h"
#include "support/ReplacedNew.h"
#include "support/TempFolder.h"
#include "support/UnblockedFifo.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

// Binary mode writes the bytes unchanged, so the cases with CR, NUL and other raw bytes reach the
// file as given.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

TEST(SocialStore, WritesTheDocumentedForm)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // A trailing slash on the folder still gives folder/social.txt, as StorePath shows below.
    SocialStore store(folder.Path() + "/");
    store.AddScore("laps", 12);
    store.AddScore("laps", -3);
    // 12, -3 and 7 leave laps with a highest of 12 and a lowest of -3, which is the single line
    // written for it.
    store.AddScore("laps", 7);
    store.AddScore("best time", 2147483647);
    EXPECT_TRUE(store.AddAchievement("100%"));
    // A second unlock of the same id reports false and writes no duplicate line.
    EXPECT_FALSE(store.AddAchievement("100%"));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.StorePath(), folder.File("social.txt"));
    // A space is written as %20 and a percent sign as %25, so neither can be read as a field
    // separator or as the start of an escape.
    EXPECT_EQ(ReadWholeFile(store.StorePath()), "mox-social 1\n"
                                                "score best%20time 2147483647 2147483647\n"
                                                "score laps 12 -3\n"
                                                "achievement 100%25\n");
    EXPECT_EQ(store.BestScore("laps", true), 12);
    EXPECT_EQ(store.BestScore("laps", false), -3);
    EXPECT_EQ(store.BestScore("none", true), std::nullopt);
}

TEST(SocialStore, AnyIdAndScoreComesBackAsItWent)
{
    // The ids cover empty text, whitespace, control bytes, an embedded NUL, UTF-8 and text that
    // looks like a record; each must come back as the same id.
    const std::string ids[] = {"",
                               " ",
                               "a b\tc\nd\re",
                               "%41",
                               "\x7f\x01",
                               std::string("nul\0byte", 8),
                               "h\xc3\xa9llo",
                               "score 1 2"};
    // Every id gets all four scores, so each reads back with the 32-bit maximum as best and the
    // minimum as lowest.
    const int64_t scores[] = {0, -7, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max()};
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    {
        SocialStore store(folder.Path());
        for (const std::string& id : ids)
        {
            for (int64_t score : scores)
                store.AddScore(id, score);
            store.AddAchievement(id);
        }
        ASSERT_TRUE(store.Save());
    }
    SocialStore store(folder.Path());
    testing::internal::CaptureStderr();
    store.Load();
    // A clean read prints nothing on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store.Scores().size(), std::size(ids));
    EXPECT_EQ(store.Achievements().size(), std::size(ids));
    for (const std::string& id : ids)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(store.BestScore(id, true), std::numeric_limits<int32_t>::max());
        EXPECT_EQ(store.BestScore(id, false), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(store.Achievements().count(id), 1u);
    }
}

TEST(SocialStore, ReadsScoresSetElsewhere)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // The last line has no newline, and board big appears twice.
    WriteFile(folder.File("social.txt"),
              "mox-social 1\nscore big 2147483647 -7\nscore big 12 -2147483648\n"
              "achievement first");
    SocialStore store(folder.Path());
    store.Load();
    // A second line for a board merges with the first.
    EXPECT_EQ(store.BestScore("big", true), 2147483647);
    EXPECT_EQ(store.BestScore("big", false), -2147483648);
    EXPECT_EQ(store.Achievements().count("first"), 1u);
}

TEST(SocialStore, RefusesScoresBeyondThirtyTwoBits)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    EXPECT_TRUE(store.AddScore("a", -2147483648LL));
    EXPECT_TRUE(store.AddScore("a", 2147483647LL));
    // 2147483648 is one past the 32-bit maximum and -2147483649 one below the minimum; each is
    // refused for an existing board and for a new one.
    for (const int64_t score : {2147483648LL, -2147483649LL, 3000000000LL, -1000000000000000LL})
    {
        SCOPED_TRACE(score);
        EXPECT_FALSE(store.AddScore("a", score));
        EXPECT_FALSE(store.AddScore("new", score));
    }
    EXPECT_EQ(store.BestScore("a", true), 2147483647);
    EXPECT_EQ(store.BestScore("a", false), -2147483648);
    // A refused score does not create its board.
    EXPECT_EQ(store.BestScore("new", true), std::nullopt);
}

// Two players on one documents folder, each with a store read at start: every save adds
// to what the file holds then, so neither player's scores are lost to the other's save.
TEST(SocialStore, PlayersSharingAFolderKeepEachOthersScores)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore first(folder.Path());
    SocialStore second(folder.Path());
    first.Load();
    second.Load();
    // Trace: first writes laps 10; second's save merges it with time 70 and quick; first's next
    // save gives laps 12 and 10 plus steady; second then adds 3, so laps ends with 12 and 3.
    first.AddScore("laps", 10);
    ASSERT_TRUE(first.Save());
    second.AddScore("time", 70);
    second.AddAchievement("quick");
    ASSERT_TRUE(second.Save());
    first.AddScore("laps", 12);
    first.AddAchievement("steady");
    ASSERT_TRUE(first.Save());
    second.AddScore("laps", 3);
    ASSERT_TRUE(second.Save());
    const std::string expected = "mox-social 1\n"
                                 "score laps 12 3\n"
                                 "score time 70 70\n"
                                 "achievement quick\n"
                                 "achievement steady\n";
    EXPECT_EQ(ReadWholeFile(first.StorePath()), expected);
    // After its save each holds what it wrote, the other's scores included.
    EXPECT_EQ(second.BestScore("laps", true), 12);
    // first saved after second's time record was on disk, so its merge brought 70 into memory.
    EXPECT_EQ(first.BestScore("time", true), 70);
}

// Players that save at the same moment: each read, add and write is one step, so every
// submission of both is in the file at the end.
TEST(SocialStore, PlayersSavingAtOnceLoseNoSubmission)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // Three processes each make 40 saves on distinct boards; 120 records at the end shows that no
    // save wrote over another.
    constexpr int kPlayers = 3;
    constexpr int kSubmissions = 40;
    std::vector<pid_t> players;
    for (int player = 0; player < kPlayers; ++player)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            SocialStore store(folder.Path());
            store.Load();
            bool saved = true;
            for (int submission = 0; submission < kSubmissions; ++submission)
            {
                store.AddScore("p" + std::to_string(player) + "-" + std::to_string(submission),
                               submission);
                // Save comes first in the expression, so it still runs after an earlier failure.
                saved = store.Save() && saved;
            }
            // _exit leaves the child without running the test framework's exit handlers; the exit
            // code reports whether every save succeeded.
            _exit(saved ? 0 : 1);
        }
        players.push_back(child);
    }
    for (const pid_t child : players)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    SocialStore store(folder.Path());
    store.Load();
    EXPECT_EQ(store.Scores().size(), size_t(kPlayers * kSubmissions));
}

// A player whose save is held between writing its file and renaming it over the store (a
// slow disk, a stopped process) holds the folder's lock all that time. Another player's save
// meanwhile must neither wait for it nor go ahead: the holder's rename would replace what it
// wrote. It is made once the holder has finished, and both players' scores are kept.
TEST(SocialStore, ASaveNeverGoesAheadWhileAnotherHoldsTheStore)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore holder(folder.Path());
    SocialStore other(folder.Path());
    holder.Load();
    other.Load();
    holder.AddScore("holder", 1);
    other.AddScore("other", 2);
    std::optional<SocialStore::SaveResult> otherInside;
    // other's TrySave runs inside the holder's save, on the same thread; the holder cannot finish
    // until the call returns, so other must answer without writing.
    holder.SetInsideSave([&] { otherInside = other.TrySave(); });
    ASSERT_EQ(holder.TrySave(), SocialStore::SaveResult::Saved);
    ASSERT_TRUE(otherInside.has_value());
    EXPECT_EQ(*otherInside, SocialStore::SaveResult::Busy) << "saved while another held it";
    // Only the holder's record is on disk; other's rejected attempt left no trace.
    EXPECT_EQ(ReadWholeFile(holder.StorePath()), "mox-social 1\nscore holder 1 1\n");
    // Once the holder is through, the other's save goes ahead and adds to what it wrote.
    EXPECT_EQ(other.TrySave(), SocialStore::SaveResult::Saved);
    EXPECT_EQ(ReadWholeFile(holder.StorePath()),
              "mox-social 1\nscore holder 1 1\nscore other 2 2\n");

    // Waiting, the other gives up once its wait is over, having written nothing.
    other.AddScore("other", 3);
    // The 20 ms wait runs out while the holder is still inside, so the 3 for other stays unsaved
    // and the file is unchanged.
    holder.SetInsideSave([&] { otherInside = other.TrySave(std::chrono::milliseconds(20)); });
    ASSERT_EQ(holder.TrySave(), SocialStore::SaveResult::Saved);
    EXPECT_EQ(*otherInside, SocialStore::SaveResult::Busy);
    EXPECT_EQ(ReadWholeFile(holder.StorePath()),
              "mox-social 1\nscore holder 1 1\nscore other 2 2\n");
}

// A player killed in the middle of a save leaves its temporary file beside the store; the
// next player to hold the lock removes it, and nothing else.
TEST(SocialStore, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // These names look like the store's side files but are not a temporary save name: "saving-abc"
    // is too short and "saving-abcdefg" too long, so the next save must leave all four alone.
    const std::vector<std::string> others = {"social.txt.backup", "social.txt.saving-abc",
                                             "social.txt.damaged", "social.txt.saving-abcdefg"};
    for (const std::string& name : others)
        WriteFile(folder.File(name), "mox-social 1\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SocialStore store(folder.Path());
        store.AddScore("lost", 1);
        // The child kills itself inside the save, leaving behind whatever that save had made so
        // far.
        store.SetInsideSave([] { raise(SIGKILL); });
        store.Save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        if (std::find(others.begin(), others.end(), entry.path().filename()) == others.end())
            left.push_back(entry.path().filename());
    }
    // Exactly one new entry, so the killed save left its temporary file and no social.txt.
    ASSERT_EQ(left.size(), 1u);
    const std::string abandoned = left[0];
    EXPECT_EQ(abandoned.rfind("social.txt.saving-", 0), 0u) << abandoned;
    // The leftover name is "social.txt.saving-" followed by six characters.
    EXPECT_EQ(abandoned.size(), std::string("social.txt.saving-XXXXXX").size()) << abandoned;

    SocialStore store(folder.Path());
    store.AddScore("kept", 2);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store.Save());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        errors.find("removed " + folder.File(abandoned) + ", left by a save that did not finish"),
        std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(folder.File(abandoned)));
    for (const std::string& name : others)
        EXPECT_EQ(ReadWholeFile(folder.File(name)), "mox-social 1\n") << name;
    // The killed save's "lost" score never reached the store; only the new one is there.
    EXPECT_EQ(ReadWholeFile(store.StorePath()), "mox-social 1\nscore kept 2 2\n");
}

// A store file far larger than any game writes is damage: never read whole (a file of
// gigabytes would take the player's memory), kept under a second name without a byte of it
// copied, and replaced by the next save.
TEST(SocialStore, AStoreFarLargerThanAnyGameWritesIsKeptAsideUnread)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    // One byte past the limit is the smallest size that counts as oversized.
    const off_t size = off_t(SocialStore::kMaxStoreBytes) + 1;
    {
        std::ofstream(store.StorePath()) << "mox-social 1\nscore laps 5 5\n";
        // truncate extends the small file with zero bytes up to that size.
        ASSERT_EQ(truncate(store.StorePath().c_str(), size), 0);
    }
    // Allocations are counted from here, so staying under 1 MiB shows that Load never read the
    // file into memory.
    TestSupport::CountCxxAllocatedBytes();
    testing::internal::CaptureStderr();
    store.Load();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_LT(TestSupport::CxxAllocatedBytesCounted(), size_t(1) << 20) << "read whole";
    // The file is set aside under this name; its unchanged size checked below shows that it was
    // moved as it stood.
    const std::string kept = store.StorePath() + ".damaged";
    EXPECT_NE(errors.find(store.StorePath() +
                          " is damaged (over 16 MiB, more than any store "
                          "holds); kept as " +
                          kept + ", starting with no scores"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(store.Scores().empty());
    store.AddScore("time", 9);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store.Save());
    errors = testing::internal::GetCapturedStderr();
    // The file was already set aside during Load, so this save reports nothing.
    EXPECT_EQ(errors, "") << "kept a second time";
    EXPECT_EQ(ReadWholeFile(store.StorePath()), "mox-social 1\nscore time 9 9\n");
    struct stat info;
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, size);
    // No second copy was made by that save.
    EXPECT_FALSE(std::filesystem::exists(kept + "-2"));

    // Found by a save, as another player may write it meanwhile: kept, then replaced.
    ASSERT_EQ(truncate(store.StorePath().c_str(), size), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store.Save());
    errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("kept as " + kept + "-2, and replaced"), std::string::npos) << errors;
    EXPECT_EQ(ReadWholeFile(store.StorePath()), "mox-social 1\nscore time 9 9\n");
}

TEST(SocialStore, AMissingFileIsAnEmptyStore)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    testing::internal::CaptureStderr();
    store.Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(store.Scores().empty());
    EXPECT_TRUE(store.Achievements().empty());
}

TEST(SocialStore, ADamagedFileStartsEmptyAndIsReplaced)
{
    struct Case
    {
        const char* name;
        std::string text;
        unsigned line;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"other header", "mox-social 2\n", 1},
        {"binary", std::string("\x00\x01\x02", 3), 1},
        {"unknown record", "mox-social 1\nscore a 1 1\nmedal x\n", 3},
        {"missing score", "mox-social 1\nscore a 1\n", 2},
        {"extra field", "mox-social 1\nscore a 1 1 1\n", 2},
        {"word for a score", "mox-social 1\nscore a one 1\n", 2},
        {"score too big", "mox-social 1\nscore a 9223372036854775808 1\n", 2},
        // Scores are signed 32-bit values: a wider one would read back as some other score.
        {"score past 32 bits", "mox-social 1\nscore a 4294967301 1\n", 2},
        {"score just past 32 bits", "mox-social 1\nscore a 2147483648 1\n", 2},
        {"lowest below 32 bits", "mox-social 1\nscore b 7 1\nscore a 1 -2147483649\n", 3},
        {"plus sign", "mox-social 1\nscore a +1 1\n", 2},
        {"highest below lowest", "mox-social 1\nscore a 1 2\n", 2},
        {"short escape", "mox-social 1\nachievement a%4\n", 2},
        {"lower-case escape", "mox-social 1\nachievement a%4a\n", 2},
        {"bad escape", "mox-social 1\nachievement %G0\n", 2},
        {"tab in an id", "mox-social 1\nachievement a\tb\n", 2},
        {"double space", "mox-social 1\nachievement  a\n", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempFolder folder("app");
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("social.txt");
        WriteFile(path, c.text);
        SocialStore store(folder.Path());
        // Added before Load and then dropped: a damaged load leaves the store empty instead of
        // merging into what it held.
        store.AddScore("left over", 1);
        testing::internal::CaptureStderr();
        store.Load();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(path + " is damaged at line " + std::to_string(c.line) + " ("),
                  std::string::npos)
            << errors;
        EXPECT_TRUE(store.Scores().empty());
        EXPECT_TRUE(store.Achievements().empty());

        store.AddScore("new", 5);
        ASSERT_TRUE(store.Save());
        // The next save writes only the new score; nothing from the damaged text is merged back.
        EXPECT_EQ(ReadWholeFile(path), "mox-social 1\nscore new 5 5\n");
    }
}

TEST(SocialStore, ReadsBlankLinesAndCarriageReturns)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Blank lines anywhere and CRLF endings are read without complaint.
    const Case cases[] = {
        {"trailing blank line", "mox-social 1\nscore a 9 1\nachievement x\n\n"},
        {"blank lines between", "\nmox-social 1\n\nscore a 9 1\n\n\nachievement x"},
        {"CRLF", "mox-social 1\r\nscore a 9 1\r\nachievement x\r\n"},
        {"CRLF and a blank line", "mox-social 1\r\n\r\nscore a 9 1\r\nachievement x\r\n\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempFolder folder("app");
        ASSERT_FALSE(folder.Path().empty());
        WriteFile(folder.File("social.txt"), c.text);
        SocialStore store(folder.Path());
        testing::internal::CaptureStderr();
        store.Load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(store.BestScore("a", true), 9);
        EXPECT_EQ(store.BestScore("a", false), 1);
        EXPECT_EQ(store.Achievements().count("x"), 1u);
        store.AddScore("b", 2);
        ASSERT_TRUE(store.Save());
        // The save writes LF endings and no blank lines, with b placed in id order.
        EXPECT_EQ(ReadWholeFile(folder.File("social.txt")),
                  "mox-social 1\nscore a 9 1\nscore b 2 2\nachievement x\n");
    }
}

TEST(SocialStore, ADamagedFileIsKeptBesideItBeforeBeingReplaced)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("social.txt");
    const std::string damaged[] = {"mox-social 1\nscore a 10 10\nmedal gold\n",
                                   "mox-social 1\nscore b 20 20\nscore b x\n"};
    // The second damaged file is kept as -2 because the first name is already taken.
    const std::string keptNames[] = {"social.txt.damaged", "social.txt.damaged-2"};
    for (size_t index = 0; index < std::size(damaged); ++index)
    {
        SCOPED_TRACE(keptNames[index]);
        WriteFile(path, damaged[index]);
        SocialStore store(folder.Path());
        testing::internal::CaptureStderr();
        store.Load();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("kept as " + folder.File(keptNames[index])), std::string::npos)
            << errors;
        store.AddScore("new", 5);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadWholeFile(path), "mox-social 1\nscore new 5 5\n");
    }
    // The first copy is not overwritten by the second damaged file.
    for (size_t index = 0; index < std::size(damaged); ++index)
        EXPECT_EQ(ReadWholeFile(folder.File(keptNames[index])), damaged[index]);
}

TEST(SocialStore, WhatCannotBeReadIsNeverSavedOver)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("social.txt");
    // A FIFO stands at the store's name, so the store file is not a regular file.
    const UnblockedFifo fifo(path);
    ASSERT_TRUE(fifo.Made());
    SocialStore store(folder.Path());
    testing::internal::CaptureStderr();
    store.Load();
    store.AddScore("new", 5);
    // Save refuses to write over what it could not read and reports false; the FIFO is still there
    // afterwards.
    EXPECT_FALSE(store.Save());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(path + " is not a regular file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not saving over " + path), std::string::npos) << errors;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(SocialStore, SaveLeavesNoTemporaryFileAndFailsCleanly)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    store.AddScore("a", 1);
    ASSERT_TRUE(store.Save());
    store.AddScore("a", 2);
    ASSERT_TRUE(store.Save());
    size_t fileCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        // After two saves only social.txt is left in the folder.
        EXPECT_EQ(entry.path().filename(), "social.txt");
        ++fileCount;
    }
    EXPECT_EQ(fileCount, 1u);

    // The store's folder does not exist, so Save fails and names the path it could not write.
    SocialStore lost(folder.File("no such folder"));
    lost.AddScore("a", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lost.Save());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot save " + folder.File("no such folder/social.txt")),
              std::string::npos)
        << errors;
}

TEST(SocialStore, PostsAreAppendedOneLineEach)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    const std::string image = "shot.png";
    EXPECT_TRUE(store.AppendPost("I scored 12 points!", nullptr));
    EXPECT_TRUE(store.AppendPost("two\nlines\tand 100%", &image));
    EXPECT_TRUE(store.AppendPost("", nullptr));
    EXPECT_EQ(store.PostsPath(), folder.File("social-posts.txt"));
    // Within a post, a newline becomes %0A, a tab %09 and a percent sign %25, so each post stays
    // on one line; the image follows after a real tab, and an empty post is an empty line.
    EXPECT_EQ(ReadWholeFile(store.PostsPath()), "I scored 12 points!\n"
                                                "two%0Alines%09and 100%25\tshot.png\n"
                                                "\n");

    SocialStore lost(folder.File("no such folder"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lost.AppendPost("x", nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot post to"), std::string::npos);
}

// A FIFO at the posts file's name that nobody reads: a blocking open would wait for a reader
// for good and stop the game. Played in a child that an alarm ends should the post hang.
TEST(SocialStore, APostToAFifoWithoutAReaderNeitherWaitsNorIsKept)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialStore store(folder.Path());
    ASSERT_EQ(mkfifo(store.PostsPath().c_str(), 0600), 0);
    // The threadsafe style runs the death test in a child started afresh, which is where the post
    // is tried.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // alarm(10) kills the child if the open blocks, which ends it by a signal instead of with code
    // 0. AppendPost must return false and print the message matched here.
    EXPECT_EXIT(
        {
            alarm(10);
            _exit(store.AppendPost("hello", nullptr) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "is not a regular file; post not kept");
    struct stat info;
    ASSERT_EQ(lstat(store.PostsPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The posts file is kept as the store and the saves are: a FIFO there would hold the game
// in its open for good, and a link would carry the posts out of the documents folder.
TEST(SocialStore, PostsGoOnlyToARegularFileInTheFolder)
{
    const TempFolder outside("app");
    ASSERT_FALSE(outside.Path().empty());
    const std::string outsideFile = outside.File("elsewhere.txt");
    // This file must still read "theirs" after every case.
    std::ofstream(outsideFile) << "theirs\n";
    struct Case
    {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* message;
    };
    // The FIFO and its reader outlive the lambda, so the reader is still open while the post is
    // tried; it is reset at the end of each case.
    std::unique_ptr<UnblockedFifo> fifo;
    const Case cases[] = {
        {"FIFO with a reader",
         [&](const std::string& path) {
             fifo = std::make_unique<UnblockedFifo>(path, true);
             return fifo->Made();
         },
         " is not a regular file; post not kept"},
        {"link to a file outside",
         [&](const std::string& path) { return symlink(outsideFile.c_str(), path.c_str()) == 0; },
         " is a link; post not kept"},
        {"link to nothing",
         [&](const std::string& path) {
             return symlink(outside.File("made.txt").c_str(), path.c_str()) == 0;
         },
         " is a link; post not kept"},
        {"folder", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; },
         " is not a regular file; post not kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempFolder folder("app");
        ASSERT_FALSE(folder.Path().empty());
        SocialStore store(folder.Path());
        ASSERT_TRUE(c.make(store.PostsPath()));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.AppendPost("hello", nullptr));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(store.PostsPath() + c.message), std::string::npos) << errors;
        fifo.reset();
        // The store goes on as before.
        store.AddScore("laps", 3);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_EQ(ReadWholeFile(outsideFile), "theirs\n");
    // Following the dangling link would have created made.txt outside the folder; it does not
    // exist.
    EXPECT_FALSE(std::filesystem::exists(outside.File("made.txt")));
}

} // namespace
} // namespace Mox
