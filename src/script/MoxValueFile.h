#pragma once
#include <cstdint>

struct lua_State;

namespace Mox {

class IStream;
struct LuaBinding;

// Tags of the saved-value file: each item is a 16-bit tag and its payload, and items
// alternate key, value.
enum ValueFileTag : uint16_t
{
    kValueFileNumber = 1,  // a 32-bit float
    kValueFileBoolean = 2, // one byte, non-zero for true
    kValueFileString = 3,  // the text and its NUL
    kValueFileMatrix = 4,  // sixteen floats
    kValueFileVector = 5,  // three floats
};

// Writes the value at `index` as one item: 1 when written, 0 when the value cannot be
// stored (after printing why, for most kinds) or a write failed. Telling a Vector or a
// Matrix may allocate, and so run a script's finaliser, which may raise: call it protected,
// with nothing on the way that a raise would leave behind.
int Mox_SaveValue(lua_State* L, IStream& stream, int index);

// Reads items from the stream's position to its end and pushes the table of every pair
// read whole. Damage never fails the read: an unknown tag stops it with a message, a cut
// item and a key left without a value are dropped, and so is a pair whose key is NaN.
// Raises only when Lua runs out of memory.
void Mox_PushValueFile(lua_State* L, IStream& stream);

// The engine rows Mox:SaveToFile(name, table) and Mox:LoadFromFile(name), over files of
// the render manager's documents folder. Their receiver is checked as every engine row's.
int Mox_SaveToFile(lua_State* L, const LuaBinding& binding);
int Mox_LoadFromFile(lua_State* L, const LuaBinding& binding);

} // namespace Mox
