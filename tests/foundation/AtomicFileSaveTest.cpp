#include "foundation/AtomicFileSave.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Mox::AtomicFileSave;

namespace {

class AtomicFileSaveTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }

    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Everything in the folder: a leftover temporary file shows up here.
    size_t EntryCount() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            ++count;
        return count;
    }

    Mox::TempFolder dir_{"atomicsave"};
};

TEST_F(AtomicFileSaveTest, CommitReplacesTheTargetWhole)
{
    const std::string target = dir_.File("best");
    Write(target, "old contents");
    {
        AtomicFileSave save(target.c_str());
        ASSERT_TRUE(save.Open());
        ASSERT_TRUE(save.Stream().WriteString("new"));
        // Nothing reaches the target before the commit.
        EXPECT_EQ(Read(target), "old contents");
        EXPECT_EQ(EntryCount(), 2u);
        EXPECT_TRUE(save.Commit());
    }
    EXPECT_EQ(Read(target), std::string("new\0", 4));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileSaveTest, CreatesAMissingTarget)
{
    const std::string target = dir_.File("fresh");
    AtomicFileSave save(target.c_str());
    ASSERT_TRUE(save.Open());
    ASSERT_TRUE(save.Stream().WriteUShort(0x0201));
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Read(target), "\x01\x02");
}

// Saves stay their owner's unless the caller shares them, whatever the old file allowed.
TEST_F(AtomicFileSaveTest, TheCommittedFileHasThePermissionsAskedFor)
{
    for (const unsigned int permissions : {0600u, 0644u})
    {
        SCOPED_TRACE(permissions);
        const std::string target = dir_.File("shared");
        Write(target, "old");
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        AtomicFileSave save(target.c_str(), permissions);
        ASSERT_TRUE(save.Open());
        ASSERT_TRUE(save.Stream().WriteString("new"));
        ASSERT_TRUE(save.Commit());
        struct stat info;
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, permissions);
    }
}

TEST_F(AtomicFileSaveTest, AnythingShortOfCommitLeavesTheOldFile)
{
    const std::string target = dir_.File("best");
    Write(target, "old");
    {
        AtomicFileSave save(target.c_str());
        ASSERT_TRUE(save.Open());
        save.Stream().WriteString("abandoned");
        save.Abandon();
        // A commit after abandoning has nothing to put in place.
        EXPECT_FALSE(save.Commit());
    }
    {
        AtomicFileSave save(target.c_str());
        ASSERT_TRUE(save.Open());
        save.Stream().WriteString("dropped by the destructor");
    }
    {
        AtomicFileSave save(target.c_str());
        ASSERT_TRUE(save.Open());
        save.Stream().WriteString("first");
        // A second Open starts over and removes the first temporary file.
        ASSERT_TRUE(save.Open());
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileSaveTest, FailuresLeaveTheTargetAndNoTemporaryFile)
{
    // A missing folder: nothing can be made.
    AtomicFileSave missing(dir_.File("nowhere/best").c_str());
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.Commit());

    // A folder under the target's name: the rename is refused and the folder kept.
    const std::string folder = dir_.File("taken");
    std::filesystem::create_directories(folder + "/inside");
    {
        AtomicFileSave save(folder.c_str());
        ASSERT_TRUE(save.Open());
        save.Stream().WriteString("x");
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_EQ(EntryCount(), 1u);
}

// A name as long as the folder allows still gets its temporary file beside it.
TEST_F(AtomicFileSaveTest, SavesNamesUpToTheLongestTheFolderTakes)
{
    for (const size_t length : {size_t(1), size_t(248), size_t(249), size_t(255)})
    {
        SCOPED_TRACE(length);
        const std::string target = dir_.File(std::string(length, 'n'));
        AtomicFileSave save(target.c_str());
        ASSERT_TRUE(save.Open());
        ASSERT_TRUE(save.Stream().WriteString("long"));
        ASSERT_TRUE(save.Commit());
        EXPECT_EQ(Read(target), std::string("long\0", 5));
        std::filesystem::remove(target);
        EXPECT_EQ(EntryCount(), 0u);
    }
}

// A save made on an open folder lands in that folder, wherever its path leads by then.
TEST_F(AtomicFileSaveTest, SavesIntoTheOpenedFolder)
{
    std::filesystem::create_directories(dir_.File("docs"));
    const int folder = open(dir_.File("docs").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    AtomicFileSave save(folder, "best");
    close(folder);
    std::filesystem::rename(dir_.File("docs"), dir_.File("moved"));
    std::filesystem::create_directories(dir_.File("docs"));
    ASSERT_TRUE(save.Open());
    ASSERT_TRUE(save.Stream().WriteString("x"));
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Read(dir_.File("moved/best")), std::string("x\0", 2));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("docs/best")));
}

// A marked save's temporary file is named so that its owner can find it again, and nothing
// else passes for one: not the target, not a name one letter short or long, nor another mark.
TEST_F(AtomicFileSaveTest, AMarkedTemporaryFileIsToldApartFromEverythingElse)
{
    const std::string target = dir_.File("store");
    AtomicFileSave save(target.c_str());
    save.MarkTemporary("saving-");
    ASSERT_TRUE(save.Open());
    std::string temporary;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        temporary = entry.path().filename();
    EXPECT_TRUE(AtomicFileSave::IsTemporaryName(temporary, "store", "saving-")) << temporary;
    struct Case
    {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {"store.saving-a1B2c3", true},
        {"store.saving-a1B2c", false},
        {"store.saving-a1B2c3d", false},
        {"store.saving-a1B2.3", false},
        {"store.backup", false},
        {"store.a1B2c3", false},
        {"store", false},
        {"other.saving-a1B2c3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtomicFileSave::IsTemporaryName(c.name, "store", "saving-"), c.temporary)
            << c.name;
    EXPECT_TRUE(save.Commit());
    EXPECT_EQ(EntryCount(), 1u);
}

} // namespace
