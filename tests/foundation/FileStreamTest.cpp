/*
 * Tests FileStream against real files and folders that each test makes in its own temporary folder
 * through the FileStreamTest fixture. WriteFile and MakeFolder build the inputs, and each case
 * opens a fresh FileStream on them. The cases cover a stream that was never opened, typed writes
 * read back with seeking, short reads, positional ReadAt, how a failed open leaves the stream,
 * truncation by OpenWrite, a failed flush reported by Close, whole-file reads through ReadComplete
 * and their size limit, sorted folder listings, and the refusal of anything that is not a regular
 * file. FileStreamListingTest builds one fixed tree for each test, and the listing cases compare
 * against that tree.
 */
#include "foundation/FileStream.h"
#include "support/TempFolder.h"
#include "support/UnblockedFifo.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Mox::CString;
using Mox::FileStream;

namespace {

using Listing = Mox::Array<CString, false, false>;

// Copies each listed name into a std::string, so whole listings compare with one EXPECT_EQ and
// print readably on failure. Each entry's data must be NUL-terminated.
std::vector<std::string> Names(const Listing& listing)
{
    std::vector<std::string> names;
    for (unsigned int index = 0; index < listing.length; ++index)
        names.emplace_back(listing.data[index].data);
    return names;
}

// Each test gets its own folder under MOX_TEST_TMP (or the system's temporary folder),
// removed afterwards.
class FileStreamTest : public testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so no case runs with an empty base path and
    // writes into the wrong place.
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }

    std::string PathOf(const std::string& name) const { return dir_.File(name); }

    // Binary mode keeps NULs and newlines byte for byte. The temporary ofstream is flushed and
    // closed at the end of the statement, before the path is handed back for reading.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // create_directories also makes any missing parents, and it does not fail when the folder
    // already exists.
    std::string MakeFolder(const std::string& name) const
    {
        std::string path = PathOf(name);
        std::filesystem::create_directories(path);
        return path;
    }

    Mox::TempFolder dir_{"filestream"};
};

} // namespace

// With no file, Read, Write and SetPosition fail, GetPosition reports 0, and Close succeeds
// because there is nothing to close. The failed Read must leave the output byte as it was.
TEST_F(FileStreamTest, NeverOpenedRefusesEverything)
{
    FileStream stream;
    char byte = 'z';
    EXPECT_FALSE(stream.Read(&byte, 1));
    EXPECT_FALSE(stream.Write(&byte, 1));
    EXPECT_FALSE(stream.SetPosition(0));
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(byte, 'z');
}

TEST_F(FileStreamTest, WritesThenReadsBack)
{
    std::string path = PathOf("values.bin");
    FileStream stream;
    ASSERT_TRUE(stream.OpenWrite(path.c_str()));
    // WriteUInt takes 4 bytes and WriteString writes "hi" plus its NUL, so the position after both
    // is 4 + 3 = 7.
    EXPECT_TRUE(stream.WriteUInt(258));
    EXPECT_TRUE(stream.WriteString("hi"));
    EXPECT_EQ(stream.GetPosition(), 7u);
    EXPECT_TRUE(stream.Close());

    ASSERT_TRUE(stream.OpenRead(path.c_str()));
    unsigned int number = 0;
    CString text;
    EXPECT_TRUE(stream.ReadUInt(number));
    EXPECT_TRUE(stream.ReadString(text));
    EXPECT_EQ(number, 258u);
    EXPECT_STREQ(text.data, "hi");
    EXPECT_EQ(stream.GetPosition(), 7u);
    // At position 7 of 7 no byte is left to hold a NUL, so a further ReadString fails.
    EXPECT_FALSE(stream.ReadString(text));
    EXPECT_FALSE(stream.Write("x", 1)); // opened for reading only

    // Position 4 is where the string starts, straight after the 4-byte number.
    EXPECT_TRUE(stream.SetPosition(4));
    EXPECT_TRUE(stream.ReadString(text));
    EXPECT_STREQ(text.data, "hi");

    // Seeking past the end is allowed; the read there fails.
    EXPECT_TRUE(stream.SetPosition(100));
    char byte;
    EXPECT_FALSE(stream.Read(&byte, 1));
}

TEST_F(FileStreamTest, ShortReadKeepsWhatItRead)
{
    std::string path = WriteFile("abc.txt", "abc");
    FileStream stream;
    ASSERT_TRUE(stream.OpenRead(path.c_str()));
    char out[5] = {'.', '.', '.', '.', '.'};
    // Asking for 5 bytes of a 3-byte file fails, yet the 3 bytes found are stored and the position
    // moves to 3. The two dots left at the end show that nothing was written past them.
    EXPECT_FALSE(stream.Read(out, 5));
    EXPECT_EQ(std::string(out, 5), "abc..");
    EXPECT_EQ(stream.GetPosition(), 3u);
}

// Positional reads answer what is there at the place asked and leave the stream's own
// position, and what its buffer holds, as they were.
TEST_F(FileStreamTest, ReadAtLeavesThePositionAlone)
{
    std::string path = WriteFile("digits.txt", "0123456789");
    FileStream stream;
    char out[8] = {};
    EXPECT_EQ(stream.ReadAt(0, out, 1), -1) << "no file open";
    ASSERT_TRUE(stream.OpenRead(path.c_str()));
    char first[2];
    ASSERT_TRUE(stream.Read(first, 2));

    struct Case
    {
        unsigned long long position;
        unsigned long long count;
        long long answer;
        std::string bytes;
    };
    // Each row gives a position, a count, the expected return and the bytes expected. From 8 only
    // "89" is left, so 2 of 8 come back. At or past the end (10 and 100) the answer is 0, and a
    // count of 0 reads nothing. Only the unopened stream above gives -1.
    const Case cases[] = {
        {3, 4, 4, "3456"}, {8, 8, 2, "89"}, {10, 1, 0, ""}, {100, 1, 0, ""}, {0, 0, 0, ""},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.position);
        std::fill(std::begin(out), std::end(out), '.');
        EXPECT_EQ(stream.ReadAt(row.position, out, row.count), row.answer);
        // Only the first max(answer, 0) bytes are compared, so a 0 answer compares the empty
        // string.
        EXPECT_EQ(std::string(out, size_t(std::max<long long>(row.answer, 0))), row.bytes);
    }
    // After every ReadAt the position is still 2 from the earlier Read, and the next sequential
    // read carries on with "234".
    EXPECT_EQ(stream.GetPosition(), 2u);
    char next[3];
    ASSERT_TRUE(stream.Read(next, 3));
    EXPECT_EQ(std::string(next, 3), "234");
}

// The stream starts with a file open at position 2. After a failed OpenRead or OpenWrite it holds
// no file: reads and seeks fail and the position reads 0, so the earlier file is not read by
// accident.
TEST_F(FileStreamTest, FailedOpenClosesThePreviousFile)
{
    std::string path = WriteFile("a.txt", "abc");
    std::string missingFile = PathOf("missing.txt");
    std::string inMissingFolder = PathOf("no-folder/new.txt");
    struct Case
    {
        const char* name;
        std::function<bool(FileStream&)> open;
    };
    const Case cases[] = {
        {"read a missing file", [&](FileStream& s) { return s.OpenRead(missingFile.c_str()); }},
        {"write into a missing folder",
         [&](FileStream& s) { return s.OpenWrite(inMissingFolder.c_str()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileStream stream;
        ASSERT_TRUE(stream.OpenRead(path.c_str()));
        ASSERT_TRUE(stream.SetPosition(2));
        EXPECT_FALSE(c.open(stream));
        char byte;
        EXPECT_FALSE(stream.Read(&byte, 1));
        EXPECT_FALSE(stream.SetPosition(0));
        EXPECT_EQ(stream.GetPosition(), 0u);
    }
}

TEST_F(FileStreamTest, OpenWriteTruncates)
{
    std::string path = WriteFile("old.txt", "hello");
    FileStream stream;
    ASSERT_TRUE(stream.OpenWrite(path.c_str()));
    EXPECT_TRUE(stream.Write("ab", 2));
    EXPECT_TRUE(stream.Close());
    // The old file held 5 bytes and now holds 2, so OpenWrite cut the old content away instead of
    // overwriting it in place.
    EXPECT_EQ(std::filesystem::file_size(path), 2u);
}

TEST_F(FileStreamTest, CloseReportsAFailedFlush)
{
    // Only the device refuses writes: a plain file left at that path by accident takes them.
    struct stat device;
    // S_ISCHR confirms the path is a character device, because /dev/full accepts the open and
    // refuses every write only when it is the real device.
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
        GTEST_SKIP() << "no /dev/full device";
    FileStream stream;
    if (!stream.OpenWrite("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The byte only reaches the stdio buffer; the device refuses it when flushed.
    EXPECT_TRUE(stream.Write("x", 1));
    // The refused flush shows up as false from Close. The second Close returns true because the
    // first one released the file.
    EXPECT_FALSE(stream.Close());
    EXPECT_TRUE(stream.Close()); // nothing open any more
}

TEST_F(FileStreamTest, ReadCompleteReturnsTheWholeFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // ReadComplete must replace "previous" with exactly the file's bytes, including a NUL inside
    // them. The length counts every byte, and an empty file gives length 0.
    const Case cases[] = {
        {"empty", ""},
        {"nul inside", std::string("x\0y", 3)},
        {"text", "hello\nworld"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = WriteFile("whole.txt", c.bytes);
        FileStream stream;
        CString out("previous");
        EXPECT_TRUE(stream.ReadComplete(path.c_str(), out));
        EXPECT_EQ(std::string(out.data, out.length), c.bytes);
        // A NUL follows the last byte even when the bytes already hold one, so data still works as
        // a C string.
        EXPECT_EQ(out.data[out.length], '\0');
        // The file stays open at its end.
        EXPECT_EQ(stream.GetPosition(), c.bytes.size());
        char byte;
        EXPECT_FALSE(stream.Read(&byte, 1));
    }
}

TEST_F(FileStreamTest, ReadCompleteFailsWithoutASize)
{
    std::string folder = MakeFolder("folder");
    MakeFolder("folder/inside");
    // A missing path and a folder both fail. The folder holds a subfolder, so it is not empty. In
    // both cases out keeps its old text.
    const std::string paths[] = {PathOf("missing.txt"), folder};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        FileStream stream;
        CString out("unchanged");
        EXPECT_FALSE(stream.ReadComplete(path.c_str(), out));
        EXPECT_STREQ(out.data, "unchanged");
    }
}

TEST_F(FileStreamTest, ReadCompleteRefusesFilesBeyondAStringsLength)
{
    // Sparse files: the size alone must be refused, before anything is allocated or read.
    const unsigned long long sizes[] = {UINT_MAX, 1ull << 32, (1ull << 32) + 1};
    // UINT_MAX is a size no unsigned length can hold together with a NUL after it. 2^32 and 2^32 +
    // 1 become 0 and 1 when cut to 32 bits, so a size shortened to unsigned int would look tiny.
    for (unsigned long long size : sizes)
    {
        SCOPED_TRACE(size);
        std::string path = WriteFile("huge.bin", "");
        // GTEST_SKIP returns from the whole test, so a filesystem that refuses truncate skips the
        // remaining sizes as well.
        if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
            GTEST_SKIP() << "no sparse files here";
        FileStream stream;
        CString out("unchanged");
        EXPECT_FALSE(stream.ReadComplete(path.c_str(), out));
        EXPECT_STREQ(out.data, "unchanged");
    }
}

class FileStreamListingTest : public FileStreamTest
{
protected:
    // The base SetUp runs first, so the temporary folder is checked before anything is made in it.
    // The tree holds the files b, a, Z and .hidden, and the folders sub (with deeper inside),
    // adir, empty, .svn and .git. It also holds loop, a link back to root itself.
    void SetUp() override
    {
        FileStreamTest::SetUp();
        root_ = MakeFolder("root");
        for (const char* file :
             {"root/b.txt", "root/a.txt", "root/Z.txt", "root/.hidden", "root/sub/c.txt",
              "root/sub/deeper/d.txt", "root/adir/a.txt", "root/.svn/entries", "root/.git/HEAD"})
        {
            // The parent folders are created first, because the ofstream in WriteFile does not
            // make folders.
            std::filesystem::create_directories(std::filesystem::path(PathOf(file)).parent_path());
            WriteFile(file, "x");
        }
        MakeFolder("root/empty");
        // A link to a folder is listed as a file and never walked, so it cannot loop.
        std::filesystem::create_directory_symlink(".", PathOf("root/loop"));
    }

    std::string root_;
};

TEST_F(FileStreamListingTest, ListFilesKeepsHiddenFilesAndDropsFolders)
{
    FileStream stream;
    Listing listing;
    stream.ListFiles(root_.c_str(), listing);
    // The order is by byte value: '.' (46) and 'Z' (90) come before 'a' (97). Folders are left
    // out, while the link loop counts as a file. Only names come back, not paths.
    EXPECT_EQ(Names(listing),
              (std::vector<std::string>{".hidden", "Z.txt", "a.txt", "b.txt", "loop"}));
}

TEST_F(FileStreamListingTest, ListDirectoriesSkipsDotNames)
{
    FileStream stream;
    Listing listing;
    stream.ListDirectories(root_.c_str(), listing);
    // The dot-named folders .svn and .git are dropped, and loop is not listed here because it
    // counts as a file.
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"adir", "empty", "sub"}));
}

TEST_F(FileStreamListingTest, ListFilesRecursiveWalksSubfoldersAtTheirSortedPlace)
{
    FileStream stream;
    Listing listing;
    stream.ListFilesRecursive(root_.c_str(), listing);
    // One sorted pass over root walks each subfolder at its own place. Root's a.txt comes before
    // adir's a.txt, since "a.txt" sorts before "adir". sub's c.txt and then the d.txt in deeper
    // follow loop. empty adds nothing, and nothing from .svn or .git appears.
    EXPECT_EQ(Names(listing), (std::vector<std::string>{".hidden", "Z.txt", "a.txt", "a.txt",
                                                        "b.txt", "loop", "c.txt", "d.txt"}));
}

TEST_F(FileStreamListingTest, ListingsAppendAndIgnoreMissingFolders)
{
    FileStream stream;
    Listing listing;
    CString kept("kept");
    listing.Add(kept);
    std::string sub = root_ + "/sub";
    std::string missing = root_ + "/missing";
    stream.ListFiles(sub.c_str(), listing);
    stream.ListDirectories(sub.c_str(), listing);
    stream.ListFiles(missing.c_str(), listing);
    stream.ListDirectories(missing.c_str(), listing);
    stream.ListFilesRecursive(missing.c_str(), listing);
    // Results are appended after the existing entry "kept". sub contributes one file, c.txt, and
    // one folder, deeper. Each call on a missing folder adds nothing and does not stop the test.
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"kept", "c.txt", "deeper"}));
}

// A FIFO would block a plain open until a writer came, and a device may never end:
// neither is opened for reading, and each is named in one line.
TEST_F(FileStreamTest, OnlyRegularFilesOpenForReading)
{
    const std::string fifoPath = PathOf("scene.y3d");
    const Mox::UnblockedFifo fifo(fifoPath);
    ASSERT_TRUE(fifo.Made());
    const std::string linkPath = PathOf("link.y3d");
    ASSERT_EQ(symlink(fifoPath.c_str(), linkPath.c_str()), 0);
    // The link is refused as well, and the message names the link's own path as it was given.
    // /dev/zero is a device whose reads never end.
    for (const std::string& path : {fifoPath, linkPath, std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        FileStream stream;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(stream.OpenRead(path.c_str()));
        CString bytes("kept");
        EXPECT_FALSE(stream.ReadComplete(path.c_str(), bytes));
        // Stdout is captured across both calls, and the check only needs the error line to appear
        // somewhere in the printed text.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(bytes.data), "kept");
        EXPECT_NE(printed.find("ERROR: \"" + path + "\" is not a regular file; skipped\n"),
                  std::string::npos)
            << printed;
    }
}
