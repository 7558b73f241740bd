#pragma once
#include "script/MoxMatrixTable.h"
#include "script/MoxVectorTable.h"

#include <lua.hpp>

namespace MoxFuzz {

// A bare script state that knows the Vector and Matrix metatables, which is all the value
// files need: no render manager, no GL.
struct ValueFileLua
{
    ValueFileLua() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        Mox::luaopen_MoxVector(L);
        Mox::luaopen_MoxMatrix(L);
    }
    ~ValueFileLua() { lua_close(L); }
    ValueFileLua(const ValueFileLua&) = delete;
    ValueFileLua& operator=(const ValueFileLua&) = delete;

    lua_State* L;
};

} // namespace MoxFuzz
