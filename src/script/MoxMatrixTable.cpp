#include "script/MoxMatrixTable.h"
#include "foundation/FMath.h"
#include "foundation/SMatrix.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "script/MoxVectorTable.h"

#include <lua.hpp>

namespace Mox {

namespace {

// Its address is the key the Matrix metatable is remembered under.
const char kMatrixMetatableKey = 0;

float* PushMatrix(lua_State* L)
{
    return static_cast<float*>(MoxLua_NewValue(L, kMatrixBytes, &kMatrixMetatableKey));
}

// The forms of this table's own functions, which carry the metatables as upvalues.
float* CheckMatrix(lua_State* L, int index)
{
    return MoxLua_CheckMatrixUpvalue(L, index);
}

float* NewMatrix(lua_State* L)
{
    return static_cast<float*>(
        MoxLua_NewValueWith(L, kMatrixBytes, lua_upvalueindex(kMatrixUpvalue)));
}

// Element index of a key "m<column><row>", both digits 0 to 3; anything else, including
// a key too short to hold them, is an argument error that quotes the key.
int ElementOfKey(lua_State* L)
{
    size_t length = 0;
    const char* key = luaL_checklstring(L, 2, &length);
    if (length < 3 || key[0] != 'm' || key[1] < '0' || key[1] > '3' || key[2] < '0' || key[2] > '3')
        luaL_typerror(L, 2, key);
    return (key[1] - '0') * 4 + (key[2] - '0');
}

void Normalize(float* v)
{
    const float scale = FInvSqrt(v[1] * v[1] + v[0] * v[0] + v[2] * v[2]);
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Twelve numbers fill the upper three rows column by column, so Matrix.New(1,0,0,
// 0,1,0, 0,0,1, x,y,z) is a translation.
int Matrix_New(lua_State* L)
{
    if (lua_isnumber(L, 1))
    {
        lua_settop(L, 16);
        float* m = NewMatrix(L);
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 3; ++row)
                m[column * 4 + row] = float(lua_tonumber(L, column * 3 + row + 1));
            m[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
        }
        return 1;
    }
    if (lua_type(L, 1) == LUA_TUSERDATA)
    {
        const float* source = CheckMatrix(L, 1);
        SMatrixSet(source, NewMatrix(L));
        return 1;
    }
    MoxLua_NewMatrixUpvalue(L);
    return 1;
}

int Matrix_Mul(lua_State* L)
{
    const float* a = CheckMatrix(L, 1);
    const float* b = CheckMatrix(L, 2);
    SMatrixMultiply(a, b, NewMatrix(L));
    return 1;
}

int Matrix_Inverse(lua_State* L)
{
    const float* m = CheckMatrix(L, 1);
    float* out = NewMatrix(L);
    SMatrixInverse(m, out);
    // The rigid inverse writes rows 0 to 2 only, and a new block holds whatever the
    // allocator left there.
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
    return 1;
}

int Matrix_Transform(lua_State* L)
{
    const float* m = CheckMatrix(L, 1);
    const float* point = MoxLua_CheckVectorUpvalue(L, 2);
    SMatrixTransformPoint(m, point, MoxLua_NewVectorUpvalue(L));
    return 1;
}

// A camera-style frame looking along dir from eye. dir comes back unit length and up
// comes back corrected to be orthogonal to it: scripts rely on both changes.
int Matrix_LookAt(lua_State* L)
{
    const float* eyeValue = MoxLua_CheckVectorUpvalue(L, 1);
    float* dirValue = MoxLua_CheckVectorUpvalue(L, 2);
    float* upValue = MoxLua_CheckVectorUpvalue(L, 3);
    // Copies, so that one value passed twice still gives a frame built from the inputs.
    const float eye[3] = {eyeValue[0], eyeValue[1], eyeValue[2]};
    float dir[3] = {dirValue[0], dirValue[1], dirValue[2]};
    const float upIn[3] = {upValue[0], upValue[1], upValue[2]};

    Normalize(dir);
    float side[3];
    Cross(dir, upIn, side);
    Normalize(side);
    float up[3];
    Cross(side, dir, up);

    for (int i = 0; i < 3; ++i)
    {
        dirValue[i] = dir[i];
        upValue[i] = up[i];
    }
    float* m = NewMatrix(L);
    for (int i = 0; i < 3; ++i)
    {
        m[i] = side[i];
        m[4 + i] = up[i];
        m[8 + i] = -dir[i];
        m[12 + i] = eye[i];
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return 1;
}

int Matrix_Index(lua_State* L)
{
    const float* m = CheckMatrix(L, 1);
    lua_pushnumber(L, m[ElementOfKey(L)]);
    return 1;
}

int Matrix_NewIndex(lua_State* L)
{
    float* m = CheckMatrix(L, 1);
    const int element = ElementOfKey(L);
    m[element] = MoxLua_CheckFloat(L, 3);
    return 0;
}

constexpr luaL_Reg kFunctions[] = {
    {"New", Matrix_New},         {"Mul", Matrix_Mul},
    {"Inverse", Matrix_Inverse}, {"Transform", Matrix_Transform},
    {"LookAt", Matrix_LookAt},   {nullptr, nullptr},
};

// The functions are reached through the global table only: __index reads elements.
constexpr luaL_Reg kMetamethods[] = {
    {"__index", Matrix_Index},
    {"__newindex", Matrix_NewIndex},
    {"__mul", Matrix_Mul},
    {nullptr, nullptr},
};

} // namespace

float* MoxLua_ToMatrix(lua_State* L, int index)
{
    return static_cast<float*>(MoxLua_ToValue(L, index, &kMatrixMetatableKey, kMatrixBytes));
}

float* MoxLua_CheckMatrix(lua_State* L, int index)
{
    float* m = MoxLua_ToMatrix(L, index);
    if (!m)
        luaL_typerror(L, index, kMatrixTable);
    return m;
}

float* MoxLua_NewMatrix(lua_State* L)
{
    float* m = PushMatrix(L);
    SMatrixSetIdentity(m);
    return m;
}

void MoxLua_PushMatrix(lua_State* L, const float* m)
{
    SMatrixSet(m, PushMatrix(L));
}

float* MoxLua_CheckMatrixUpvalue(lua_State* L, int index)
{
    void* m = MoxLua_ToValueWith(L, index, lua_upvalueindex(kMatrixUpvalue), kMatrixBytes);
    if (!m)
        luaL_typerror(L, index, kMatrixTable);
    return static_cast<float*>(m);
}

float* MoxLua_NewMatrixUpvalue(lua_State* L)
{
    float* m = NewMatrix(L);
    SMatrixSetIdentity(m);
    return m;
}

int luaopen_MoxMatrix(lua_State* L)
{
    MoxLua_RegisterValueTable(L, kMatrixTable, MoxLua_BindingRows<kFunctions>,
                              MoxLua_BindingRows<kMetamethods>, &kMatrixMetatableKey);
    return 0;
}

} // namespace Mox
