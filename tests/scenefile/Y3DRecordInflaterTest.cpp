/*
 * Checks how stored records are inflated into plain payloads. Scenes are written through the
 * MediaFolder fixture, and their records are then read through the loader, through
 * Y3DInflateRecord, or through a kept Y3DRecordInflater. Each path has to give compressed and
 * scrambled payloads back byte for byte, whatever the order of records. Each path also has to
 * report bad sizes and spoilt streams as zlib errors, and a failed record must not disturb the
 * records read after it. Blocks that InflateInto lends to MemoryStreams have to come back through
 * Recycle, and a block still lent must never be handed out to a second stream.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "foundation/MemoryStream.h"
#include "scenefile/Y3DRecordHeader.h"
#include "scenefile/Y3DRecordInflater.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Mox::Y3DStorage;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::PutU32;
using Mox::TestSupport::Record;

namespace {

std::string Text()
{
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "vertex " + std::to_string(line * 7919 % 1000) + "\n";
    return text;
}

// Shares one scene of three records, so tests can seek to each record by its index offset and read
// its header themselves.
class Y3DRecordInflaterTest : public Mox::TestSupport::MediaFolder
{
protected:
    // a.y3d holding records 0 to 2: `large` and `small` compressed, `small` scrambled as a
    // script chunk; opened in `mixedFile`.
    void WriteMixedRecords()
    {
        // WriteScene fills mixedIndex, whose records[i].offset is where record i's header starts
        // in a.y3d.
        WriteScene({"a.y3d",
                    {Record(Mox::kY3DMesh, "large", large, Y3DStorage::Compressed),
                     Record(Mox::kY3DMesh, "small", small, Y3DStorage::Compressed),
                     Record(Mox::kY3DScriptChunk, "chunk", small, Y3DStorage::Scrambled)}},
                   &mixedIndex);
        ASSERT_TRUE(mixedFile.OpenRead((Dir() + "/a.y3d").c_str()));
    }

    // Several times longer than `small`, so a buffer sized for this record holds stale bytes past
    // `small`'s end when the two share a buffer.
    const std::string large = Text() + Text() + "tail";
    const std::string small = "short text, short text";
    Mox::Y3DIndexEntry mixedIndex;
    Mox::FileStream mixedFile;
};

TEST_F(Y3DRecordInflaterTest, InflationFaultsAreReportedAndSurvived)
{
    const std::string text = Text();
    Mox::Y3DIndexEntry index;
    const Bytes good = WriteScene({"a.y3d",
                                   {Record(Mox::kY3DMesh, "packed", text, Y3DStorage::Compressed),
                                    Record(Mox::kY3DMesh, "other", "still here")}},
                                  &index);
    // Header length of the "packed" record: 11 for the fixed fields and the name's terminator,
    // plus the 6 letters of "packed".
    const uint32_t headerLength = 11 + 6;
    // The header's size field counts the header as well as the payload, so a correct size is the
    // header length plus the text's length.
    const uint32_t plainSize = headerLength + uint32_t(text.size());
    // The stored stream runs from the end of the first record's header to the start of the second
    // record, assuming the first record begins at offset 0.
    const uint32_t storedLength = uint32_t(index.records[1].offset) - headerLength;

    struct Case
    {
        const char* what;
        uint32_t size;
        bool spoilStream;
        std::string printed;
        bool read;
        std::string payload;
    };
    // A size too large still reads, padded with zero bytes after a size-diff message. A size too
    // small fails with a buffer error. Sizes past 1032 output bytes per stored byte, which is
    // deflate's largest expansion, are refused as bad sizes before any inflation.
    const Case cases[] = {
        {"good", plainSize, false, "", true, text},
        {"spoilt stream", plainSize, true, "ERROR | zlib: data error\n", false, ""},
        {"inflates short", plainSize + 10, false, "ERROR | zlib: size-diff\n", true,
         text + std::string(10, '\0')},
        {"inflates long", plainSize - 10, false, "ERROR | zlib: buffer error\n", false, ""},
        {"more than deflate can give", headerLength + storedLength * 1032 + 1, false,
         "ERROR | zlib: bad sizes\n", false, ""},
        {"beyond any record block", 0xFFFFFFF0u, false, "ERROR | zlib: bad sizes\n", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        // Offset 2 of the file is the size field of the first record's header.
        PutU32(bytes, 2, c.size);
        if (c.spoilStream)
            bytes[headerLength] ^= 0xFF;
        WriteBytes("a.y3d", bytes);
        // A fresh loader for each case, so no state from an earlier case answers the read.
        auto loader = Load();

        std::string payload;
        EXPECT_EQ(Printed([&] {
                      EXPECT_EQ(
                          ReadPayload(*loader, "packed", Mox::kY3DMesh, Mox::kY3DMesh, payload),
                          c.read);
                  }),
                  c.printed);
        if (c.read)
        {
            EXPECT_EQ(payload, c.payload);
        }
        // Runs after every case, including failed ones: the record beside a faulty one must still
        // read.
        ASSERT_TRUE(ReadPayload(*loader, "other", Mox::kY3DMesh, Mox::kY3DMesh, payload));
        EXPECT_EQ(payload, "still here");
    }
}

TEST_F(Y3DRecordInflaterTest, HelperRefusesImpossibleSizes)
{
    WriteBytes("a.bin", Bytes(64, 0));
    Mox::FileStream file;
    ASSERT_TRUE(file.OpenRead((Dir() + "/a.bin").c_str()));
    Mox::MemoryStream memory;
    // A loader with no owner is enough to call the helper directly.
    Mox::Y3DFile loader(nullptr);

    struct Case
    {
        const char* what;
        unsigned int headerLength, size, compressedSize;
    };
    // Both sizes are checked against the header length; a size that is too small in either field
    // is refused just like a huge one.
    const Case cases[] = {
        {"size below the header", 20, 19, 30},
        {"compressed size below the header", 20, 30, 19},
        {"beyond any record block", 20, 0xFFFFFFFFu, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts non-null, so the test can see the helper clear it on refusal.
        Mox::IStream* out = &file;
        EXPECT_EQ(Printed([&] {
                      loader.UnCompressHelper(file, memory, out, c.headerLength, c.size,
                                              c.compressedSize, false);
                  }),
                  "ERROR | zlib: bad sizes\n");
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Y3DRecordInflaterTest, StoredBytesMissingGiveNoStream)
{
    // A stored length past the end of the file fails on the read, allocating only what
    // the file holds.
    WriteBytes("a.bin", Bytes(100, 0));
    Mox::FileStream file;
    ASSERT_TRUE(file.OpenRead((Dir() + "/a.bin").c_str()));
    std::string printed = Printed(
        [&] { EXPECT_EQ(Mox::Y3DInflateRecord(file, 20, 40, 0xF0000000u, false, 0), nullptr); });
    EXPECT_EQ(printed, "");
}

// One scratch buffer serves records of every size in any order: a record read after a
// larger one gets only its own stored bytes, scrambled or not.
TEST_F(Y3DRecordInflaterTest, AReusedScratchBufferGivesEachRecordItsOwnBytes)
{
    WriteMixedRecords();
    const auto inflate = [&](size_t record, std::vector<unsigned char>& scratch) {
        mixedFile.SetPosition(mixedIndex.records[record].offset);
        Mox::Y3DRecordHeader header;
        EXPECT_TRUE(header.Read(mixedFile));
        // Only script chunks are scrambled, so this flag decides whether the default seed is
        // applied.
        const bool scrambled = header.kind == Mox::kY3DScriptChunk;
        std::unique_ptr<char[]> plain = Mox::Y3DInflateRecord(
            mixedFile, uint32_t(header.HeaderLength()), header.size, header.compressedSize,
            scrambled, Mox::kDefaultScrambleSeed, &scratch);
        return plain ? std::string(plain.get(), header.PayloadLength()) : std::string("failed");
    };
    std::vector<unsigned char> scratch;
    // Small record 1 right after large record 0 reuses the grown buffer, and scrambled record 2
    // follows record 0 as well, so leftover bytes or a stale length would show up in the payloads.
    for (const size_t record : {0, 1, 2, 0, 2, 1})
    {
        SCOPED_TRACE(record);
        EXPECT_EQ(inflate(record, scratch), record == 0 ? large : small);
    }
}

// A kept inflater resets its state between records: one that failed halfway or came out
// short leaves nothing behind for the next.
TEST_F(Y3DRecordInflaterTest, AKeptInflaterStartsEveryRecordAfresh)
{
    WriteMixedRecords();
    // A single inflater serves every step, so any state left over from an earlier step would
    // change later results.
    Mox::Y3DRecordInflater inflater;

    struct Step
    {
        size_t record;
        int sizeChange; // to the size the header gives
        const char* printed;
        std::string payload;
    };
    const Step steps[] = {
        {0, 0, "", large},
        {0, -10, "ERROR | zlib: buffer error\n", "failed"},
        {1, 0, "", small},
        {2, 0, "", small},
        {1, 4, "ERROR | zlib: size-diff\n", small + std::string(4, '\0')},
        {0, 0, "", large},
        {2, 0, "", small},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message()
                     << "record " << step.record << ", size change " << step.sizeChange);
        mixedFile.SetPosition(unsigned(mixedIndex.records[step.record].offset));
        Mox::Y3DRecordHeader header;
        ASSERT_TRUE(header.Read(mixedFile));
        // A negative change wraps in uint32_t, so adding uint32_t(-10) gives header.size - 10.
        const uint32_t size = header.size + uint32_t(step.sizeChange);
        std::string payload = "failed";
        EXPECT_EQ(Printed([&] {
                      std::unique_ptr<char[]> plain = inflater.Inflate(
                          mixedFile, uint32_t(header.HeaderLength()), size, header.compressedSize,
                          header.kind == Mox::kY3DScriptChunk, Mox::kDefaultScrambleSeed);
                      if (plain)
                          payload.assign(plain.get(), size - header.HeaderLength());
                  }),
                  step.printed);
        EXPECT_EQ(payload, step.payload);
    }
}

// Blocks lent to memory streams come back and serve later records; a block still lent is
// never handed out twice, and a record that fails leaves its stream as it was.
TEST_F(Y3DRecordInflaterTest, LentBlocksComeBackForLaterRecords)
{
    WriteMixedRecords();
    Mox::Y3DRecordInflater inflater;
    const auto inflateInto = [&](size_t record, Mox::MemoryStream& memory, int sizeChange = 0) {
        mixedFile.SetPosition(unsigned(mixedIndex.records[record].offset));
        Mox::Y3DRecordHeader header;
        EXPECT_TRUE(header.Read(mixedFile));
        return inflater.InflateInto(memory, mixedFile, uint32_t(header.HeaderLength()),
                                    header.size + uint32_t(sizeChange), header.compressedSize,
                                    false, 0);
    };
    const auto contents = [](const Mox::MemoryStream& memory) {
        return std::string(memory.buffer, memory.length);
    };

    Mox::MemoryStream first;
    ASSERT_TRUE(inflateInto(0, first));
    EXPECT_EQ(contents(first), large);
    // Kept so the test can tell where this block goes after it is handed back.
    const char* lent = first.buffer;
    // Recycle takes back the lent block and leaves `first` with a different buffer and a length of
    // 0.
    inflater.Recycle(first);
    EXPECT_NE(first.buffer, lent);
    EXPECT_EQ(first.length, 0u);

    Mox::MemoryStream outer;
    Mox::MemoryStream inner;
    ASSERT_TRUE(inflateInto(1, outer));
    // Asked for while `outer` still holds the recycled block, so `inner` must be given a different
    // one.
    ASSERT_TRUE(inflateInto(1, inner));
    EXPECT_EQ(outer.buffer, lent); // the large record's block, taken back
    EXPECT_NE(inner.buffer, lent);
    EXPECT_EQ(contents(outer), small);
    EXPECT_EQ(contents(inner), small);
    // The block is large enough for the large record, which shows it is the recycled one and not a
    // new block sized for `small`.
    EXPECT_GE(outer.capacity, large.size());

    Mox::MemoryStream failed;
    const char* own = failed.buffer;
    EXPECT_EQ(Printed([&] { EXPECT_FALSE(inflateInto(0, failed, -10)); }),
              "ERROR | zlib: buffer error\n");
    // A failed inflation leaves the stream's own buffer and its zero length in place.
    EXPECT_EQ(failed.buffer, own);
    EXPECT_EQ(failed.length, 0u);
    // Hands both blocks back before the inflater is destroyed.
    inflater.Recycle(outer);
    inflater.Recycle(inner);
}

} // namespace
