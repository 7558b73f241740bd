/*
 * Checks how the loader's ResolveLuaRef fills a script-chunk array from the scene files in the
 * media folder. It covers which stored forms read back, that both record kind and name must match,
 * and that the last readable match across files wins. It also covers what is printed when that
 * last match cannot be read. Resolve is the shared path: it loads the folder, seeds the array,
 * captures the printout and checks the terminator.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"

#include "scenefile/Y3DFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using Mox::CString;
using Mox::Y3DStorage;
using Mox::TestSupport::Record;

namespace {

class Y3DScriptChunksTest : public Mox::TestSupport::MediaFolder
{
protected:
    // What ResolveLuaRef leaves in a chunk array that held `before`, and what it printed.
    std::string Resolve(const std::string& name, const std::string& before, std::string& printed)
    {
        auto loader = Load();
        Mox::Array<char, false, true> chunk;
        for (char byte : before)
            chunk.Add(byte);
        // Kept so that only a buffer the call replaced is checked for a '\0' just past its length.
        const char* oldStorage = chunk.data;
        printed = Printed([&] { loader->ResolveLuaRef(CString(name.c_str()), chunk); });
        if (chunk.data != oldStorage)
        {
            EXPECT_EQ(chunk.data[chunk.length], '\0') << "no terminator past the chunk";
        }
        return std::string(chunk.data, chunk.length);
    }
};

TEST_F(Y3DScriptChunksTest, StoredFormsReadBackTerminated)
{
    const std::string source = "local speed = 3 -- a chunk long enough to be worth packing";
    WriteScene({"a.y3d",
                {Record(Mox::kY3DScriptChunk, "plain", source),
                 Record(Mox::kY3DScriptChunk, "packed", source, Y3DStorage::Scrambled),
                 Record(Mox::kY3DScriptChunk, "empty", "", Y3DStorage::Scrambled),
                 Record(Mox::kY3DMesh, "mesh", source)}});
    struct Case
    {
        const char* name;
        std::string expected;
    };
    // "mesh" has the right name but another record kind, and "missing" has no record at all: both
    // leave the seeded "kept" in place and print nothing.
    const Case cases[] = {{"plain", source},
                          {"packed", source},
                          {"empty", ""},
                          {"mesh", "kept"},
                          {"missing", "kept"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string printed;
        // Each case starts from "kept", so an unchanged array shows no chunk was taken.
        EXPECT_EQ(Resolve(c.name, "kept", printed), c.expected);
        EXPECT_EQ(printed, "");
    }
}

TEST_F(Y3DScriptChunksTest, LastReadableMatchWins)
{
    WriteScene({"a.y3d", {Record(Mox::kY3DScriptChunk, "main", "first", Y3DStorage::Scrambled)}});
    WriteScene({"b.y3d", {Record(Mox::kY3DScriptChunk, "main", "second", Y3DStorage::Scrambled)}});
    std::string printed;
    // b.y3d's chunk replaces the one from a.y3d.
    EXPECT_EQ(Resolve("main", "", printed), "second");
    EXPECT_EQ(printed, "");

    // When the last one cannot be read, the earlier chunk stays and the failure is reported
    // after its cause.
    struct Case
    {
        const char* what;
        uint32_t seed;
        size_t cut;
        std::string cause;
    };
    // A wrong seed descrambles into bytes zlib rejects. One byte cut from the end makes the stored
    // sizes disagree.
    const Case cases[] = {
        {"scrambled with another seed", Mox::kDefaultScrambleSeed + 1, 0, "ERROR | zlib"},
        {"cut short", Mox::kDefaultScrambleSeed, 1, "ERROR | y3d: bad sizes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Mox::TestSupport::Bytes third = WriteScene(
            {"c.y3d", {Record(Mox::kY3DScriptChunk, "main", "third", Y3DStorage::Scrambled)}},
            nullptr, c.seed);
        // Rewrites c.y3d with the written bytes minus `cut` from the end; a cut of 0 keeps them
        // whole.
        WriteBytes("c.y3d", Mox::TestSupport::Bytes(third.begin(), third.end() - c.cut));
        EXPECT_EQ(Resolve("main", "", printed), "second");
        // rfind from position 0 tests that the printout begins with the cause.
        EXPECT_EQ(printed.rfind(c.cause, 0), 0u) << printed;
        const std::string failure = "ERROR | reading lua-chunk\n";
        // std::min keeps substr in range when the printout is shorter than the failure line.
        EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), failure.size())),
                  failure)
            << printed;
    }
}

} // namespace
