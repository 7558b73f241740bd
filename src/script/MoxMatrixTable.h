#pragma once

#include <cstddef>

struct lua_State;

namespace Mox {

// Name of the Matrix functions table and of the metatable of every Matrix value.
constexpr char kMatrixTable[] = "Matrix";
// The numbers of a Matrix's block.
constexpr size_t kMatrixBytes = 16 * sizeof(float);

// A Matrix is a userdata of exactly sixteen floats in the engine's column-major layout
// (translation in elements 12 to 14) with the metatable registered by luaopen_MoxMatrix.
// As with Vectors, other tables reach the floats only through these functions, which
// check the metatable and the block's size.

// The sixteen floats of the Matrix at `index`, or null when the value is no Matrix.
// Never raises.
float* MoxLua_ToMatrix(lua_State* L, int index);
// The sixteen floats of the Matrix at `index`; otherwise Lua's argument error "Matrix
// expected".
float* MoxLua_CheckMatrix(lua_State* L, int index);
// Pushes a new identity Matrix and answers its floats for the caller to fill.
float* MoxLua_NewMatrix(lua_State* L);
// Pushes a new Matrix holding a copy of the sixteen floats at `m`.
void MoxLua_PushMatrix(lua_State* L, const float* m);

// The forms for functions that carry the value metatables as upvalues (MoxVectorTable.h).
float* MoxLua_CheckMatrixUpvalue(lua_State* L, int index);
// A new identity Matrix.
float* MoxLua_NewMatrixUpvalue(lua_State* L);

// Registers the global table `Matrix` (New, Mul, Inverse, Transform, LookAt) and the
// metatable of Matrix values: __index and __newindex address elements by keys "m<column
// digit><row digit>", and __mul is Mul. Leaves the stack as it was.
int luaopen_MoxMatrix(lua_State* L);

} // namespace Mox
