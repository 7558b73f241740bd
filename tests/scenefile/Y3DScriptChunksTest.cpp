#include "MediaFolderFixture.h"

#include "scenefile/Y3DFile.h"

#include <gtest/gtest.h>
#include <string>

using Mox::CString;
using Mox::Y3DStorage;
using MoxTest::Record;

namespace {

constexpr uint16_t kScript = 0x8000;

class Y3DScriptChunksTest : public MoxTest::MediaFolder
{
protected:
    // What ResolveLuaRef leaves in a chunk array that held `before`, and what it printed.
    std::string Resolve(const std::string& name, const std::string& before, std::string& printed)
    {
        auto loader = Load();
        Mox::Array<char, false, true> chunk;
        for (char byte : before)
            chunk.Add(byte);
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
                {Record(kScript, "plain", source),
                 Record(kScript, "packed", source, Y3DStorage::Scrambled),
                 Record(kScript, "empty", "", Y3DStorage::Scrambled), Record(24, "mesh", source)}});
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {{"plain", source},
                          {"packed", source},
                          {"empty", ""},
                          {"mesh", "kept"},
                          {"missing", "kept"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string printed;
        EXPECT_EQ(Resolve(c.name, "kept", printed), c.expected);
        EXPECT_EQ(printed, "");
    }
}

TEST_F(Y3DScriptChunksTest, LastReadableMatchWins)
{
    WriteScene({"a.y3d", {Record(kScript, "main", "first", Y3DStorage::Scrambled)}});
    WriteScene({"b.y3d", {Record(kScript, "main", "second", Y3DStorage::Scrambled)}});
    std::string printed;
    EXPECT_EQ(Resolve("main", "", printed), "second");
    EXPECT_EQ(printed, "");

    // Scrambled with another seed, the last one cannot be inflated: the earlier chunk
    // stays and the failure is reported.
    WriteScene({"c.y3d", {Record(kScript, "main", "third", Y3DStorage::Scrambled)}}, nullptr,
               Mox::kDefaultScrambleSeed + 1);
    EXPECT_EQ(Resolve("main", "", printed), "second");
    EXPECT_NE(printed.find("ERROR | zlib"), std::string::npos) << printed;
    EXPECT_NE(printed.find("ERROR | reading lua-chunk\n"), std::string::npos) << printed;
}

} // namespace
