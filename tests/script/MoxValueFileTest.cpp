/*
 * Tests the value file: Mox:SaveToFile writes a flat Lua table as key and value pairs into a file
 * under the manager's documents folder, and Mox:LoadFromFile or Mox_PushValueFile read it back as
 * a new table. The fixture points a recording render manager at a fresh temporary folder and loads
 * the Lua helpers show and dump, which spell a whole table as one sorted line so that tables
 * compare as text. Tests cover exact bytes, round trips with float narrowing, refused values,
 * raises in the middle of a save, names and links that would leave the folder, and damaged input.
 * Entries lists the folder after each step, so a leftover temporary file fails the test.
 * KilledSaveTest forks children whose saves die part-way, and checks that the file left behind is
 * always whole.
 */
#include "script/MoxValueFile.h"
#include "foundation/MemoryStream.h"
#include "script/MoxLua.h"
#include "support/LuaSnippets.h"
#include "support/ScriptCallRenderManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ScriptCallRenderManager;

// Lua helpers: dump(t) spells a table's pairs in one sorted line, numbers with every
// digit, so a test can compare whole tables read back.
constexpr char kDumpHelpers[] = R"(
function show(x)
    if type(x) == 'number' then return string.format('%.17g', x) end
    if type(x) == 'string' then return string.format('%q', x) end
    if type(x) == 'userdata' then
        -- A Matrix answers m00; a Vector answers nil to it.
        local ok, first = pcall(function() return x.m00 end)
        if ok and first ~= nil then
            local text = 'matrix('
            for c = 0, 3 do for r = 0, 3 do
                text = text .. (c + r > 0 and ',' or '') .. show(x['m' .. c .. r])
            end end
            return text .. ')'
        end
        return 'vector(' .. show(x.x) .. ',' .. show(x.y) .. ',' .. show(x.z) .. ')'
    end
    return tostring(x)
end
function dump(t)
    local items = {}
    for k, v in pairs(t) do items[#items + 1] = show(k) .. '=' .. show(v) end
    table.sort(items)
    return table.concat(items, ',')
end
)";

// Each int is cut to a char, so values above 127 and zero bytes go into the string as raw bytes;
// std::string keeps the embedded NULs that a C string would end at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(char(value));
    return bytes;
}

// A script state over a recording render manager whose documents folder is a fresh
// temporary folder.
class MoxValueFileTest : public testing::Test
{
protected:
    // Every test depends on this order: the folder exists, the manager gets its path, and the
    // libraries and the dump helpers are loaded before any test code runs.
    void SetUp() override
    {
        // An empty path would mean the temporary folder was not made, and saves would aim at the
        // wrong place.
        ASSERT_FALSE(documents.Path().empty());
        manager.SetDocumentsPath(CString(documents.Path().c_str()));
        manager.GetMoxLua()->LoadLibs();
        L = manager.GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(Run(kDumpHelpers), "");
    }

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }
    std::string Global(const char* name) { return TestSupport::LuaGlobalText(L, name); }

    // Runs code and answers what it printed on standard output; the run must succeed.
    std::string Printed(const std::string& code)
    {
        // Output is captured only around the run, and a failed run is reported with EXPECT so the
        // test goes on to check what was printed.
        testing::internal::CaptureStdout();
        const std::string error = Run(code);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "") << code;
        return printed;
    }

    std::string ReadFile(const std::string& name) const
    {
        // Reads the whole file in binary; a missing file reads as an empty string.
        std::ifstream in(documents.File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        // A temporary stream creates or truncates the file and closes it at the end of the
        // statement.
        std::ofstream(documents.File(name), std::ios::binary) << bytes;
    }
    // Names in the documents folder: leftover temporary files show up here.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(documents.Path()))
            names.push_back(entry.path().filename().string());
        // Sorted, so a comparison with a vector literal does not depend on the order in which the
        // folder lists its entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are built in this order and destroyed in reverse, so the manager is gone before the
    // temporary folder is removed.
    TempFolder documents{"valuefile"};
    ScriptCallRenderManager manager;
    lua_State* L = nullptr;
};

TEST_F(MoxValueFileTest, WritesTheFormatByteForByte)
{
    struct Case
    {
        const char* table;
        std::string bytes;
    };
    const Case cases[] = {
        {"{score = 5}", Bytes({3, 0, 's', 'c', 'o', 'r', 'e', 0, 1, 0, 0x00, 0x00, 0xa0, 0x40})},
        {"{[1] = true}", Bytes({1, 0, 0x00, 0x00, 0x80, 0x3f, 2, 0, 1})},
        {"{[false] = -2}", Bytes({2, 0, 0, 1, 0, 0x00, 0x00, 0x00, 0xc0})},
        // A string keeps what comes before its first NUL.
        {"{['a\\0b'] = 'c'}", Bytes({3, 0, 'a', 0, 3, 0, 'c', 0})},
        {"{}", ""},
        {"{[Vector.New(1, 2, 3)] = true}",
         Bytes({5, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 2, 0, 1})},
        {"{[0] = Matrix.New(2,0,0, 0,2,0, 0,0,2, 7,8,9)}",
         Bytes({1, 0, 0, 0, 0,    0,    4, 0, 0, 0,    0, 0x40, 0,    0,    0, 0,    0,    0,
                0, 0, 0, 0, 0,    0,    0, 0, 0, 0,    0, 0,    0,    0x40, 0, 0,    0,    0,
                0, 0, 0, 0, 0,    0,    0, 0, 0, 0,    0, 0,    0,    0,    0, 0x40, 0,    0,
                0, 0, 0, 0, 0xe0, 0x40, 0, 0, 0, 0x41, 0, 0,    0x10, 0x41, 0, 0,    0x80, 0x3f})},
    };
    // Each case saves over the same name and compares the whole file with the expected bytes. The
    // `{}` case must leave an empty file, and Entries shows that no temporary file is left beside
    // it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(Run(std::string("result = Mox:SaveToFile('best', ") + c.table + ")"), "");
        EXPECT_EQ(Global("result"), "true");
        EXPECT_EQ(ReadFile("best"), c.bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"best"});
    }
}

TEST_F(MoxValueFileTest, ReadsTheFormatByteForByte)
{
    WriteFile("best", Bytes({3,    0,    's', 'c', 'o',  'r',  'e',  0,    1, 0, 0x00, 0x00,
                             0xa0, 0x40, 1,   0,   0x00, 0x00, 0x80, 0x3f, 2, 0, 7}));
    // The file holds two pairs, and dump shows both after the load.
    ASSERT_EQ(Run("t = Mox:LoadFromFile('best') result = dump(t)"), "");
    // Any non-zero byte is true.
    EXPECT_EQ(Global("result"), "\"score\"=5,1=true");
}

TEST_F(MoxValueFileTest, EveryKindRoundTrips)
{
    struct Case
    {
        const char* table;
        const char* loaded;
    };
    // Expected texts are dump output with 17 significant digits, so float narrowing shows: 1e38
    // comes back as 9.9999996802856925e+37, and 0.1 comes back as 0.10000000149011612.
    const Case cases[] = {
        {"{}", ""},
        {"{1, 2, 3}", "1=1,2=2,3=3"},
        {"{[true] = false, [false] = true}", "false=true,true=false"},
        {"{name = 'Ann', [''] = 'empty', [-0.5] = 'half'}",
         "\"\"=\"empty\",\"name\"=\"Ann\",-0.5=\"half\""},
        {"{big = 1e38, inf = 1/0, [-1/0] = 0}",
         "\"big\"=9.9999996802856925e+37,\"inf\"=inf,-inf=0"},
        // Floats narrow: the nearest float to 0.1, and 2^24 + 1 rounds to 2^24.
        {"{a = 0.1, b = 16777217, [16777217] = 'key'}",
         "\"a\"=0.10000000149011612,\"b\"=16777216,16777216=\"key\""},
        {"{['line\\nbreak'] = 'q\"uote'}", "\"line\\\nbreak\"=\"q\\\"uote\""},
        {"{[Vector.New(1, 2, 3)] = 'v', pos = Vector.New(0.1, -1, 1e10)}",
         "\"pos\"=vector(0.10000000149011612,-1,10000000000),vector(1,2,3)=\"v\""},
        {"{m = Matrix.New(1,0,0, 0,1,0, 0,0,1, 7,8,9)}",
         "\"m\"=matrix(1,0,0,0,0,1,0,0,0,0,1,0,7,8,9,1)"},
        {"{[Matrix.New()] = Vector.New(4, 5, 6)}",
         "matrix(1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1)=vector(4,5,6)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Saving and loading run in one chunk, so `result` is always the table this case just
        // wrote.
        ASSERT_EQ(Run(std::string("saved = Mox:SaveToFile('values', ") + c.table +
                      ") result = dump(Mox:LoadFromFile('values'))"),
                  "");
        EXPECT_EQ(Global("saved"), "true");
        EXPECT_EQ(Global("result"), c.loaded);
    }
}

TEST_F(MoxValueFileTest, VectorKeysComeBackAsNewValues)
{
    // A loaded Vector key is a new userdata. Looking it up with the original `v` gives nil because
    // userdata keys compare by identity, while the key still has the Vector metatable and shows
    // the same numbers.
    ASSERT_EQ(Run("v = Vector.New(1, 2, 3) Mox:SaveToFile('f', {[v] = 'found'}) "
                  "t = Mox:LoadFromFile('f') k = next(t) "
                  "result = tostring(t[v]) .. ' ' .. tostring(k == v) .. ' ' .. t[k] .. ' ' .. "
                  "show(k) .. ' ' .. tostring(getmetatable(k) == getmetatable(v))"),
              "");
    EXPECT_EQ(Global("result"), "nil false found vector(1,2,3) true");
}

TEST_F(MoxValueFileTest, NumbersComeBackAsNumbers)
{
    // Keys 1 to 3 come back as numbers, so the length operator sees a sequence of 3.
    ASSERT_EQ(Run("Mox:SaveToFile('n', {1, 2, 3}) t = Mox:LoadFromFile('n') "
                  "result = type(next(t)) .. type(t[1]) .. #t"),
              "");
    EXPECT_EQ(Global("result"), "numbernumber3");
}

// Every refused save leaves the file that was there, byte for byte, and no temporary file.
TEST_F(MoxValueFileTest, RefusedValuesRaiseAndLeaveTheOldFile)
{
    struct Case
    {
        const char* table;
        const char* printed;
    };
    const Case cases[] = {
        {"{f = print}", "ERROR: Mox:SaveToFile() - attempt to save function! (skipping)\n"},
        {"{[print] = 1}", "ERROR: Mox:SaveToFile() - attempt to save function! (skipping)\n"},
        {"{inner = {}}", "ERROR: Mox:SaveToFile() - attempt to save table in table! (skipping)\n"},
        {"{co = coroutine.create(function() end)}",
         "ERROR: Mox:SaveToFile() - attempt to save thread! (skipping)\n"},
        {"{file = io.stdout}",
         "ERROR: Mox:SaveToFile() - attempt to save an unsupported type! (skipping)\n"},
        {"{engine = Mox}",
         "ERROR: Mox:SaveToFile() - attempt to save an unsupported type! (skipping)\n"},
        // A userdata without a metatable is refused without a message.
        {"{proxy = newproxy()}", ""},
        // A block too small for a Vector is never read as one, whatever its metatable.
        {"{fake = (function() local p = newproxy() "
         "debug.setmetatable(p, getmetatable(Vector.New())) return p end)()}",
         "ERROR: Mox:SaveToFile() - attempt to save an unsupported type! (skipping)\n"},
        // Good pairs before and after the bad one change nothing either.
        {"{1, 2, 3, 4, 5, 6, 7, 8, print, 10}",
         "ERROR: Mox:SaveToFile() - attempt to save function! (skipping)\n"},
    };
    // The same small valid file is rewritten before each case, so each case starts from the same
    // old bytes.
    const std::string old = Bytes({2, 0, 1, 2, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        WriteFile("best", old);
        // pcall turns the raise into `ok` and `message`, while the per-value message goes to
        // standard output first; the case of a userdata without a metatable prints nothing before
        // raising.
        const std::string printed = Printed(
            std::string("ok, message = pcall(Mox.SaveToFile, Mox, 'best', ") + c.table + ")");
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(Global("ok"), "false");
        EXPECT_EQ(Global("message"), "ERROR: Mox:SaveToFile() - writing value!\n");
        // A refused save must not touch the old file or leave a temporary file.
        EXPECT_EQ(ReadFile("best"), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"best"});
    }
}

// Open descriptors of this process, for telling that a save closed all it opened.
size_t OpenDescriptors()
{
    // The directory iterator holds a descriptor of its own while it counts, but it does so in
    // every call, so two counts still compare.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        count += entry.exists() ? 1 : 0;
    return count;
}

// Whatever raises while a save runs reaches the script, and leaves the old file whole and
// nothing else: no temporary file, no open descriptor. A save runs script code wherever it
// allocates in Lua, a finaliser; the one here raises at its k-th run during the save, for
// every k the save reaches, while each allocation runs a whole collection. With the
// bindings' registry entry taken away, telling the Vector apart remakes it, an allocation
// in the middle of the walk.
TEST_F(MoxValueFileTest, ARaiseAnywhereInASaveLeavesOnlyTheOldFile)
{
    // The finaliser code reads the globals runs, raiseAt and armed that each round below sets.
    ASSERT_EQ(Run(TestSupport::kRaisingFinaliser), "");
    // Finds the one registry entry keyed by a userdata with a function value, and keeps its key
    // and value so each round can put the entry back and take it away again.
    ASSERT_EQ(Run(R"(
        for key, value in pairs(debug.getregistry()) do
            if type(key) == 'userdata' and type(value) == 'function' then
                assert(not keeper, 'one registry entry of the bindings')
                keeperKey, keeper = key, value
            end
        end
        assert(keeper, 'the bindings keep a registry entry')
        t = {score = 5, at = Vector.New(1, 2, 3)}
    )"),
              "");
    const std::string old = Bytes({2, 0, 1, 2, 0, 0});
    WriteFile("best", old);
    const size_t descriptors = OpenDescriptors();
    int raisedAt = 0;
    // Round k raises at the k-th finaliser run of the save. The loop stops at the first round
    // where the save finishes before that run, so the rounds cover every run point the save
    // reaches, up to 40.
    for (int point = 1; point <= 40; ++point)
    {
        SCOPED_TRACE(testing::Message() << "raised at finaliser run " << point);
        // Mox is told apart before the entry goes, as a game's earlier calls would have.
        Printed("debug.getregistry()[keeperKey] = keeper\n"
                "collectgarbage('collect')\n"
                "Mox:LoadFromFile('best')\n"
                "debug.getregistry()[keeperKey] = nil\n"
                "runs, raiseAt, armed = 0, " +
                std::to_string(point) +
                ", true\n"
                "ok, message = pcall(Mox.SaveToFile, Mox, 'best', t)\n"
                "armed = false");
        // The raise happened in this round only if the finaliser reached exactly the chosen run.
        const bool raised = Global("runs") == std::to_string(point);
        EXPECT_EQ(Global("ok"), "false");
        // A round that never raised still fails, with the save's own writing error.
        EXPECT_EQ(Global("message"),
                  raised ? "finaliser raised" : "ERROR: Mox:SaveToFile() - writing value!\n");
        EXPECT_EQ(ReadFile("best"), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"best"});
        // Whatever point the raise came from, every descriptor the save opened has been closed
        // again.
        EXPECT_EQ(OpenDescriptors(), descriptors);
        if (!raised)
            break;
        raisedAt = point;
    }
    // A raise point of at least 2 shows that the save allocates both before the walk and during
    // it.
    EXPECT_GE(raisedAt, 2) << "the save allocates before its walk and in it";
    // Puts the registry entry back, sets the collector's pause and step multiplier to Lua 5.1's
    // default of 200, and saves once more to show the state still works.
    ASSERT_EQ(Run("chaining = false\n"
                  "debug.getregistry()[keeperKey] = keeper\n"
                  "collectgarbage('setpause', 200)\n"
                  "collectgarbage('setstepmul', 200)\n"
                  "collectgarbage('collect')\n"
                  "saved = Mox:SaveToFile('best', t)"),
              "");
    EXPECT_EQ(Global("saved"), "true") << "the state is whole again";
}

// Lua's walk over a table is raw: metamethods of the table, all raising here, never run,
// and the save holds the table's own pairs.
TEST_F(MoxValueFileTest, ATablesMetamethodsDoNotRunInTheSave)
{
    // Every metamethod raises, so a save that called any of them would fail rather than hold only
    // {score = 5}.
    ASSERT_EQ(
        Run("local raise = function() error('metamethod ran') end\n"
            "local meta = {}\n"
            "for _, name in ipairs({'__index', '__newindex', '__pairs', '__ipairs', '__len',\n"
            "    '__call', '__tostring', '__eq', '__lt', '__le', '__concat', '__unm'}) do\n"
            "  meta[name] = raise end\n"
            "saved = Mox:SaveToFile('best', setmetatable({score = 5}, meta))\n"
            "result = dump(Mox:LoadFromFile('best'))"),
        "");
    EXPECT_EQ(Global("saved"), "true");
    EXPECT_EQ(Global("result"), "\"score\"=5");
}

TEST_F(MoxValueFileTest, TheErrorCarriesTheScriptPosition)
{
    testing::internal::CaptureStdout();
    const std::string error = Run("\nMox:SaveToFile('best', {nil_is = print})");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "[string \"...\"]:2: ERROR: Mox:SaveToFile() - writing value!\n");
    // No file is made when the first save in the folder is refused.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(MoxValueFileTest, NoTableIsAFailureThatKeepsTheFile)
{
    const std::string old = Bytes({2, 0, 1, 2, 0, 0});
    // The empty string in this list tests the call with no second argument at all.
    for (const char* arguments : {", nil", ", 5", ", 'text'", ", print", ""})
    {
        SCOPED_TRACE(arguments);
        WriteFile("best", old);
        EXPECT_EQ(Printed(std::string("result = Mox:SaveToFile('best'") + arguments + ")"),
                  "ERROR: Mox:SaveToFile -> no table\n");
        EXPECT_EQ(Global("result"), "false");
        EXPECT_EQ(ReadFile("best"), old);
    }
    // Nor is a file made where there was none.
    EXPECT_EQ(Printed("result = Mox:SaveToFile('other', nil)"),
              "ERROR: Mox:SaveToFile -> no table\n");
    // A failed save makes no file where there was none, so only 'best' is listed.
    EXPECT_EQ(Entries(), std::vector<std::string>{"best"});
}

TEST_F(MoxValueFileTest, NamesStayInsideTheDocumentsFolder)
{
    std::filesystem::create_directories(documents.File("sub"));
    // A file beside the documents folder that escaping names would reach.
    const std::string outside = documents.Path() + "-outside";
    // A real file next to the documents folder, which every escaping name below would reach.
    std::ofstream(outside) << "keep";
    const std::string outsideName = std::filesystem::path(outside).filename().string();
    struct Case
    {
        std::string name;
        std::string printed;
    };
    // Each of these names fails both ways. The name with an embedded NUL prints as "best", its
    // part before the NUL, and 'missing/best' shows that a missing sub-folder is not created.
    const std::vector<Case> cases = {
        {"", ""},
        {outside, outside},
        {"../" + outsideName, "../" + outsideName},
        {"sub/../../" + outsideName, "sub/../../" + outsideName},
        {"..", ".."},
        {"sub/..", "sub/.."},
        {std::string("best\0../x", 9), "best"},
        {"missing/best", "missing/best"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // lua_pushlstring keeps the embedded NUL that lua_pushstring would stop at.
        lua_pushlstring(L, c.name.data(), c.name.size());
        lua_setglobal(L, "name");
        EXPECT_EQ(Printed("result = Mox:SaveToFile(name, {1})"),
                  "ERROR: Mox:SaveToFile(" + c.printed + ") - could not save file!\n");
        EXPECT_EQ(Global("result"), "false");
        EXPECT_EQ(Printed("result = Mox:LoadFromFile(name)"),
                  "ERROR: Mox:LoadFromFile(" + c.printed + ") - could not open file!\n");
        EXPECT_EQ(Global("result"), "nil");
    }
    std::ifstream in(outside);
    // The file outside still holds "keep", so no escaping save wrote to it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    std::filesystem::remove(outside);
    // Only the sub-folder made above is left; none of the refused names made a file.
    EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});

    // Plain sub-folders are the player's own.
    ASSERT_EQ(Run("saved = Mox:SaveToFile('sub/best', {7}) "
                  "result = dump(Mox:LoadFromFile('./sub//best'))"),
              "");
    EXPECT_EQ(Global("saved"), "true");
    EXPECT_EQ(Global("result"), "1=7");

    // The name is appended to the folder's path: a leading "/" adds nothing to it.
    ASSERT_EQ(Run("saved = Mox:SaveToFile('/best', {8}) "
                  "result = dump(Mox:LoadFromFile('//sub/best')) .. ' ' .. "
                  "dump(Mox:LoadFromFile('best'))"),
              "");
    EXPECT_EQ(Global("saved"), "true");
    EXPECT_EQ(Global("result"), "1=7 1=8");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"best", "sub"}));
}

// Links planted in the documents folder, to a folder or a file outside it, are not
// followed: nothing outside is read or written through them.
TEST_F(MoxValueFileTest, LinksInTheDocumentsFolderLeadNowhere)
{
    const std::string outside = documents.Path() + "-outside";
    std::filesystem::create_directories(outside);
    // A planted file outside the folder, whose bytes are checked at the end to show they are
    // unchanged.
    std::ofstream(outside + "/planted", std::ios::binary) << Bytes({1, 0, 0, 0, 128, 63});
    std::filesystem::create_directory_symlink(outside, documents.File("outdir"));
    std::filesystem::create_symlink(outside + "/planted", documents.File("filelink"));
    std::filesystem::create_directories(documents.File("sub"));
    // A link one folder down covers links that are not at the top level.
    std::filesystem::create_directory_symlink(outside, documents.File("sub/deeper"));
    // Reading or writing through a folder link is refused, even for a new name such as
    // 'outdir/fresh'.
    for (const char* name : {"outdir/planted", "sub/deeper/planted", "outdir/fresh"})
    {
        SCOPED_TRACE(name);
        lua_pushstring(L, name);
        lua_setglobal(L, "name");
        EXPECT_EQ(Printed("result = Mox:SaveToFile(name, {1})"),
                  std::string("ERROR: Mox:SaveToFile(") + name + ") - could not save file!\n");
        EXPECT_EQ(Global("result"), "false");
        EXPECT_EQ(Printed("result = Mox:LoadFromFile(name)"),
                  std::string("ERROR: Mox:LoadFromFile(") + name + ") - could not open file!\n");
        EXPECT_EQ(Global("result"), "nil");
    }
    // Reading through a link to a file is refused as well.
    EXPECT_EQ(Printed("result = Mox:LoadFromFile('filelink')"),
              "ERROR: Mox:LoadFromFile(filelink) - could not open file!\n");
    EXPECT_EQ(Global("result"), "nil");
    // A save replaces the link itself with the player's file; what it pointed at stays.
    ASSERT_EQ(Run("saved = Mox:SaveToFile('filelink', {2})"), "");
    EXPECT_EQ(Global("saved"), "true");
    EXPECT_FALSE(std::filesystem::is_symlink(documents.File("filelink")));
    EXPECT_EQ(ReadFile("filelink"), Bytes({1, 0, 0, 0, 128, 63, 1, 0, 0, 0, 0, 64}));

    std::ifstream in(outside + "/planted", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Bytes({1, 0, 0, 0, 128, 63}));
    // The refused save of 'outdir/fresh' made no file outside the folder.
    EXPECT_FALSE(std::filesystem::exists(outside + "/fresh"));
    std::filesystem::remove_all(outside);
}

// The longest names the folder takes save and load like any other.
TEST_F(MoxValueFileTest, NamesAsLongAsTheFolderTakesAreSaved)
{
    // Two name lengths, the longer one being 255, the usual name limit of Linux file systems.
    for (const size_t length : {size_t(249), size_t(255)})
    {
        SCOPED_TRACE(length);
        lua_pushstring(L, std::string(length, 'n').c_str());
        lua_setglobal(L, "name");
        ASSERT_EQ(Run("saved = Mox:SaveToFile(name, {3}) result = dump(Mox:LoadFromFile(name))"),
                  "");
        EXPECT_EQ(Global("saved"), "true");
        EXPECT_EQ(Global("result"), "1=3");
    }
}

TEST_F(MoxValueFileTest, NothingOpensWithoutADocumentsFolder)
{
    // A manager that never got a documents path: both calls fail and print their message instead
    // of raising.
    ScriptCallRenderManager bare;
    bare.GetMoxLua()->LoadLibs();
    lua_State* state = bare.GetMoxLua()->GetLuaState();
    testing::internal::CaptureStdout();
    EXPECT_EQ(TestSupport::RunLua(state, "saved = Mox:SaveToFile('best', {1}) "
                                         "loaded = Mox:LoadFromFile('best')"),
              "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Mox:SaveToFile(best) - could not save file!\n"
              "ERROR: Mox:LoadFromFile(best) - could not open file!\n");
    EXPECT_EQ(TestSupport::LuaGlobalText(state, "saved"), "false");
    EXPECT_EQ(TestSupport::LuaGlobalText(state, "loaded"), "nil");
}

TEST_F(MoxValueFileTest, OnlyRegularFilesAreRead)
{
    std::filesystem::create_directories(documents.File("folder"));
    // A FIFO, which a plain open for reading would block on until a writer came.
    ASSERT_EQ(mkfifo(documents.File("pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe", "missing"})
    {
        SCOPED_TRACE(name);
        // A FIFO would block the open forever.
        EXPECT_EQ(Printed(std::string("result = Mox:LoadFromFile('") + name + "')"),
                  std::string("ERROR: Mox:LoadFromFile(") + name + ") - could not open file!\n");
        EXPECT_EQ(Global("result"), "nil");
    }
    // Saving over a folder fails and keeps it.
    EXPECT_EQ(Printed("result = Mox:SaveToFile('folder', {1})"),
              "ERROR: Mox:SaveToFile(folder) - could not save file!\n");
    EXPECT_EQ(Global("result"), "false");
    // The failed save over a folder leaves it in place, and the listing shows no other file was
    // made.
    EXPECT_TRUE(std::filesystem::is_directory(documents.File("folder")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "pipe"}));
}

TEST_F(MoxValueFileTest, DamagedFilesGiveThePairsReadWhole)
{
    // A valid first pair that every damaged case below starts from or ends with.
    const std::string good = Bytes({1, 0, 0, 0, 0x80, 0x3f, 3, 0, 'o', 'k', 0}); // [1] = 'ok'
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* loaded;
        const char* printed;
    };
    // An unknown tag prints one message and stops reading. A tail that is cut short is dropped
    // without a message, and in every case the pairs read whole before the damage stay.
    const Case cases[] = {
        {"empty", "", "", ""},
        {"unknown tag stops", good + Bytes({9, 0, 2, 0, 1, 2, 0, 1}), "1=\"ok\"",
         "ERROR: Mox:LoadFromFile() - unknown type!\n"},
        {"unknown value tag drops its key", good + Bytes({2, 0, 1, 0, 1}), "1=\"ok\"",
         "ERROR: Mox:LoadFromFile() - unknown type!\n"},
        {"tag zero", Bytes({0, 0}) + good, "", "ERROR: Mox:LoadFromFile() - unknown type!\n"},
        {"NaN key dropped, reading goes on", Bytes({1, 0, 0, 0, 0xc0, 0x7f, 2, 0, 1}) + good,
         "1=\"ok\"", ""},
        {"NaN value kept", Bytes({2, 0, 1, 1, 0, 0, 0, 0xc0, 0x7f}), "true=nan", ""},
        {"dangling key", good + Bytes({2, 0, 1}), "1=\"ok\"", ""},
        {"lone byte", good + Bytes({2}), "1=\"ok\"", ""},
        {"short number", good + Bytes({2, 0, 1, 1, 0, 0, 0}), "1=\"ok\"", ""},
        {"short boolean", good + Bytes({2, 0}), "1=\"ok\"", ""},
        {"string without its NUL", good + Bytes({2, 0, 0, 3, 0, 'a', 'b'}), "1=\"ok\"", ""},
        {"short vector", good + Bytes({2, 0, 1, 5, 0, 0, 0, 0}), "1=\"ok\"", ""},
        {"short matrix", good + Bytes({2, 0, 1, 4, 0}) + std::string(63, '\0'), "1=\"ok\"", ""},
        {"later key replaces", good + Bytes({1, 0, 0, 0, 0x80, 0x3f, 2, 0, 0}), "1=false", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("damaged", c.bytes);
        // A fresh load into dump for each case, so cases do not share a table.
        EXPECT_EQ(Printed("result = dump(Mox:LoadFromFile('damaged'))"), c.printed);
        EXPECT_EQ(Global("result"), c.loaded);
    }
}

TEST_F(MoxValueFileTest, LongStringsReadInLinearTime)
{
    // Eight megabytes of one string: quadratic growth would take hours.
    std::string bytes = Bytes({3, 0}) + std::string(8 << 20, 'x') + Bytes({0, 2, 0, 1});
    WriteFile("long", bytes);
    ASSERT_EQ(Run("local t = Mox:LoadFromFile('long') local k = next(t) "
                  "result = #k .. tostring(t[k])"),
              "");
    EXPECT_EQ(Global("result"), std::to_string(8 << 20) + "true");
}

TEST_F(MoxValueFileTest, ReaderTakesAnyStream)
{
    MemoryStream stream;
    const std::string bytes = Bytes({2, 0, 1, 3, 0, 'y', 'e', 's', 0});
    // The write leaves the stream's position at its end; rewinding to 0 lets the reader start at
    // the first byte.
    ASSERT_TRUE(stream.Write(bytes.data(), unsigned(bytes.size())));
    ASSERT_TRUE(stream.SetPosition(0));
    // The table is left on the Lua stack, and lua_setglobal pops it into `t`.
    Mox_PushValueFile(L, stream);
    lua_setglobal(L, "t");
    ASSERT_EQ(Run("result = dump(t)"), "");
    EXPECT_EQ(Global("result"), "true=\"yes\"");
}

// A save killed part-way leaves the old file or the new one, never a torn one. The child
// saves table B over table A; the file-size limit kills it with SIGXFSZ at the chosen byte.
class KilledSaveTest : public MoxValueFileTest
{
protected:
    // A and B each hold 3000 numbered pairs plus `tag`, so a whole table has 3001 pairs.
    static constexpr int kPairs = 3000;

    void SetUp() override
    {
        MoxValueFileTest::SetUp();
        // make gives t[i] the tag and then i % 17 dots, so t[20] in A is 'A...'. whole answers the
        // tag only if `tag` is A or B, the count is 3001 and every numbered value matches;
        // otherwise it answers 'torn'.
        ASSERT_EQ(Run("function make(tag) local t = {tag = tag} "
                      "for i = 1, " +
                      std::to_string(kPairs) +
                      " do "
                      "t[i] = tag .. string.rep('.', i % 17) end return t end "
                      "A = make('A') B = make('B') "
                      "function whole(t) if type(t) ~= 'table' or (t.tag ~= 'A' and t.tag ~= 'B') "
                      "then return 'torn' end local count = 0 "
                      "for k, v in pairs(t) do count = count + 1 end "
                      "if count ~= " +
                      std::to_string(kPairs + 1) +
                      " then return 'torn' end "
                      "for i = 1, " +
                      std::to_string(kPairs) +
                      " do "
                      "if t[i] ~= t.tag .. string.rep('.', i % 17) then return 'torn' end end "
                      "return t.tag end"),
                  "");
    }

    // Whether the documents file now holds A, B or something torn.
    std::string Holds()
    {
        // Output is captured and dropped, because a failed load prints a message.
        testing::internal::CaptureStdout();
        const std::string error = Run("result = whole(Mox:LoadFromFile('best'))");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "");
        return Global("result");
    }

    void RunChildAndWait(const char* code, rlim_t fileSizeLimit, bool killAfterDelay,
                         unsigned delayMicroseconds)
    {
        // The child works on its own copy of the parent's memory, so L is usable there and nothing
        // it changes reaches the parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // SIGXFSZ by default ends the process with a core dump; a core limit of 0 keeps the
            // folder free of core files.
            const rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (fileSizeLimit != RLIM_INFINITY)
            {
                const rlimit limit = {fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const bool ran = TestSupport::RunLua(L, code).empty();
            // _exit leaves without running destructors or gtest's teardown in the child.
            _exit(ran ? 0 : 1);
        }
        if (killAfterDelay)
        {
            // The parent kills the child after the delay, wherever its loop happens to be.
            usleep(delayMicroseconds);
            kill(child, SIGKILL);
        }
        int status = 0;
        // Waiting reaps the child before the parent reads the file.
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
};

TEST_F(KilledSaveTest, KilledAtAnyByteLeavesTheOldFile)
{
    // Saving B and then A leaves A in the file, and A's file size bounds the limits drawn below.
    ASSERT_EQ(Run("assert(Mox:SaveToFile('best', B)) assert(Mox:SaveToFile('best', A))"), "");
    const off_t size = off_t(ReadFile("best").size());
    ASSERT_GT(size, 40000);
    // A fixed seed makes the limits the same on every run.
    std::mt19937 random(20);
    for (int round = 0; round < 12; ++round)
    {
        // Round 0 uses a limit of 0, so the very first byte written goes over it.
        const rlim_t limit = round == 0 ? 0 : rlim_t(random() % size);
        SCOPED_TRACE(limit);
        // Past the limit the child dies of SIGXFSZ partway through writing B, and A must remain.
        RunChildAndWait("Mox:SaveToFile('best', B)", limit, false, 0);
        EXPECT_EQ(Holds(), "A");
    }
    // Given room, the same child saves B whole.
    RunChildAndWait("Mox:SaveToFile('best', B)", RLIM_INFINITY, false, 0);
    EXPECT_EQ(Holds(), "B");
}

// A write refused part-way (here by the file-size limit, with its signal ignored, as a
// full disk would refuse it) fails the save with false; the old file stays whole.
TEST_F(KilledSaveTest, AFailedWriteIsAFailureNotAScriptError)
{
    ASSERT_EQ(Run("assert(Mox:SaveToFile('best', A))"), "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // With SIGXFSZ ignored, the write that goes over the limit fails with an error instead of
        // killing the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        testing::internal::CaptureStdout();
        const std::string error = TestSupport::RunLua(L, "result = Mox:SaveToFile('best', B)");
        const std::string printed = testing::internal::GetCapturedStdout();
        // The child reports its checks through its exit status, because gtest expectations made in
        // a child never reach the parent.
        const bool failed = error.empty() && TestSupport::LuaGlobalText(L, "result") == "false" &&
                            printed == "ERROR: Mox:SaveToFile(best) - could not save file!\n";
        _exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit status of 0 means the save answered false, printed its message and raised nothing.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Holds(), "A");
    // The failed save left no temporary file beside 'best'.
    EXPECT_EQ(Entries(), std::vector<std::string>{"best"});
}

TEST_F(KilledSaveTest, KilledAtRandomMomentsLeavesAWholeFile)
{
    ASSERT_EQ(Run("assert(Mox:SaveToFile('best', A))"), "");
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round)
    {
        // The child alternates saves of B and A until it is killed after 2 to just under 32
        // milliseconds.
        RunChildAndWait("while true do Mox:SaveToFile('best', B) Mox:SaveToFile('best', A) end",
                        RLIM_INFINITY, true, 2000 + random() % 30000);
        const std::string holds = Holds();
        // Whenever the kill lands, the file holds A or B whole, never a mix.
        EXPECT_TRUE(holds == "A" || holds == "B") << holds;
    }
    // Leftover temporary files of killed saves are all that may remain besides the file.
    for (const std::string& name : Entries())
        EXPECT_TRUE(name == "best" || name.rfind("best.", 0) == 0) << name;
}

} // namespace
} // namespace Mox
