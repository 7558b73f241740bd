#pragma once
#include "foundation/SMatrix.h"
#include "lua/LuaEngineCallRows.h"
#include "script/MoxMatrixTable.h"
#include "script/MoxVectorTable.h"

#include <lua.hpp>

namespace Mox {

// The Vector and Matrix forms of methods registered with the value metatables as their
// upvalues 1 and 2 (MoxVectorTable.h) followed by their binding, which check exactly what
// the other forms check against the addresses the binding records. Inline: they are the
// per-frame calls' checks.

inline float* MoxLua_CheckVectorBound(lua_State* L, int index, const LuaBinding& binding)
{
    void* v =
        MoxLua_ToValueMadeWith(L, index, binding.metatables[kVectorUpvalue - 1], kVectorBytes);
    if (!v)
        luaL_typerror(L, index, kVectorTable);
    return static_cast<float*>(v);
}

inline float* MoxLua_CheckMatrixBound(lua_State* L, int index, const LuaBinding& binding)
{
    void* m =
        MoxLua_ToValueMadeWith(L, index, binding.metatables[kMatrixUpvalue - 1], kMatrixBytes);
    if (!m)
        luaL_typerror(L, index, kMatrixTable);
    return static_cast<float*>(m);
}

// A new Vector (0, 0, 0).
inline float* MoxLua_NewVectorBound(lua_State* L, const LuaBinding& binding)
{
    auto* v = static_cast<float*>(MoxLua_NewValueMadeWith(
        L, kVectorBytes, lua_upvalueindex(kVectorUpvalue), binding.metatables[kVectorUpvalue - 1]));
    v[0] = v[1] = v[2] = 0.0f;
    return v;
}

// A new identity Matrix.
inline float* MoxLua_NewMatrixBound(lua_State* L, const LuaBinding& binding)
{
    auto* m = static_cast<float*>(MoxLua_NewValueMadeWith(
        L, kMatrixBytes, lua_upvalueindex(kMatrixUpvalue), binding.metatables[kMatrixUpvalue - 1]));
    SMatrixSetIdentity(m);
    return m;
}

} // namespace Mox
