#include "script/MoxVectorTable.h"
#include "foundation/FMath.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "script/MoxMatrixTable.h"

#include <lua.hpp>

#include <cstring>

namespace Mox {

namespace {

// Its address is the key the Vector metatable is remembered under.
const char kVectorMetatableKey = 0;

// y first: the engine's dot products and squared lengths all sum in this order, and
// float sums depend on it.
float SquaredLength(const float* v)
{
    return v[1] * v[1] + v[0] * v[0] + v[2] * v[2];
}

float* PushVector(lua_State* L)
{
    return static_cast<float*>(MoxLua_NewValue(L, kVectorBytes, &kVectorMetatableKey));
}

// The forms of this table's own functions, which carry the metatables as upvalues.
float* CheckVector(lua_State* L, int index)
{
    return MoxLua_CheckVectorUpvalue(L, index);
}

float* NewVector(lua_State* L)
{
    return static_cast<float*>(
        MoxLua_NewValueWith(L, kVectorBytes, lua_upvalueindex(kVectorUpvalue)));
}

void NewVector(lua_State* L, float x, float y, float z)
{
    float* v = NewVector(L);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void PushScaled(lua_State* L, const float* v, float scale)
{
    float* out = NewVector(L);
    out[0] = v[0] * scale;
    out[1] = v[1] * scale;
    out[2] = v[2] * scale;
}

// The component a key selects by its first character, or -1. Number keys arrive as
// their decimal text, so v[1] is v.x.
int ComponentOfKey(lua_State* L)
{
    size_t length = 0;
    const char* key = luaL_checklstring(L, 2, &length);
    if (length == 0)
        return -1;
    switch (key[0])
    {
    case '1':
    case 'x':
        return 0;
    case '2':
    case 'y':
        return 1;
    case '3':
    case 'z':
        return 2;
    default:
        return -1;
    }
}

int Vector_New(lua_State* L)
{
    float values[3] = {0, 0, 0};
    if (lua_isnumber(L, 1))
    {
        lua_settop(L, 3);
        for (int i = 0; i < 3; ++i)
            values[i] = float(lua_tonumber(L, i + 1));
    }
    else if (lua_type(L, 1) == LUA_TUSERDATA)
    {
        // A Matrix gives its first three elements; anything else that is not a Vector
        // would be read past its end.
        const float* source = static_cast<float*>(
            MoxLua_ToValueWith(L, 1, lua_upvalueindex(kVectorUpvalue), kVectorBytes));
        if (!source)
            source = static_cast<float*>(
                MoxLua_ToValueWith(L, 1, lua_upvalueindex(kMatrixUpvalue), 16 * sizeof(float)));
        if (!source)
            luaL_typerror(L, 1, kVectorTable);
        std::memcpy(values, source, sizeof(values));
    }
    NewVector(L, values[0], values[1], values[2]);
    return 1;
}

int Vector_Dot(lua_State* L)
{
    const float* a = CheckVector(L, 1);
    const float* b = CheckVector(L, 2);
    lua_pushnumber(L, a[1] * b[1] + a[0] * b[0] + a[2] * b[2]);
    return 1;
}

int Vector_Cross(lua_State* L)
{
    const float* a = CheckVector(L, 1);
    const float* b = CheckVector(L, 2);
    NewVector(L, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    return 1;
}

int Vector_Length(lua_State* L)
{
    const float* v = CheckVector(L, 1);
    const float inverse = FInvSqrt(SquaredLength(v));
    lua_pushnumber(L, inverse == 0.0f ? 0.0f : 1.0f / inverse);
    return 1;
}

int Vector_Normalize(lua_State* L)
{
    const float* v = CheckVector(L, 1);
    PushScaled(L, v, FInvSqrt(SquaredLength(v)));
    return 1;
}

int Vector_Add(lua_State* L)
{
    const float* a = CheckVector(L, 1);
    const float* b = CheckVector(L, 2);
    NewVector(L, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
    return 1;
}

int Vector_Sub(lua_State* L)
{
    const float* a = CheckVector(L, 1);
    const float* b = CheckVector(L, 2);
    NewVector(L, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    return 1;
}

// 2 * v, v * 2 and v * w all arrive here through __mul.
int Vector_Mul(lua_State* L)
{
    if (lua_isnumber(L, 1))
    {
        const float scale = MoxLua_CheckFloat(L, 1);
        PushScaled(L, CheckVector(L, 2), scale);
        return 1;
    }
    const float* a = CheckVector(L, 1);
    if (lua_isnumber(L, 2))
    {
        PushScaled(L, a, MoxLua_CheckFloat(L, 2));
        return 1;
    }
    const float* b = CheckVector(L, 2);
    NewVector(L, a[0] * b[0], a[1] * b[1], a[2] * b[2]);
    return 1;
}

// A number divides a vector, never the other way round: 2 / v is an argument error.
int Vector_Div(lua_State* L)
{
    const float* a = CheckVector(L, 1);
    if (lua_isnumber(L, 2))
    {
        const float divisor = MoxLua_CheckFloat(L, 2);
        NewVector(L, a[0] / divisor, a[1] / divisor, a[2] / divisor);
        return 1;
    }
    const float* b = CheckVector(L, 2);
    NewVector(L, a[0] / b[0], a[1] / b[1], a[2] / b[2]);
    return 1;
}

// Unknown keys read as nil, so scripts may probe a value for fields.
int Vector_Index(lua_State* L)
{
    const float* v = CheckVector(L, 1);
    const int component = ComponentOfKey(L);
    if (component < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, v[component]);
    return 1;
}

// Writing an unknown key is silently ignored, like reading it gives nil.
int Vector_NewIndex(lua_State* L)
{
    float* v = CheckVector(L, 1);
    const int component = ComponentOfKey(L);
    if (component >= 0)
        v[component] = MoxLua_CheckFloat(L, 3);
    return 0;
}

constexpr luaL_Reg kFunctions[] = {
    {"New", Vector_New},
    {"Dot", Vector_Dot},
    {"Cross", Vector_Cross},
    {"Length", Vector_Length},
    {"Normalize", Vector_Normalize},
    {"Add", Vector_Add},
    {"Sub", Vector_Sub},
    {"Mul", Vector_Mul},
    {"Div", Vector_Div},
    {nullptr, nullptr},
};

// The functions are reached through the global table only: __index reads elements.
constexpr luaL_Reg kMetamethods[] = {
    {"__index", Vector_Index}, {"__newindex", Vector_NewIndex}, {"__add", Vector_Add},
    {"__sub", Vector_Sub},     {"__mul", Vector_Mul},           {"__div", Vector_Div},
    {nullptr, nullptr},
};

} // namespace

float* MoxLua_ToVector(lua_State* L, int index)
{
    return static_cast<float*>(MoxLua_ToValue(L, index, &kVectorMetatableKey, kVectorBytes));
}

float* MoxLua_CheckVector(lua_State* L, int index)
{
    float* v = MoxLua_ToVector(L, index);
    if (!v)
        luaL_typerror(L, index, kVectorTable);
    return v;
}

float* MoxLua_NewVector(lua_State* L)
{
    float* v = PushVector(L);
    v[0] = v[1] = v[2] = 0.0f;
    return v;
}

void MoxLua_PushVector(lua_State* L, float x, float y, float z)
{
    float* v = PushVector(L);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

float* MoxLua_CheckVectorUpvalue(lua_State* L, int index)
{
    void* v = MoxLua_ToValueWith(L, index, lua_upvalueindex(kVectorUpvalue), kVectorBytes);
    if (!v)
        luaL_typerror(L, index, kVectorTable);
    return static_cast<float*>(v);
}

float* MoxLua_NewVectorUpvalue(lua_State* L)
{
    float* v = NewVector(L);
    v[0] = v[1] = v[2] = 0.0f;
    return v;
}

void MoxLua_PushValueMetatables(lua_State* L)
{
    MoxLua_PushTableMetatable(L, kVectorTable);
    MoxLua_PushTableMetatable(L, kMatrixTable);
}

void MoxLua_RegisterValueTable(lua_State* L, const char* table, const luaL_Reg* functions,
                               const luaL_Reg* metamethods, const void* key)
{
    MoxLua_PushValueMetatables(L);
    luaL_openlib(L, table, functions, 2);
    MoxLua_PushTableMetatable(L, table);
    MoxLua_PushValueMetatables(L);
    luaL_openlib(L, nullptr, metamethods, 2);
    MoxLua_RememberMetatable(L, key);
    lua_pop(L, 2);
}

int luaopen_MoxVector(lua_State* L)
{
    MoxLua_RegisterValueTable(L, kVectorTable, MoxLua_BindingRows<kFunctions>,
                              MoxLua_BindingRows<kMetamethods>, &kVectorMetatableKey);
    return 0;
}

} // namespace Mox
