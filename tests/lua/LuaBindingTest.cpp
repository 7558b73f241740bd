#include "lua/LuaBinding.h"
#include "support/LuaSnippets.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {
namespace {

// A bare state with the standard libraries and C functions that hand their arguments
// through one reader each, so that scripts can probe the readers.
class LuaBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
        Register("color", [](lua_State* state) {
            lua_pushnumber(state, MoxLua_CheckColor(state, 1));
            return 1;
        });
        Register("flag", [](lua_State* state) {
            lua_pushboolean(state, MoxLua_CheckFlag(state, 1));
            return 1;
        });
        Register("truth", [](lua_State* state) {
            lua_pushboolean(state, MoxLua_ToTruth(state, 1));
            return 1;
        });
        Register("integer", [](lua_State* state) {
            lua_pushnumber(state, MoxLua_CheckInteger(state, 1));
            return 1;
        });
        Register("float", [](lua_State* state) {
            lua_pushnumber(state, MoxLua_CheckFloat(state, 1));
            return 1;
        });
        // A required number and an optional name, told apart by the count of values.
        Register("optional", [](lua_State* state) {
            luaL_checknumber(state, 1);
            if (MoxLua_HasArgument(state, 2))
                lua_pushstring(state, luaL_checklstring(state, 2, nullptr));
            else
                lua_pushstring(state, "default");
            return 1;
        });
    }

    void TearDown() override { lua_close(L); }

    void Register(const char* name, lua_CFunction function)
    {
        lua_pushcfunction(L, function);
        lua_setglobal(L, name);
    }

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }

    std::string Evaluate(const std::string& expression)
    {
        return TestSupport::EvaluateLua(L, expression);
    }

    lua_State* L = nullptr;
};

TEST_F(LuaBindingTest, ColoursPackRedInTheLowestByte)
{
    struct Case
    {
        const char* arguments;
        uint32_t word;
    };
    const Case cases[] = {
        {"1, 0.5, 0, 1", 0xFF007FFFu},
        {"-0.2, 1.5, 0, 0", 0x00007E00u}, // negative gives 0; 382 is cut to 126
        {"0, 0, 1, 1", 0xFFFF0000u},
        {"0.999, 0.003, 0.5, 0", 0x007F00FEu}, // truncated, never rounded
        {"2, 1e300, 1/0, 0/0", 0x000000FEu},   // 510 cut to 254; huge, infinite, NaN give 0
        {"'1', '0.5', 0, 1", 0xFF007FFFu},     // numeric strings are numbers to Lua
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(Run(std::string("result = color(") + c.arguments + ")"), "");
        lua_getglobal(L, "result");
        EXPECT_EQ(uint32_t(lua_tonumber(L, -1)), c.word);
        lua_pop(L, 1);
    }
}

TEST_F(LuaBindingTest, AColourNeedsFourNumbers)
{
    EXPECT_EQ(Evaluate("color(1, 0.5, 'red', 1)"),
              "error: [string \"result = color(1, 0.5, 'red', 1)\"]:1: bad argument #3 to "
              "'color' (number expected, got string)");
    EXPECT_NE(Evaluate("color(1, 0.5, 0)").find("bad argument #4"), std::string::npos);
}

TEST_F(LuaBindingTest, FlagsAreNumbersTruthIsLuas)
{
    struct Case
    {
        const char* value;
        const char* flag;
        const char* truth;
    };
    const Case cases[] = {
        {"0", "false", "true"},
        {"1", "true", "true"},
        {"-3", "true", "true"},
        {"0.7", "false", "true"}, // truncated to 0
        {"'2'", "true", "true"},
        {"true", "number expected, got boolean", "true"},
        {"false", "number expected, got boolean", "false"},
        {"nil", "number expected, got nil", "false"},
        {"", "number expected, got no value", "false"},
        {"{}", "number expected, got table", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string flag = Evaluate(std::string("flag(") + c.value + ")");
        if (std::string(c.flag).find("expected") != std::string::npos)
            EXPECT_NE(flag.find(c.flag), std::string::npos) << flag;
        else
            EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(Evaluate(std::string("truth(") + c.value + ")"), c.truth);
    }
}

TEST_F(LuaBindingTest, IntegersTruncateAndFloatsNarrow)
{
    EXPECT_EQ(Evaluate("integer(2.9)"), "2");
    EXPECT_EQ(Evaluate("integer(-2.9)"), "-2");
    EXPECT_NE(Evaluate("integer('two')").find("number expected, got string"), std::string::npos);

    ASSERT_EQ(Run("result = float(0.1)"), "");
    lua_getglobal(L, "result");
    EXPECT_EQ(lua_tonumber(L, -1), double(0.1f));
    lua_pop(L, 1);
}

TEST_F(LuaBindingTest, OptionalArgumentsCountByStackValues)
{
    EXPECT_EQ(Evaluate("optional(1)"), "default");
    EXPECT_EQ(Evaluate("optional(1, 'given')"), "given");
    // An explicit nil is a value on the stack: the argument counts as given and is checked.
    EXPECT_NE(Evaluate("optional(1, nil)").find("bad argument #2 to 'optional' (string expected"),
              std::string::npos);
}

int Thing_Name(lua_State* L)
{
    lua_pushstring(L, static_cast<const char*>(MoxLua_CheckHandle(L, 1, "Thing")));
    return 1;
}

int Thing_Make(lua_State* L)
{
    static char name[] = "first";
    MoxLua_PushHandle(L, lua_toboolean(L, 1) ? name : nullptr, "Thing");
    return 1;
}

TEST_F(LuaBindingTest, TablesGiveHandlesTheirMethods)
{
    const luaL_Reg methods[] = {{"Name", Thing_Name}, {nullptr, nullptr}};
    const luaL_Reg metamethods[] = {{nullptr, nullptr}};
    const int top = lua_gettop(L);
    MoxLua_RegisterTable(L, "Thing", methods, metamethods);
    EXPECT_EQ(lua_gettop(L), top);
    Register("make", Thing_Make);

    EXPECT_EQ(Evaluate("make(true):Name()"), "first");
    EXPECT_EQ(Evaluate("getmetatable(make(true)) == Thing"), "true");
    EXPECT_EQ(Evaluate("make(true) == make(true)"), "false");
    EXPECT_EQ(Evaluate("make(false)"), "nil");
    // A handle's metatable is out of the script's reach.
    EXPECT_EQ(Evaluate("debug.getmetatable(make(true)) ~= Thing and "
                       "debug.getmetatable(make(true)).__index == Thing"),
              "true");
    // A value of another table is refused by name.
    EXPECT_NE(Evaluate("Thing.Name(io.stdout)").find("Thing expected, got userdata"),
              std::string::npos);
}

// Handles of a second table, to show that each table accepts only its own.
int Other_Name(lua_State* L)
{
    lua_pushstring(L, static_cast<const char*>(MoxLua_CheckHandle(L, 1, "Other")));
    return 1;
}

int Other_Make(lua_State* L)
{
    static char name[] = "other";
    MoxLua_PushHandle(L, name, "Other");
    return 1;
}

TEST_F(LuaBindingTest, HandlesAreCheckedAgainstTheRegisteredMetatable)
{
    const luaL_Reg thingMethods[] = {{"Name", Thing_Name}, {nullptr, nullptr}};
    const luaL_Reg otherMethods[] = {{"Name", Other_Name}, {nullptr, nullptr}};
    const luaL_Reg metamethods[] = {{nullptr, nullptr}};
    MoxLua_RegisterTable(L, "Thing", thingMethods, metamethods);
    MoxLua_RegisterTable(L, "Other", otherMethods, metamethods);
    Register("make", Thing_Make);
    Register("makeOther", Other_Make);
    ASSERT_EQ(Run("function dress(value, like)\n"
                  "  debug.setmetatable(value, debug.getmetatable(like))\n"
                  "  return value\n"
                  "end\n"
                  "function other() return dress(makeOther(), make(true)) end\n"
                  "function file() return dress(io.tmpfile(), make(true)) end"),
              "");

    struct Case
    {
        const char* expression;
        const char* answer;
    };
    const Case cases[] = {
        {"Thing.Name(make(true))", "first"},
        {"Other.Name(makeOther())", "other"},
        {"Thing.Name(makeOther())",
         "error: [string \"result = Thing.Name(makeOther())\"]:1: bad argument #1 to 'Name' "
         "(Thing expected, got userdata)"},
        {"Other.Name(make(true))",
         "error: [string \"result = Other.Name(make(true))\"]:1: bad argument #1 to 'Name' "
         "(Other expected, got userdata)"},
        {"Thing.Name(newproxy(true))",
         "error: [string \"result = Thing.Name(newproxy(true))\"]:1: bad argument #1 to "
         "'Name' (Thing expected, got userdata)"},
        {"Thing.Name(newproxy(false))",
         "error: [string \"result = Thing.Name(newproxy(false))\"]:1: bad argument #1 to "
         "'Name' (Thing expected, got userdata)"},
        {"Thing.Name(Thing)",
         "error: [string \"result = Thing.Name(Thing)\"]:1: bad argument #1 to 'Name' "
         "(Thing expected, got table)"},
        {"Thing.Name()", "error: [string \"result = Thing.Name()\"]:1: bad argument #1 to 'Name' "
                         "(Thing expected, got no value)"},
        // The debug library dresses another table's handle, or a file, in Thing's own
        // metatable: the block remembers what it was made as and is still refused.
        {"Thing.Name(other())",
         "error: [string \"result = Thing.Name(other())\"]:1: bad argument #1 to 'Name' "
         "(Thing expected, got userdata)"},
        {"other():Name()", "error: [string \"result = other():Name()\"]:1: calling 'Name' on "
                           "bad self (Thing expected, got userdata)"},
        {"Thing.Name(file())",
         "error: [string \"result = Thing.Name(file())\"]:1: bad argument #1 to 'Name' "
         "(Thing expected, got userdata)"},
        // Dressed back in its own metatable, the handle is its table's again.
        {"Other.Name(dress(other(), makeOther()))", "other"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Evaluate(c.expression), c.answer);
    }

    // The registry's entry under the name no longer decides: handles made and checked
    // afterwards still hold to the table registered first, and a foreign metatable put
    // there gains nothing.
    ASSERT_EQ(Run("local foreign = newproxy(true)\n"
                  "debug.getregistry().Thing = getmetatable(foreign)\n"
                  "probe = foreign"),
              "");
    EXPECT_EQ(Evaluate("make(true):Name()"), "first");
    EXPECT_NE(Evaluate("Thing.Name(probe)").find("(Thing expected, got userdata)"),
              std::string::npos);
}

// The name constant of one binding file and a copy of it elsewhere name one table.
TEST_F(LuaBindingTest, ANameAtAnotherAddressFindsTheSameTable)
{
    const luaL_Reg methods[] = {{"Name", Thing_Name}, {nullptr, nullptr}};
    const luaL_Reg metamethods[] = {{nullptr, nullptr}};
    MoxLua_RegisterTable(L, "Thing", methods, metamethods);
    Register("make", Thing_Make);
    ASSERT_EQ(Run("probe = make(true)"), "");

    const std::string copy = "Thing";
    const std::string unknown = "Nothing";
    lua_getglobal(L, "probe");
    EXPECT_STREQ(static_cast<const char*>(MoxLua_CheckHandle(L, -1, copy.c_str())), "first");
    lua_pop(L, 1);

    // A handle pushed under another copy of the name carries the same methods.
    static std::string pushName;
    pushName = "Thing";
    Register("makeCopy", [](lua_State* state) {
        static char name[] = "copy";
        MoxLua_PushHandle(state, name, pushName.c_str());
        return 1;
    });
    EXPECT_EQ(Evaluate("makeCopy():Name()"), "copy");
    EXPECT_EQ(Evaluate("getmetatable(makeCopy()) == Thing"), "true");

    // A table never registered refuses every value.
    static std::string unknownName;
    unknownName = unknown;
    Register("checkUnknown", [](lua_State* state) {
        MoxLua_CheckHandle(state, 1, unknownName.c_str());
        return 0;
    });
    EXPECT_NE(Evaluate("checkUnknown(make(true))").find("(Nothing expected, got userdata)"),
              std::string::npos);
}

// More tables than the remembered slots hold still each accept exactly their own handles.
TEST_F(LuaBindingTest, ManyTablesEachKeepTheirOwnHandles)
{
    constexpr int kTables = 300;
    static std::vector<std::string> names;
    names.clear();
    names.reserve(kTables);
    for (int table = 0; table < kTables; ++table)
        names.push_back("Table" + std::to_string(table));
    const luaL_Reg methods[] = {{nullptr, nullptr}};
    for (const std::string& name : names)
        MoxLua_RegisterTable(L, name.c_str(), methods, methods);
    // make(n) is a handle of table n whose object is its own name; check(n, h) asks table n.
    Register("make", [](lua_State* state) {
        const std::string& name = names.at(size_t(luaL_checkinteger(state, 1)));
        MoxLua_PushHandle(state, const_cast<char*>(name.c_str()), name.c_str());
        return 1;
    });
    Register("check", [](lua_State* state) {
        const std::string& name = names.at(size_t(luaL_checkinteger(state, 1)));
        lua_pushstring(state, static_cast<const char*>(MoxLua_CheckHandle(state, 2, name.c_str())));
        return 1;
    });
    ASSERT_EQ(Run("for n = 0, 299 do\n"
                  "  assert(check(n, make(n)) == 'Table' .. n)\n"
                  "  assert(getmetatable(make(n)) == _G['Table' .. n])\n"
                  "  local ok, message = pcall(check, n, make((n + 1) % 300))\n"
                  "  assert(not ok and message:find('Table' .. n .. ' expected, got userdata'), "
                  "message)\n"
                  "end"),
              "");
}

// Counted handles on objects whose owner counts its releases in `releases`.
unsigned int releases = 0;

int Counted_Name(lua_State* L)
{
    lua_pushstring(L,
                   static_cast<const char*>(MoxLua_CheckCountedHandle(L, 1, "Counted", "owner")));
    return 1;
}

// make(true) counts with `releases`, make(false) with no counter; makePlain() is a plain
// handle carrying the same metatable.
int Counted_Make(lua_State* L)
{
    static char name[] = "counted";
    MoxLua_PushCountedHandle(L, name, "Counted", lua_toboolean(L, 1) ? &releases : nullptr);
    return 1;
}

int Counted_MakePlain(lua_State* L)
{
    static char name[] = "plain";
    MoxLua_PushHandle(L, name, "Counted");
    return 1;
}

TEST_F(LuaBindingTest, CountedHandlesRefuseUseAfterTheirOwnersRelease)
{
    const luaL_Reg methods[] = {{"Name", Counted_Name}, {nullptr, nullptr}};
    const luaL_Reg metamethods[] = {{nullptr, nullptr}};
    MoxLua_RegisterTable(L, "Counted", methods, metamethods);
    Register("make", Counted_Make);
    Register("makePlain", Counted_MakePlain);
    releases = 7;
    ASSERT_EQ(Run("counted = make(true) forever = make(false)"), "");
    EXPECT_EQ(Evaluate("counted:Name()"), "counted");
    EXPECT_EQ(Evaluate("getmetatable(counted) == Counted"), "true");

    ++releases;
    EXPECT_NE(Evaluate("counted:Name()").find("Counted was released with its owner"),
              std::string::npos);
    EXPECT_EQ(Evaluate("forever:Name()"), "counted");
    EXPECT_EQ(Evaluate("make(true):Name()"), "counted");

    // Only a block of a counted handle's size is read as one.
    EXPECT_NE(Evaluate("Counted.Name(makePlain())").find("(Counted expected, got userdata)"),
              std::string::npos);
    ASSERT_EQ(
        Run("borrowed = newproxy() debug.setmetatable(borrowed, debug.getmetatable(counted))"), "");
    EXPECT_NE(Evaluate("Counted.Name(borrowed)").find("(Counted expected, got userdata)"),
              std::string::npos);
    EXPECT_NE(Evaluate("Counted.Name(nil)").find("(Counted expected, got nil)"), std::string::npos);
}

} // namespace
} // namespace Mox
