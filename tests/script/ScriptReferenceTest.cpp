#include "script/MoxLua.h"
#include "support/ReadWholeFile.h"
#include "support/ScriptCallRenderManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace Mox {
namespace {

// The names a plain state with Lua's own libraries holds: everything else among the
// globals of a script state is the engine's.
std::set<std::string> PlainGlobals()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    return names;
}

// What the engine registers in a real script state: "Table.Function" for every function of
// every global table it adds (the engine object's table, MoxEngine, as the scripts reach it,
// "Mox"), and the names of the global numbers.
void RegisteredNames(lua_State* L, std::set<std::string>& functions, std::set<std::string>& numbers)
{
    const std::set<std::string> plain = PlainGlobals();
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        const std::string name = lua_tostring(L, -2);
        if (plain.count(name) == 0 && lua_type(L, -1) == LUA_TNUMBER)
            numbers.insert(name);
        if (plain.count(name) == 0 && lua_istable(L, -1))
        {
            const std::string table = name == "MoxEngine" ? "Mox" : name;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0)
            {
                if (lua_type(L, -1) == LUA_TFUNCTION)
                    functions.insert(table + "." + lua_tostring(L, -2));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
}

// The functions the reference gives a heading: "### `Table:Function(...)`" or
// "#### `Table.Function(...)`", written here as "Table.Function".
std::set<std::string> ReferenceHeadings(const std::string& text)
{
    static const std::regex heading("^#{3,4} `([A-Za-z_]+)[:.]([A-Za-z_]+)\\(");
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_search(line, match, heading))
            names.insert(match[1].str() + "." + match[2].str());
    return names;
}

TEST(ScriptReference, NamesEveryRegisteredFunctionAndNoOther)
{
    TestSupport::ScriptCallRenderManager manager;
    manager.GetMoxLua()->LoadLibs();
    lua_State* L = manager.GetMoxLua()->GetLuaState();
    ASSERT_NE(L, nullptr);
    std::set<std::string> functions;
    std::set<std::string> numbers;
    RegisteredNames(L, functions, numbers);
    // A state that registered nothing would make the comparison below pass on an empty
    // reference.
    ASSERT_GT(functions.count("Mox.LoadScene"), 0u);

    const std::string reference = TestSupport::ReadWholeFile(SCRIPT_REFERENCE);
    ASSERT_FALSE(reference.empty()) << SCRIPT_REFERENCE;
    const std::set<std::string> headings = ReferenceHeadings(reference);
    for (const std::string& function : functions)
        EXPECT_EQ(headings.count(function), 1u)
            << function << " is registered but has no heading in docs/script-reference.md";
    for (const std::string& heading : headings)
        EXPECT_EQ(functions.count(heading), 1u)
            << heading << " has a heading in docs/script-reference.md but is not registered";
    for (const std::string& number : numbers)
        EXPECT_NE(reference.find("`" + number + "`"), std::string::npos)
            << "the global number " << number << " is not in docs/script-reference.md";
}

} // namespace
} // namespace Mox
