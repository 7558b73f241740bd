#pragma once
#include "lua/LuaEngineState.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace Mox::TestSupport {

// A finaliser that counts its runs while `armed` and raises at run `raiseAt`; each run
// leaves another such proxy as garbage, so one is always waiting. With the collector set
// to run a whole cycle wherever Lua may collect (an allocation, the end of a call), run k
// comes at the k-th such point after arming.
inline constexpr char kRaisingFinaliser[] = R"(
    runs, raiseAt, armed, chaining = 0, 0, false, true
    local meta = {}
    meta.__gc = function()
        if chaining then debug.setmetatable(newproxy(), meta) end
        if armed then
            runs = runs + 1
            if runs == raiseAt then error('finaliser raised', 0) end
        end
    end
    debug.setmetatable(newproxy(), meta)
    collectgarbage('setpause', 0)
    collectgarbage('setstepmul', 0)
)";

// Runs `code` in `L` and answers the error message, empty when it ran. A run that ends well
// leaves the count of running engine calls as the script's catchers left it: keeping it
// right is their work, and a check of it after a snippet checks them. An error that gets
// here is put back as the engine's catch puts one back, the state going on as after a
// failed import.
inline std::string RunLua(lua_State* L, const std::string& code)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    const unsigned int engineCalls = state ? state->engineCalls : 0;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        if (state)
            MoxLua_RestoreEngineCalls(state, engineCalls);
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    return "";
}

// How Lua names the file at `path` in its messages ("PATH:LINE: ..."). Lua shortens a long
// name to "..." and its tail, so a test that expects a message naming a file must not
// expect the whole path, or it fails in a checkout that lies deep enough. Asked of Lua
// itself: the name that a chunk of that name gets in a syntax error.
inline std::string LuaFileChunkName(const std::string& path)
{
    lua_State* L = luaL_newstate();
    const std::string chunkName = "@" + path;
    std::string shown;
    if (L && luaL_loadbuffer(L, "?", 1, chunkName.c_str()) != 0)
    {
        const std::string message = lua_tostring(L, -1);
        shown = message.substr(0, message.rfind(":1:"));
    }
    if (L)
        lua_close(L);
    return shown;
}

// The global `name` of `L` through Lua's tostring, as a script would print it.
inline std::string LuaGlobalText(lua_State* L, const char* name)
{
    lua_getglobal(L, "tostring");
    lua_getglobal(L, name);
    lua_call(L, 1, 1);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// Runs "result = <expression>" and answers the result through tostring, or "error: " and
// the message.
inline std::string EvaluateLua(lua_State* L, const std::string& expression)
{
    const std::string error = RunLua(L, "result = " + expression);
    if (!error.empty())
        return "error: " + error;
    return LuaGlobalText(L, "result");
}

// The number `expression` gives; an expression that fails to run fails the test.
inline double LuaNumber(lua_State* L, const std::string& expression)
{
    EXPECT_EQ(RunLua(L, "result = " + expression), "");
    lua_getglobal(L, "result");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// The names in the global table `table`, sorted.
inline std::vector<std::string> GlobalTableNames(lua_State* L, const char* table)
{
    std::vector<std::string> names;
    lua_getglobal(L, table);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            lua_pop(L, 1);
            names.push_back(lua_tostring(L, -1));
        }
    }
    lua_pop(L, 1);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Mox::TestSupport
