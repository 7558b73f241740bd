#pragma once

#include <cstddef>

struct lua_State;
struct luaL_Reg;

namespace Mox {

// Name of the Vector functions table and of the metatable of every Vector value.
constexpr char kVectorTable[] = "Vector";
// The numbers of a Vector's block.
constexpr size_t kVectorBytes = 3 * sizeof(float);

// A Vector is a userdata of exactly three floats, x, y and z, with the metatable
// registered by luaopen_MoxVector. Other tables take and make Vectors only through the
// functions below, which check both the metatable and the block's size: a handle or a
// foreign userdata, even one given the Vector metatable through the debug library, is
// never read as three floats.

// The three floats of the Vector at `index`, or null when the value is no Vector. Never
// raises: for tables that accept several kinds of value (saved value files).
float* MoxLua_ToVector(lua_State* L, int index);
// The three floats of the Vector at `index`; otherwise Lua's argument error "Vector
// expected". Like every checking reader it long-jumps: read arguments first.
float* MoxLua_CheckVector(lua_State* L, int index);
// Pushes a new Vector (0, 0, 0) and answers its floats for the caller to fill.
float* MoxLua_NewVector(lua_State* L);
// Pushes a new Vector holding x, y, z.
void MoxLua_PushVector(lua_State* L, float x, float y, float z);

// Functions called per frame check and make values without a lookup when they
// are registered with the Vector and Matrix metatables as their upvalues 1 and 2, pushed
// by MoxLua_PushValueMetatables; the Vector and Matrix functions themselves are. Such
// functions use the forms below, which check exactly what the forms above check.
enum : int
{
    kVectorUpvalue = 1,
    kMatrixUpvalue = 2,
};
// Pushes the Vector metatable, then the Matrix metatable, making them when needed.
void MoxLua_PushValueMetatables(lua_State* L);
float* MoxLua_CheckVectorUpvalue(lua_State* L, int index);
float* MoxLua_NewVectorUpvalue(lua_State* L);
// Registers a value table: the global table `table` of `functions` and the metatable of
// its values holding `metamethods`, all with the value metatables as upvalues, the
// metatable remembered under `key`. Leaves the stack as it was.
void MoxLua_RegisterValueTable(lua_State* L, const char* table, const luaL_Reg* functions,
                               const luaL_Reg* metamethods, const void* key);

// Registers the global table `Vector` (New, Dot, Cross, Length, Normalize, Add, Sub, Mul,
// Div) and the metatable of Vector values, whose __index and __newindex read and write
// the elements and whose arithmetic metamethods are Add, Sub, Mul and Div. Leaves the
// stack as it was.
int luaopen_MoxVector(lua_State* L);

} // namespace Mox
