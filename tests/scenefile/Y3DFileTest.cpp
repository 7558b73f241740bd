/*
 * Tests for the y3d loader. Each test writes scene files into the fixture's media folder and loads
 * them with Load or SetMediaPath. It then checks three things: the per-file lists of record kinds,
 * names and offsets; the payloads read back from plain, compressed and scrambled records; and the
 * order in which lookups find records. Collision reports from CheckResourceCollisions are checked
 * as well. Printed captures the text a call writes, so each test compares error output exactly,
 * and a test that expects silence compares it with the empty string.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DFile.h"

#include <gtest/gtest.h>
#include <string>

using Mox::CString;
using Mox::Y3DFile;
using Mox::Y3DRecordRef;
using Mox::Y3DStorage;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::Record;

namespace {

// The fixture adds nothing of its own; every test uses the MediaFolder helpers as they stand.
class Y3DFileTest : public Mox::TestSupport::MediaFolder
{};

TEST_F(Y3DFileTest, MediaPathEndsWithOneSlash)
{
    // The folder is given with and without a trailing slash, and both forms must come back with
    // exactly one slash appended to the folder's path.
    for (const std::string suffix : {"", "/"})
    {
        SCOPED_TRACE("suffix \"" + suffix + "\"");
        Y3DFile loader(nullptr);
        loader.SetMediaPath(CString((Dir() + suffix).c_str()), false);
        EXPECT_EQ(std::string(loader.GetMediaPath().Data()), Dir() + "/");
    }
}

// The records mix stored forms so that the offsets found by scanning can be compared with the
// offsets WriteScene laid out. The 0x4242 record with an empty payload must be listed like the
// others.
TEST_F(Y3DFileTest, ScanStepsByStoredLength)
{
    // A compressed record is far shorter stored than plain: stepping by the plain size
    // would miss the records after it.
    const std::string big(4000, 'x');
    // WriteScene fills this with the kind, name and offset of each record it writes, in file
    // order.
    Mox::Y3DIndexEntry written;
    WriteScene({"level.y3d",
                {Record(Mox::kY3DMesh, "packed", big, Y3DStorage::Compressed),
                 Record(Mox::kY3DTexture, "plain", "abc"),
                 Record(Mox::kY3DScriptChunk, "chunk", big, Y3DStorage::Scrambled),
                 Record(0x4242, "odd kind", "")}},
               &written);

    auto loader = Load();
    ASSERT_EQ(loader->files.length, 1u);
    const Mox::SMediaFileInfo& entry = *loader->files.data[0];
    EXPECT_STREQ(entry.fileName.Data(), "level.y3d");
    // The entry keeps parallel kinds, names and offsets arrays, with one slot per record in file
    // order.
    ASSERT_EQ(entry.kinds.length, written.records.size());
    for (uint32_t index = 0; index < entry.kinds.length; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(entry.kinds.data[index], written.records[index].kind);
        EXPECT_EQ(entry.names.data[index].Data(), written.records[index].name);
        EXPECT_EQ(entry.offsets.data[index], written.records[index].offset);
    }
    // The second record starts before 4000 bytes, so the compressed first record takes less room
    // than its plain size.
    EXPECT_LT(written.records[1].offset, big.size());
}

TEST_F(Y3DFileTest, StoredFormsReadBack)
{
    const std::string text = "function update() return 42 end -- padding padding padding";
    WriteScene({"a.y3d",
                {Record(Mox::kY3DMesh, "plain", text),
                 Record(Mox::kY3DMesh, "packed", text, Y3DStorage::Compressed),
                 Record(Mox::kY3DScriptChunk, "chunk", text, Y3DStorage::Scrambled),
                 Record(Mox::kY3DMesh, "empty", "")}});
    auto loader = Load();

    // Each case gives the record's name, the kind to look for, whether to read it as scrambled,
    // and the payload expected.
    struct Case
    {
        const char* name;
        uint16_t kind;
        bool scrambled;
        std::string expected;
    };
    const Case cases[] = {{"plain", Mox::kY3DMesh, false, text},
                          {"packed", Mox::kY3DMesh, false, text},
                          {"chunk", Mox::kY3DScriptChunk, true, text},
                          {"empty", Mox::kY3DMesh, false, ""}};
    // Every stored form must read back to the text written, the empty record must read back to an
    // empty string, and no read may print anything.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string payload;
        std::string printed = Printed([&] {
            EXPECT_TRUE(ReadPayload(*loader, c.name, c.kind, c.kind, payload, c.scrambled));
        });
        EXPECT_EQ(payload, c.expected);
        EXPECT_EQ(printed, "");
    }
}

// For a plain record, UnCompressHelper hands back the file stream itself instead of filling the
// memory stream. The file is left positioned at the start of the payload.
TEST_F(Y3DFileTest, PlainPayloadIsReadFromTheFileItself)
{
    WriteScene({"a.y3d",
                {Record(Mox::kY3DMesh, "first", "12345"), Record(Mox::kY3DMesh, "m", "payload")}});
    auto loader = Load();
    Y3DRecordRef at;
    ASSERT_TRUE(loader->FindRecord(CString("m"), Mox::kY3DMesh, Mox::kY3DMesh, at));
    Mox::FileStream file;
    Mox::MemoryStream memory;
    Mox::Y3DRecordHeader header;
    // OpenRecord fills header from the record found by FindRecord and leaves the file just after
    // that header.
    ASSERT_TRUE(loader->OpenRecord(at, file, header));
    Mox::IStream* stream = nullptr;
    loader->UnCompressHelper(file, memory, stream, unsigned(header.HeaderLength()), header.size,
                             header.compressedSize, false);
    EXPECT_EQ(stream, &file);
    // First record: 11 + 5 + 5 bytes; this header: 11 + 1.
    EXPECT_EQ(file.GetPosition(), 21u + 12u);
}

TEST_F(Y3DFileTest, ScrambledChunksUseTheSeedSetting)
{
    // SetScrambleSeed is static, so the seed is shared by every loader. The guard is held across
    // the change made near the end of the test.
    Mox::TestSupport::ScrambleSeedGuard guard;
    const std::string text = "print('scrambled with a seed of our own')";
    // The third argument is the seed the writer scrambles the chunk with.
    WriteScene({"a.y3d", {Record(Mox::kY3DScriptChunk, "main", text, Y3DStorage::Scrambled)}},
               nullptr, 1234567);
    auto loader = Load();

    std::string payload;
    std::string printed = Printed([&] {
        // With the loader's seed not matching the writer's, the read fails and a zlib error is
        // printed.
        EXPECT_FALSE(ReadPayload(*loader, "main", Mox::kY3DScriptChunk, Mox::kY3DScriptChunk,
                                 payload, true));
    });
    // An rfind from position 0 checks that the printed text starts with this prefix.
    EXPECT_EQ(printed.rfind("ERROR | zlib: ", 0), 0u) << printed;

    // Once the loader's seed matches the writer's, the same record reads back whole.
    Y3DFile::SetScrambleSeed(1234567);
    ASSERT_TRUE(
        ReadPayload(*loader, "main", Mox::kY3DScriptChunk, Mox::kY3DScriptChunk, payload, true));
    EXPECT_EQ(payload, text);
}

TEST_F(Y3DFileTest, FirstMatchWinsInListingOrder)
{
    // Written in the opposite order to the listing, which is sorted by name.
    WriteScene(
        {"b.y3d",
         {Record(Mox::kY3DMesh, "m", "from b"), Record(Mox::kY3DScriptChunk, "s", "b chunk")}});
    WriteScene({"a.y3d",
                {Record(Mox::kY3DTexture, "m", "texture m"), Record(Mox::kY3DMesh, "m", "from a"),
                 Record(Mox::kY3DScriptChunk, "s", "a chunk")}});
    auto loader = Load();
    // Lookups go through files in listing order and then through records in index order. That is
    // why a.y3d's mesh "m" is found before b.y3d's, although b.y3d was written first.
    EXPECT_EQ(FileNames(*loader), (std::vector<std::string>{"a.y3d", "b.y3d"}));

    std::string payload;
    ASSERT_TRUE(ReadPayload(*loader, "m", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    EXPECT_EQ(payload, "from a");
    ASSERT_TRUE(ReadPayload(*loader, "m", Mox::kY3DTexture, Mox::kY3DTexture, payload));
    EXPECT_EQ(payload, "texture m");
    // Names match case by case, and the kind must match too, so "M" and kind 33 find nothing.
    EXPECT_FALSE(ReadPayload(*loader, "M", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    EXPECT_FALSE(ReadPayload(*loader, "m", 33, 33, payload));

    // Going on past a match finds the later ones in index order, as the script-chunk
    // lookup does to end with the last one.
    std::vector<std::string> chunks;
    // FindRecord starts its search at at. Stepping at.record past each hit makes the next call
    // resume there, and the search carries on into the next file.
    for (Y3DRecordRef at;
         loader->FindRecord(CString("s"), Mox::kY3DScriptChunk, Mox::kY3DScriptChunk, at);
         ++at.record)
    {
        ASSERT_TRUE(ReadPayloadAt(*loader, at, payload, false));
        chunks.push_back(payload);
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"a chunk", "b chunk"}));
}

// When WriteIndex has written an index file, the loader lists its entries instead of scanning the
// folder. b.y3d is never indexed, so it is never listed.
TEST_F(Y3DFileTest, IndexFileReplacesScanning)
{
    Mox::Y3DIndexEntry indexed;
    WriteScene({"a.y3d", {Record(Mox::kY3DMesh, "in a", "a")}}, &indexed);
    WriteScene({"b.y3d", {Record(Mox::kY3DMesh, "in b", "b")}});
    // Offsets are taken as they stand: this one points nowhere real.
    indexed.records.push_back({Mox::kY3DTexture, "ghost", 5000});
    WriteIndex({indexed});

    auto loader = Load();
    EXPECT_EQ(FileNames(*loader), (std::vector<std::string>{"a.y3d"}));
    EXPECT_EQ(RecordNames(*loader->files.data[0]), (std::vector<std::string>{"in a", "ghost"}));
    std::string payload;
    EXPECT_TRUE(ReadPayload(*loader, "in a", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    EXPECT_EQ(payload, "a");
    EXPECT_FALSE(ReadPayload(*loader, "in b", Mox::kY3DMesh, Mox::kY3DMesh, payload));
    Y3DRecordRef at;
    EXPECT_TRUE(loader->FindRecord(CString("ghost"), Mox::kY3DTexture, Mox::kY3DTexture, at));
    // FindRecord finds "ghost" by name and kind alone, but reading at its offset fails.
    EXPECT_FALSE(ReadPayloadAt(*loader, at, payload, false));
}

TEST_F(Y3DFileTest, SubfolderFilesGetEmptyEntriesWhenRecursive)
{
    WriteScene({"top.y3d", {Record(Mox::kY3DMesh, "top", "t")}});
    WriteScene({"sub/deep.y3d", {Record(Mox::kY3DMesh, "deep", "d")}});

    // Without recursion the walk does not enter "sub".
    EXPECT_EQ(FileNames(*Load(false)), (std::vector<std::string>{"top.y3d"}));
    auto loader = Load(true);
    // The walk lists "sub" at its sorted place, before "top.y3d".
    ASSERT_EQ(FileNames(*loader), (std::vector<std::string>{"deep.y3d", "top.y3d"}));
    // Listed by its bare name, it does not open under the media path.
    EXPECT_EQ(loader->files.data[0]->kinds.length, 0u);
    EXPECT_EQ(loader->files.data[1]->kinds.length, 1u);
}

// Setting the same path twice must leave a.y3d listed once. If it were listed twice, its "m" would
// pair with itself and CheckResourceCollisions would print.
TEST_F(Y3DFileTest, SecondMediaPathReplacesTheIndex)
{
    WriteScene({"a.y3d", {Record(Mox::kY3DMesh, "m", "a")}});
    Y3DFile loader(nullptr);
    loader.SetMediaPath(CString(Dir().c_str()), false);
    loader.SetMediaPath(CString(Dir().c_str()), false);
    EXPECT_EQ(FileNames(loader), (std::vector<std::string>{"a.y3d"}));
    EXPECT_EQ(Printed([&] { loader.CheckResourceCollisions(); }), "");
}

TEST_F(Y3DFileTest, CollisionsArePrintedPerPair)
{
    // Pairs are counted within a kind, across files too. The three "m" meshes (two in a.y3d, one
    // in b.y3d) give three pairs. The two "node" records and the texture "m" differ in kind, so
    // they print nothing.
    WriteScene({"a.y3d",
                {Record(Mox::kY3DMesh, "m", "1"), Record(Mox::kY3DGroupNode, "node", ""),
                 Record(Mox::kY3DGeometryNode, "node", ""), Record(Mox::kY3DMesh, "m", "2")}});
    WriteScene({"b.y3d", {Record(Mox::kY3DMesh, "m", "3"), Record(Mox::kY3DTexture, "m", "")}});
    auto loader = Load();
    // Three records of one kind and name make three pairs; kinds never mix.
    EXPECT_EQ(Printed([&] { loader->CheckResourceCollisions(); }),
              "ERROR: double-def found (\"m\")!\n"
              "ERROR: double-def found (\"m\")!\n"
              "ERROR: double-def found (\"m\")!\n");
}

// Past 100 pairs the rest are counted on one line: thousands of records of one name would
// otherwise print millions of lines.
TEST_F(Y3DFileTest, CollisionsPastTheBoundAreCounted)
{
    struct Case
    {
        // With c.copies records named "a" there are c.copies * (c.copies - 1) / 2 pairs. 14 copies
        // give 91 pairs, 15 give 105, and 21 give 210.
        int copies; // records named "a" after two named "b", the last one in a second file
        int linesOfA;
        const char* summary;
    };
    // The "b" pair is printed first and counts against the 100, which leaves 99 lines for "a". For
    // 15 copies, 1 + 105 = 106 pairs means 6 are not printed; for 21 copies, 1 + 210 = 211 means
    // 111 are not printed.
    const Case cases[] = {
        {14, 91, ""},                                                // 1 + 91 pairs: all printed
        {15, 99, "ERROR: double-def: 6 more pairs not printed\n"},   // 1 + 105
        {21, 99, "ERROR: double-def: 111 more pairs not printed\n"}, // 1 + 210
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.copies);
        std::vector<Mox::Y3DRecordSpec> records = {Record(Mox::kY3DMesh, "b", ""),
                                                   Record(Mox::kY3DMesh, "b", "")};
        // Starting the loop at 1 puts c.copies - 1 records into a.y3d; the one in b.y3d makes
        // c.copies.
        for (int copy = 1; copy < c.copies; ++copy)
            records.push_back(Record(Mox::kY3DMesh, "a", ""));
        WriteScene({"a.y3d", records});
        WriteScene({"b.y3d", {Record(Mox::kY3DMesh, "a", "")}});
        auto loader = Load();

        std::string expected = "ERROR: double-def found (\"b\")!\n";
        for (int line = 0; line < c.linesOfA; ++line)
            expected += "ERROR: double-def found (\"a\")!\n";
        expected += c.summary;
        EXPECT_EQ(Printed([&] { loader->CheckResourceCollisions(); }), expected);
    }
}

// A folder that does not exist, even with recursion on, leaves files empty, and lookups then fail
// without printing.
TEST_F(Y3DFileTest, MissingFolderGivesAnEmptyIndex)
{
    Y3DFile loader(nullptr);
    loader.SetMediaPath(CString((Dir() + "/absent").c_str()), true);
    EXPECT_EQ(loader.files.length, 0u);
    Y3DRecordRef at;
    EXPECT_FALSE(loader.FindRecord(CString("m"), 0, 0xFFFF, at));
}

} // namespace
