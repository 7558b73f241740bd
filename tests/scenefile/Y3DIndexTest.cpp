/*
 * Tests how the y3d scan and index file cope with damaged input. SetUp writes a.y3d with three
 * plain records and b.y3d with one, keeping a.y3d's bytes and both index entries. Each test then
 * overwrites a.y3d or out.indx with altered bytes and loads. The cases are record headers whose
 * sizes cannot be stepped over, files and index files cut short, index counts larger than the
 * bytes left, and index names outside the media folder. In each case b.y3d's record must still
 * read back.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "scenefile/Y3DIndex.h"

#include <gtest/gtest.h>
#include <string>

using Mox::CString;
using Mox::Y3DIndexEntry;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::PutU32;
using Mox::TestSupport::Record;

namespace {

// a.y3d holds three plain records, b.y3d one that must survive whatever a.y3d does.
class Y3DIndexTest : public Mox::TestSupport::MediaFolder
{
protected:
    void SetUp() override
    {
        MediaFolder::SetUp();
        // good_ keeps a.y3d's bytes as written, and aIndex_ keeps its record offsets, so tests can
        // patch fields at known places.
        good_ = WriteScene(
            {"a.y3d",
             {Record(Mox::kY3DMesh, "first", "111"), Record(Mox::kY3DMesh, "second", "2222"),
              Record(Mox::kY3DMesh, "third", "33")}},
            &aIndex_);
        WriteScene({"b.y3d", {Record(Mox::kY3DMesh, "survivor", "alive")}}, &bIndex_);
    }

    // at() throws if record is past the three records SetUp wrote.
    uint32_t OffsetOf(size_t record) const { return aIndex_.records.at(record).offset; }

    void ExpectSurvivor(Mox::Y3DFile& loader)
    {
        std::string payload;
        EXPECT_TRUE(ReadPayload(loader, "survivor", Mox::kY3DMesh, Mox::kY3DMesh, payload));
        EXPECT_EQ(payload, "alive");
    }

    Bytes good_;
    Y3DIndexEntry aIndex_;
    Y3DIndexEntry bIndex_;
};

TEST_F(Y3DIndexTest, ScanRefusesHeadersThatCannotBeWalked)
{
    // "second" has a header of 11 + 6 = 17 bytes and sits at a non-zero offset.
    struct Case
    {
        const char* what;
        uint32_t size;
        uint32_t compressedSize;
    };
    // "second" has a 17-byte header, so sizes of 16 are too small to hold it. A zero size would
    // never move the scan on, and the two largest values would carry the offset past what 32 bits
    // hold.
    const Case cases[] = {
        {"size below the header", 16, 0},
        {"compressed size below the header", 21, 16},
        {"step of zero", 0, 0},
        {"step past 4 GiB", 0xFFFFFFFFu, 0},
        {"compressed step past 4 GiB", 21, 0xFFFFFFF0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good_;
        // The size field sits 2 bytes into the record header and the compressed size 6 bytes in.
        PutU32(bytes, OffsetOf(1) + 2, c.size);
        PutU32(bytes, OffsetOf(1) + 6, c.compressedSize);
        WriteBytes("a.y3d", bytes);

        std::unique_ptr<Mox::Y3DFile> loader;
        // Each bad header prints one error naming the record and its offset. The scan of a.y3d
        // stops after "first", and b.y3d is still scanned.
        EXPECT_EQ(Printed([&] { loader = Load(); }),
                  "ERROR | y3d: bad sizes in record \"second\" at " + std::to_string(OffsetOf(1)) +
                      " of \"a.y3d\"\n");
        ASSERT_EQ(FileNames(*loader), (std::vector<std::string>{"a.y3d", "b.y3d"}));
        EXPECT_EQ(RecordNames(*loader->files.data[0]), (std::vector<std::string>{"first"}));
        ExpectSurvivor(*loader);
    }
}

TEST_F(Y3DIndexTest, TruncatedRecordIsIndexedButRefusedWhenRead)
{
    // Dropping the last byte cuts into "third"'s payload. The scan only steps over headers, so all
    // three records are listed without a word. The size check fails only when "third" is read.
    WriteBytes("a.y3d", Bytes(good_.begin(), good_.end() - 1));
    std::unique_ptr<Mox::Y3DFile> loader;
    EXPECT_EQ(Printed([&] { loader = Load(); }), "");
    EXPECT_EQ(RecordNames(*loader->files.data[0]),
              (std::vector<std::string>{"first", "second", "third"}));

    std::string payload;
    EXPECT_EQ(Printed([&] {
                  EXPECT_FALSE(
                      ReadPayload(*loader, "third", Mox::kY3DMesh, Mox::kY3DMesh, payload));
              }),
              "ERROR | y3d: bad sizes in record \"third\" at " + std::to_string(OffsetOf(2)) +
                  " of \"a.y3d\"\n");
    EXPECT_TRUE(ReadPayload(*loader, "second", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    EXPECT_EQ(payload, "2222");
}

TEST_F(Y3DIndexTest, HeaderCutShortEndsTheScanQuietly)
{
    // Inside the third record's name: its header cannot be read.
    WriteBytes("a.y3d", Bytes(good_.begin(), good_.begin() + OffsetOf(2) + 12));
    std::unique_ptr<Mox::Y3DFile> loader;
    // A header that cannot be read whole ends the file's scan without an error, keeping the
    // records before it.
    EXPECT_EQ(Printed([&] { loader = Load(); }), "");
    EXPECT_EQ(RecordNames(*loader->files.data[0]), (std::vector<std::string>{"first", "second"}));
    ExpectSurvivor(*loader);
}

TEST_F(Y3DIndexTest, IndexedOffsetOntoABadHeaderIsRefusedWhenRead)
{
    Bytes bytes = good_;
    // A size of 3 is below "second"'s header length. The index then points straight at that
    // header, so no scan ever sees it.
    PutU32(bytes, OffsetOf(1) + 2, 3);
    WriteBytes("a.y3d", bytes);
    WriteIndex({{"a.y3d", {{Mox::kY3DMesh, "second", OffsetOf(1)}}}, bIndex_});

    auto loader = Load();
    std::string payload;
    EXPECT_EQ(Printed([&] {
                  EXPECT_FALSE(
                      ReadPayload(*loader, "second", Mox::kY3DMesh, Mox::kY3DMesh, payload));
              }),
              "ERROR | y3d: bad sizes in record \"second\" at " + std::to_string(OffsetOf(1)) +
                  " of \"a.y3d\"\n");
    ExpectSurvivor(*loader);
}

TEST_F(Y3DIndexTest, IndexCountsAreWeighedAgainstTheBytesLeft)
{
    const Bytes index = Mox::Y3DWriter::EncodeIndex({aIndex_, bIndex_});
    // Entry a: count (4), "a.y3d\0" (6), then its record count.
    const size_t aRecordCount = 4 + 6;
    const size_t bStart = aRecordCount + 4 + (2 + 6 + 4) + (2 + 7 + 4) + (2 + 6 + 4);
    const size_t bRecordCount = bStart + 6;

    struct Case
    {
        const char* what;
        size_t at;
        uint32_t count;
        std::vector<std::string> files;
        std::string printed;
    };
    // A count that cannot fit in the bytes left is refused with an error, keeping only the entries
    // already read. A file count of 3 over two entries just ends at the file's end, silently.
    const Case cases[] = {
        {"file count", 0, 4000000000u, {}, "ERROR | out.indx: count 4000000000 exceeds the file\n"},
        {"file count one too many", 0, 3, {"a.y3d", "b.y3d"}, ""},
        {"first record count",
         aRecordCount,
         0xFFFFFFFFu,
         {},
         "ERROR | out.indx: count 4294967295 exceeds the file\n"},
        {"second record count",
         bRecordCount,
         100,
         {"a.y3d"},
         "ERROR | out.indx: count 100 exceeds the file\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = index;
        PutU32(bytes, c.at, c.count);
        WriteBytes("out.indx", bytes);
        std::unique_ptr<Mox::Y3DFile> loader;
        EXPECT_EQ(Printed([&] { loader = Load(); }), c.printed);
        EXPECT_EQ(FileNames(*loader), c.files);
    }
}

TEST_F(Y3DIndexTest, TruncatedIndexKeepsTheEntriesReadWhole)
{
    const Bytes index = Mox::Y3DWriter::EncodeIndex({aIndex_, bIndex_});
    // Cutting 3 bytes breaks b's last record. b's entry is dropped without an error, while a's,
    // read whole, keeps all three records.
    WriteBytes("out.indx", Bytes(index.begin(), index.end() - 3));
    std::unique_ptr<Mox::Y3DFile> loader;
    EXPECT_EQ(Printed([&] { loader = Load(); }), "");
    EXPECT_EQ(FileNames(*loader), (std::vector<std::string>{"a.y3d"}));
    EXPECT_EQ(loader->files.data[0]->kinds.length, 3u);
}

TEST_F(Y3DIndexTest, IndexNamesStayInsideTheMediaFolder)
{
    Y3DIndexEntry nested;
    WriteScene({"sub/c.y3d", {Record(Mox::kY3DMesh, "nested", "deep")}}, &nested);
    auto named = [&](const std::string& name) {
        Y3DIndexEntry entry = aIndex_;
        entry.fileName = name;
        return entry;
    };
    // Absolute names and names that climb out through ".." are refused, each with its own line.
    // The nested "sub/c.y3d" is kept. Accepted entries stay in index order, not sorted.
    WriteIndex({named("/etc/a.y3d"), named("../a.y3d"), nested, named("sub/../../a.y3d"),
                named(".."), aIndex_, bIndex_});

    std::unique_ptr<Mox::Y3DFile> loader;
    EXPECT_EQ(Printed([&] { loader = Load(); }),
              "ERROR | out.indx: refused file name \"/etc/a.y3d\"\n"
              "ERROR | out.indx: refused file name \"../a.y3d\"\n"
              "ERROR | out.indx: refused file name \"sub/../../a.y3d\"\n"
              "ERROR | out.indx: refused file name \"..\"\n");
    EXPECT_EQ(FileNames(*loader), (std::vector<std::string>{"sub/c.y3d", "a.y3d", "b.y3d"}));
    std::string payload;
    EXPECT_TRUE(ReadPayload(*loader, "nested", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    EXPECT_EQ(payload, "deep");
    ExpectSurvivor(*loader);
}

// A name is inside the folder when it is not absolute and no slash-separated part is exactly "..".
// Names such as "a..b.y3d", "..." and "sub/..a" pass; an empty part, as in "sub//../a", does not
// hide the "..".
TEST(Y3DIsMediaName, RefusesWhatCouldLeaveTheFolder)
{
    struct Case
    {
        std::string name;
        bool inside;
    };
    const Case cases[] = {
        {"a.y3d", true},
        {"sub/a.y3d", true},
        {"./a.y3d", true},
        {"a..b.y3d", true},
        {"...", true},
        {"sub/..a", true},
        {"/a.y3d", false},
        {"..", false},
        {"../a.y3d", false},
        {"sub/..", false},
        {"sub/../a", false},
        {"sub//../a", false},
        {std::string("a\0/../../b", 10), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString name;
        // The length is set explicitly so that the bytes after the embedded nul in the last case
        // are checked too.
        name.Set(c.name.data(), unsigned(c.name.size()));
        EXPECT_EQ(Mox::Y3DIsMediaName(name), c.inside);
    }
}

} // namespace
