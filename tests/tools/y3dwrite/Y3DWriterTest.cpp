/*
 * Checks the bytes the writer produces: the plain record header, compressed and scrambled payloads
 * checked against zlib and the scrambler's own generator, a file's record offsets and the index
 * built from them. Further tests check that file names reaching outside the output folder are
 * refused, and they run the command-line tool on a description and read its output back with the
 * loader.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "scenefile/Y3DScrambler.h"
#include "y3dwrite/Y3DWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <zlib.h>

using Mox::Y3DStorage;
using Mox::Y3DWriter;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::Record;

namespace {

// The buffer has one byte more than expected, so output one byte too long still fits and shows up
// as a wrong length rather than only as a zlib error. length comes back holding what uncompress
// wrote.
Bytes Inflate(const Bytes& packed, size_t plainLength)
{
    Bytes plain(plainLength + 1);
    uLongf length = uLongf(plain.size());
    EXPECT_EQ(uncompress(plain.data(), &length, packed.data(), uLong(packed.size())), Z_OK);
    plain.resize(length);
    return plain;
}

TEST(Y3DWriter, PlainRecordLayout)
{
    Bytes out;
    // A kind no part of the engine reads: the layout is the same for every kind.
    ASSERT_TRUE(Y3DWriter().EncodeRecord(Record(0x1234, "ab", "\x01\x02\x03"), out));
    // kind, size = 11 + 2 + 3, compressed size 0, "ab", payload.
    EXPECT_EQ(out, (Bytes{0x34, 0x12, 16, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0, 1, 2, 3}));
}

TEST(Y3DWriter, CompressedAndScrambledRecordLayout)
{
    const std::string text(500, 'z');
    // Two seeds are tried so that the mask is shown to follow the seed given to the writer.
    for (uint32_t seed : {Mox::kDefaultScrambleSeed, 99u})
    {
        SCOPED_TRACE(seed);
        Bytes packed;
        Bytes scrambled;
        Y3DWriter writer(seed);
        ASSERT_TRUE(
            writer.EncodeRecord(Record(Mox::kY3DMesh, "m", text, Y3DStorage::Compressed), packed));
        ASSERT_TRUE(writer.EncodeRecord(
            Record(Mox::kY3DScriptChunk, "m", text, Y3DStorage::Scrambled), scrambled));
        // Scrambling masks bytes one for one, so a scrambled record is exactly as long as a
        // plainly compressed one.
        ASSERT_EQ(packed.size(), scrambled.size());

        // The header is two bytes of kind, four of size and four of stored size, then "m" and its
        // terminating zero: 2 + 4 + 4 + 2 = 12.
        const uint32_t headerLength = 12;
        // Reads four bytes, low byte first.
        auto u32At = [](const Bytes& bytes, size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                   uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
        };
        // The size field holds the header plus the unpacked payload, 12 + 500 = 512. The field at
        // byte 6 holds the record's whole stored length.
        EXPECT_EQ(u32At(packed, 2), headerLength + text.size());
        EXPECT_EQ(u32At(packed, 6), packed.size());
        const Bytes stored(packed.begin() + headerLength, packed.end());
        EXPECT_EQ(Inflate(stored, text.size()), Bytes(text.begin(), text.end()));

        // The same zlib bytes, each masked with the low byte of the next rand() result.
        Mox::Y3DScrambler generator(seed);
        // A fresh generator with the same seed restarts the mask at the first byte after the
        // header; the header bytes themselves are not compared.
        for (size_t at = headerLength; at < packed.size(); ++at)
            ASSERT_EQ(scrambled[at], uint8_t(packed[at] ^ (generator.Next() & 0xFF))) << at;
    }
}

TEST(Y3DWriter, FileAndIndexLayout)
{
    Bytes file;
    Mox::Y3DIndexEntry entry;
    // The first record takes 10 header bytes, "a" with its zero, and "xy": 10 + 2 + 2 = 14, which
    // is where the second record starts.
    ASSERT_TRUE(Y3DWriter().EncodeFile(
        {"f.y3d", {Record(1, "a", "xy"), Record(2, "", "", Y3DStorage::Compressed)}}, file,
        &entry));
    ASSERT_EQ(entry.records.size(), 2u);
    EXPECT_EQ(entry.fileName, "f.y3d");
    EXPECT_EQ(entry.records[0].offset, 0u);
    EXPECT_EQ(entry.records[1].offset, 14u);
    EXPECT_EQ(entry.records[1].kind, 2u);

    // The index is a four-byte file count, then each file's zero-terminated name and four-byte
    // record count, then for each record a two-byte kind, its zero-terminated name and a four-byte
    // offset.
    EXPECT_EQ(Y3DWriter::EncodeIndex({entry}),
              (Bytes{1,   0,   0,   0,                       // one file
                     'f', '.', 'y', '3', 'd', 0, 2, 0, 0, 0, // name, two records
                     1,   0,   'a', 0,   0,   0, 0, 0,       // kind 1 "a" at 0
                     2,   0,   0,   14,  0,   0, 0}));       // kind 2 "" at 14
}

class Y3DWriterFolderTest : public Mox::TestSupport::MediaFolder
{};

TEST_F(Y3DWriterFolderTest, RefusesNamesOutsideTheFolder)
{
    // A step to the parent, an absolute path, a path that climbs out after going in, and an empty
    // name must each fail with a message.
    for (const char* name : {"../x.y3d", "/tmp/x.y3d", "a/../../x.y3d", ""})
    {
        SCOPED_TRACE(name);
        Mox::Y3DFolderSpec folder;
        folder.files.push_back({name, {}});
        std::string error;
        EXPECT_FALSE(Y3DWriter().WriteFolder(folder, Dir(), error));
        EXPECT_NE(error, "");
    }
}

TEST_F(Y3DWriterFolderTest, CommandWritesALoadableFolder)
{
    Mox::TestSupport::ScrambleSeedGuard guard;
    const std::string description = Dir() + "/level.txt";
    {
        std::ofstream out(description);
        out << "file game/a.y3d\n"
               "record script main scramble\n"
               "text \"print('hi')\"\n"
               "script packed compress\n"
               "text \"return 2\"\n"
               "record script raw compress\n"
               "text \"return 3\"\n"
               "record mesh m\n"
               "u8 1 2\n";
    }
    // The tool must exit with status 0 after writing the folder, with an index, into out.
    const std::string command = std::string(Y3DWRITE_COMMAND) + " --index --scramble-seed 0x10 " +
                                description + " " + Dir() + "/out";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The loader is given the same seed the tool was run with, 0x10, so it can descramble the
    // records.
    Mox::Y3DFile::SetScrambleSeed(0x10);
    Mox::Y3DFile loader(nullptr);
    loader.SetMediaPath(Mox::CString((Dir() + "/out").c_str()), false);
    ASSERT_EQ(FileNames(loader), (std::vector<std::string>{"game/a.y3d"}));
    std::string payload;
    ASSERT_TRUE(
        ReadPayload(loader, "main", Mox::kY3DScriptChunk, Mox::kY3DScriptChunk, payload, true));
    EXPECT_EQ(payload, "print('hi')");
    // Asked only to compress, script chunks are scrambled all the same: the player
    // descrambles every compressed one.
    Mox::Array<char, false, true> chunk;
    loader.ResolveLuaRef(Mox::CString("packed"), chunk);
    EXPECT_EQ(std::string(chunk.data, chunk.length), "return 2");
    loader.ResolveLuaRef(Mox::CString("raw"), chunk);
    EXPECT_EQ(std::string(chunk.data, chunk.length), "return 3");
    // The "record mesh m" block wrote its two u8 values as the raw bytes 1 and 2.
    ASSERT_TRUE(ReadPayload(loader, "m", 24, 24, payload));
    EXPECT_EQ(payload, std::string("\x01\x02", 2));

    // 0x100000000 is one more than 32 bits can hold, so the tool must refuse the seed. Its error
    // output is discarded.
    const std::string bad = std::string(Y3DWRITE_COMMAND) + " --scramble-seed 0x100000000 " +
                            description + " " + Dir() + "/out 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

} // namespace
