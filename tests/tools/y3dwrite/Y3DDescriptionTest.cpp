/*
 * Tests Y3DParseDescription, which turns a text description into a Y3DFolderSpec: files holding
 * typed records with payload bytes, or raw files holding plain bytes. The first test traces every
 * kind of payload line into the bytes it adds. The second writes a raw file beside a scene file
 * with Y3DWriter and reads the folder back through Y3DFile. The last two check errors and
 * warnings, each naming the line that caused it, counted from 1.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "y3dwrite/Y3DDescription.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using Mox::Y3DFolderSpec;
using Mox::Y3DStorage;
using Mox::TestSupport::Bytes;

namespace {

// An empty subclass, so these tests share the fixture's folder (Dir) and helpers such as
// WriteBytes under their own suite name.
class Y3DDescriptionTest : public Mox::TestSupport::MediaFolder
{};

TEST_F(Y3DDescriptionTest, EveryPayloadLine)
{
    // The include line below reads this file and copies all three bytes to the end of the payload,
    // the zero among them.
    WriteBytes("blob.bin", Bytes{0xAA, 0x00, 0xBB});
    // Text after "#" is dropped, whether it fills a line or trails one, and runs of spaces only
    // separate words. In "record 0x8000 chunk scramble" the kind is written as a number, the name
    // is chunk and the option is scramble. "record 7 plain" has only a kind and a name, so plain
    // is the record's name and its storage stays the default.
    const std::string text = "# a comment\n"
                             "file one.y3d\n"
                             "record mesh \"two words\" compress   # trailing comment\n"
                             "  hex 01 0203\n"
                             "  text \"a\\tb\" x\n"
                             "  string \"q\\\"\\x41\" \"\"\n"
                             "  u8 255 0x7f\n"
                             "  i8 -128\n"
                             "  u16 0xBEEF\n"
                             "  i16 -2\n"
                             "  u32 4294967295\n"
                             "  i32 -2147483648\n"
                             "  f32 1.5\n"
                             "  include blob.bin\n"
                             "record 0x8000 chunk scramble\n"
                             "file sub/two.y3d\n"
                             "record 7 plain\n"
                             "index\n";
    Y3DFolderSpec folder;
    std::string error;
    ASSERT_TRUE(Mox::Y3DParseDescription(text, Dir(), folder, error)) << error;

    EXPECT_TRUE(folder.writeIndex);
    ASSERT_EQ(folder.files.size(), 2u);
    EXPECT_EQ(folder.files[0].name, "one.y3d");
    EXPECT_EQ(folder.files[1].name, "sub/two.y3d");
    ASSERT_EQ(folder.files[0].records.size(), 2u);
    const Mox::Y3DRecordSpec& mesh = folder.files[0].records[0];
    EXPECT_EQ(mesh.kind, Mox::kY3DMesh);
    EXPECT_EQ(mesh.name, "two words");
    EXPECT_EQ(mesh.storage, Y3DStorage::Compressed);
    // Traced line by line: hex adds 01 02 03. text adds its characters with no terminator: a, tab,
    // b, x. string ends each string with a zero, so the empty string is a single 0. u8 255 0x7f
    // adds FF 7F, and i8 -128 adds 80. u16 0xBEEF goes low byte first, EF BE, and i16 -2 adds FE
    // FF. u32 adds four FF, i32 -2147483648 adds 00 00 00 80, and f32 1.5 adds 00 00 C0 3F.
    // include adds AA 00 BB.
    EXPECT_EQ(mesh.payload,
              (Bytes{1,    2,    3,    'a',  '\t', 'b',  'x',  'q',  '"',  'A',  0,    0,
                     0xFF, 0x7F, 0x80, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,
                     0,    0,    0x80, 0,    0,    0xC0, 0x3F, 0xAA, 0,    0xBB}));
    // The numeric kind 0x8000 is the same kind as kY3DScriptChunk, and the scramble option gives
    // Scrambled storage.
    EXPECT_EQ(folder.files[0].records[1].kind, Mox::kY3DScriptChunk);
    EXPECT_EQ(folder.files[0].records[1].storage, Y3DStorage::Scrambled);
    EXPECT_EQ(folder.files[1].records[0].kind, 7u);
    EXPECT_EQ(folder.files[1].records[0].storage, Y3DStorage::Plain);
}

TEST_F(Y3DDescriptionTest, RawFilesHoldTheirBytesWithoutRecordsOrIndex)
{
    // A raw line starts a file whose payload lines fill its bytes directly; the file line after
    // them ends that block and starts a scene file.
    const std::string text = "raw seeds/a.caf\n"
                             "  text caff\n"
                             "  hex 0001 0000\n"
                             "file level.y3d\n"
                             "record mesh m\n"
                             "  u8 1\n"
                             "index\n";
    Y3DFolderSpec folder;
    std::string error;
    ASSERT_TRUE(Mox::Y3DParseDescription(text, Dir(), folder, error)) << error;
    ASSERT_EQ(folder.files.size(), 2u);
    EXPECT_TRUE(folder.files[0].raw);
    EXPECT_EQ(folder.files[0].bytes, (Bytes{'c', 'a', 'f', 'f', 0, 1, 0, 0}));
    EXPECT_FALSE(folder.files[1].raw);
    ASSERT_TRUE(Mox::Y3DWriter().WriteFolder(folder, Dir() + "/out", error)) << error;

    // The raw file is written under its own path, subfolder included, with its eight bytes as they
    // stand.
    std::ifstream raw(Dir() + "/out/seeds/a.caf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), std::string("caff\0\1\0\0", 8));
    // The index lists the scene file only.
    Mox::Y3DFile loader(nullptr);
    // Reading the written folder's index back shows the raw file kept out of it.
    loader.SetMediaPath(Mox::CString((Dir() + "/out").c_str()), true);
    ASSERT_EQ(loader.files.length, 1u);
    EXPECT_STREQ(loader.files.data[0]->fileName.Data(), "level.y3d");

    std::string error2;
    // Inside a raw file a record line is an error, not the start of a record, and the number given
    // is the record line's own.
    EXPECT_FALSE(Mox::Y3DParseDescription("raw a\nrecord mesh m\n", Dir(), folder, error2));
    EXPECT_EQ(error2, "line 2: record inside a raw file");
}

TEST_F(Y3DDescriptionTest, ErrorsNameTheLine)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    // Only as many leading characters as the expected text has are compared, so the last case
    // checks the opening words and nothing after the quote. A numeric kind of 65536 is refused as
    // unknown, while 0x8000 in the first test is accepted.
    const Case cases[] = {
        {"record mesh m\n", "line 1: record before any file line"},
        {"file a.y3d\nu8 1\n", "line 2: \"u8\" outside a record"},
        {"file a.y3d\nrecord nonsense m\n", "line 2: unknown record kind \"nonsense\""},
        {"file a.y3d\nrecord 65536 m\n", "line 2: unknown record kind \"65536\""},
        {"file a.y3d\nrecord mesh\n", "line 2: record needs a kind and a name"},
        {"file a.y3d\nrecord mesh m zip\n", "line 2: unknown record option \"zip\""},
        {"file a.y3d\nrecord mesh m\nu8 256\n", "line 3: not a u8 value: 256"},
        {"file a.y3d\nrecord mesh m\ni8 -129\n", "line 3: not a i8 value: -129"},
        {"file a.y3d\nrecord mesh m\nu16 -1\n", "line 3: not a u16 value: -1"},
        {"file a.y3d\nrecord mesh m\nu32 12x\n", "line 3: not a u32 value: 12x"},
        {"file a.y3d\nrecord mesh m\nf32 one\n", "line 3: not a float: one"},
        {"file a.y3d\nrecord mesh m\nhex 123\n", "line 3: hex needs whole bytes"},
        {"file a.y3d\nrecord mesh m\nhex zz\n", "line 3: not a hex byte: zz"},
        {"file a.y3d\nrecord mesh m\ntext \"open\n", "line 3: unterminated string"},
        {"file a.y3d\nrecord mesh m\ntext \"\\q\"\n", "line 3: unknown escape \\q"},
        {"file a.y3d\nrecord mesh m\nvertices 1\n", "line 3: unknown line \"vertices\""},
        {"file a.y3d\nrecord mesh m\ninclude missing.bin\n", "line 3: cannot read \""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Y3DFolderSpec folder;
        std::string error;
        EXPECT_FALSE(Mox::Y3DParseDescription(c.text, Dir(), folder, error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
}

// The player skips a first "#" line of a .lua file only: a script record that starts with
// one fails to load, and y3dwrite says so at the line that put the "#" first.
TEST_F(Y3DDescriptionTest, ScriptRecordsStartingWithAHashAreNamed)
{
    // run.lua starts with a "#!" line; plain.lua has "#" only at the start of its second line.
    std::ofstream(Dir() + "/run.lua") << "#!/usr/bin/env lua\nprint('hi')\n";
    std::ofstream(Dir() + "/plain.lua") << "print('hi')\n# not first\n";
    const std::string warning = "script \"%s\" starts with \"#\", which the player does not "
                                "load in a script record (unexpected symbol near '#'); only a "
                                ".lua file may start so";
    // Builds the expected warning for a record name, put after the given prefix.
    const auto named = [&](const std::string& place, const char* name) {
        char text[256];
        std::snprintf(text, sizeof(text), warning.c_str(), name);
        return place + text;
    };
    struct Case
    {
        const char* name;
        std::string lines;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"an included file", "script game\n  include run.lua\n", {named("line 3: ", "game")}},
        {"a text line", "script game plain\n  text \"#x\"\n", {named("line 3: ", "game")}},
        {"a raw record", "record script game\n  text \"#\"\n", {named("line 3: ", "game")}},
        {"after the first line", "script game\n  include plain.lua\n  include run.lua\n", {}},
        {"another kind of record", "record mesh m\n  include run.lua\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Y3DFolderSpec folder;
        std::string error;
        ASSERT_TRUE(Mox::Y3DParseDescription("file s.y3d\n" + c.lines, Dir(), folder, error))
            << error;
        EXPECT_EQ(folder.warnings, c.expected);
    }
    // With the description's name, the warning names it too.
    Y3DFolderSpec folder;
    std::string error;
    // The fifth argument, the description's name, is put before the line number in each warning.
    ASSERT_TRUE(Mox::Y3DParseDescription("file s.y3d\nscript game\n  include run.lua\n", Dir(),
                                         folder, error, "game.txt"));
    EXPECT_EQ(folder.warnings, std::vector<std::string>{named("game.txt: line 3: ", "game")});
}

} // namespace
