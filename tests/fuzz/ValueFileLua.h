#pragma once
#include <lua.hpp>

namespace MoxFuzz {

// A bare script state that knows the Vector and Matrix metatables, which is all the value
// files need: no render manager, no GL.
struct ValueFileLua
{
    ValueFileLua() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        luaL_newmetatable(L, "Vector");
        luaL_newmetatable(L, "Matrix");
        lua_pop(L, 2);
    }
    ~ValueFileLua() { lua_close(L); }
    ValueFileLua(const ValueFileLua&) = delete;
    ValueFileLua& operator=(const ValueFileLua&) = delete;

    lua_State* L;
};

} // namespace MoxFuzz
