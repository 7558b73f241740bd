#include "script/LuaBinding.h"

#include <lua.hpp>

#include <cmath>

namespace Mox {

namespace {

// Its address is the registry key of the main thread.
const char kMainStateKey = 0;

uint32_t ColorChannel(double value)
{
    const double scaled = value * 255.0;
    // Negative values, NaN and infinity give 0. fmod cuts the whole part to its low byte
    // where a cast of a huge value to an integer would be undefined.
    if (!std::isfinite(scaled) || !(scaled >= 1.0))
        return 0;
    return uint32_t(std::fmod(std::trunc(scaled), 256.0));
}

} // namespace

float MoxLua_CheckFloat(lua_State* L, int index)
{
    return float(luaL_checknumber(L, index));
}

int MoxLua_CheckInteger(lua_State* L, int index)
{
    return int(luaL_checkinteger(L, index));
}

bool MoxLua_CheckFlag(lua_State* L, int index)
{
    return luaL_checkinteger(L, index) != 0;
}

bool MoxLua_ToTruth(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

uint32_t MoxLua_CheckColor(lua_State* L, int first)
{
    uint32_t word = 0;
    for (int channel = 0; channel < 4; ++channel)
        word |= ColorChannel(luaL_checknumber(L, first + channel)) << (8 * channel);
    return word;
}

bool MoxLua_HasArgument(lua_State* L, int index)
{
    return lua_gettop(L) >= index;
}

void MoxLua_PushHandle(lua_State* L, void* object, const char* table)
{
    if (!object)
    {
        lua_pushnil(L);
        return;
    }
    auto* block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *block = object;
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    lua_setmetatable(L, -2);
}

void* MoxLua_CheckHandle(lua_State* L, int index, const char* table)
{
    return *static_cast<void**>(luaL_checkudata(L, index, table));
}

void MoxLua_RegisterTable(lua_State* L, const char* table, const luaL_Reg* methods,
                          const luaL_Reg* metamethods)
{
    luaL_openlib(L, table, methods, 0);
    luaL_newmetatable(L, table);
    luaL_openlib(L, nullptr, metamethods, 0);
    // Methods are reached through the handle, and __metatable keeps scripts from
    // replacing a handle's metatable.
    lua_pushlstring(L, "__index", 7);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pushlstring(L, "__metatable", 11);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void MoxLua_RememberMainState(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_pushthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* MoxLua_MainState(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    // A state that was never recorded has only the thread it was made with.
    return main ? main : L;
}

} // namespace Mox
