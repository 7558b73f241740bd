#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct lua_State;
struct luaL_Reg;

namespace Mox {

struct LuaEngineState;

// The argument readers and value pushers every script table shares, so that each
// table converts numbers, booleans, colours and handles the same way. Readers that
// check raise Lua's argument error on a wrong value: call them all before anything
// with a destructor is alive.

// A number narrowed to a 32-bit float.
float MoxLua_CheckFloat(lua_State* L, int index);
// The same, refusing NaN and a value beyond a float's range ("finite number expected"):
// for values that Bullet would carry into every later step.
float MoxLua_CheckFiniteFloat(lua_State* L, int index);
// Lua's argument error "finite numbers expected" at `index` unless every one of the
// `count` values read from that argument (a Vector's) is finite.
void MoxLua_CheckFinite(lua_State* L, int index, const float* values, int count);
// A number truncated towards zero.
int MoxLua_CheckInteger(lua_State* L, int index);
// A boolean given as a number: 0 is false, any other number true; `true` itself is refused.
bool MoxLua_CheckFlag(lua_State* L, int index);
// A boolean by Lua's truth: only nil, false and a missing value are false.
bool MoxLua_ToTruth(lua_State* L, int index);
// Four numbers from 0 to 1 at `first` onwards, packed red in the lowest byte.
uint32_t MoxLua_CheckColor(lua_State* L, int first);
// Optional arguments are told apart by the number of values passed, so an explicit
// nil counts as given.
bool MoxLua_HasArgument(lua_State* L, int index);

// A new handle on `object` with the metatable of `table`, or nil for no object.
// `table` names a constant that lives as long as the state: once its table is known, it
// is found again by the address of the name, not by its text.
void MoxLua_PushHandle(lua_State* L, void* object, const char* table);
// A new handle of `table` whose object, of `objectSize` bytes, lives inside the handle's
// own block; the caller constructs it there, and it must need no destructor (Lua frees a
// block without a word; shared handles, below, keep their shares elsewhere). A record a
// handle owns belongs there: a finaliser is no safe owner, since a script can take it
// away with the handle's metatable (debug.setmetatable), and a raise between a `new` and
// the push of its handle would lose the record.
void* MoxLua_NewInlineHandle(lua_State* L, size_t objectSize, const char* table);

// In the calls below `objectSize` is 0 for a handle made by MoxLua_PushHandle, else the
// size its MoxLua_NewInlineHandle was given: a block of another size is no such handle.
// The object of the handle at `index`, which must carry the metatable registered as
// `table` (a constant, as above); anything else raises luaL_checkudata's argument error.
void* MoxLua_CheckHandle(lua_State* L, int index, const char* table, size_t objectSize = 0);
// The same without raising: null when the value is no handle of `table`.
void* MoxLua_ToHandle(lua_State* L, int index, const char* table, size_t objectSize = 0);
// The object of a handle made with the metatable at `metatable`, usually an upvalue of
// the calling function, which scripts cannot replace: the per-call path of a table's own
// methods. It goes by what the handle was made as, so a handle the debug library has
// dressed in another metatable is still its own table's, and nothing else ever is.
void* MoxLua_ToHandleWith(lua_State* L, int index, int metatable, size_t objectSize = 0);
// Forgets the object of the handle of `table` at `index`, when it is one: a finaliser
// that frees the object calls it, so that a later use of the handle (the finaliser can
// be called by hand) is refused as a handle without an object.
void MoxLua_ClearHandle(lua_State* L, int index, const char* table, size_t objectSize = 0);

// Handles on objects that a release frees while scripts may still hold them (the sources
// and queues of a sound manager, the materials of a scene). Such a handle keeps, beside
// the object, the address of its owner's release counter and the count when it was made,
// as the scene-object records do; once the counter has moved on, a use is the script
// error "<table> was released with its <owner>" rather than a read of freed memory. The
// counter must outlive the script state; a null counter never moves.
void MoxLua_PushCountedHandle(lua_State* L, void* object, const char* table,
                              const unsigned int* releases);
void* MoxLua_CheckCountedHandle(lua_State* L, int index, const char* table, const char* owner);

// Handles that share the ownership of their object with the engine (collision triggers,
// which a scene's release lets go of while scripts may still hold them): the object lives
// while the engine or any such handle holds it. The engine state keeps each handle's share,
// so such handles are made only in an engine state, and the table's __gc gives it up with
// MoxLua_ReleaseSharedHandleWith. A handle whose finaliser never runs (a script stripped its
// metatable; it was made while the state closed) keeps its object until the state closes,
// when every share left goes.
// Pushes a new handle of `table` and answers its share, empty: assign the object's shared
// pointer to it at once, with no Lua call in between. Hold no share of your own across this
// call: making the handle may raise, and a share on a skipped C++ frame is never given up.
// Recording the share may throw std::bad_alloc, which the binding turns into Lua's error.
std::shared_ptr<void>& MoxLua_NewSharedHandle(lua_State* L, const char* table);
// The object of the shared handle of `table` at `index`; raises the argument error of
// MoxLua_CheckHandle for anything else, and for a handle that has given up its share.
void* MoxLua_CheckSharedHandle(lua_State* L, int index, const char* table);
// Gives up the share of the shared handle at `index` made with the metatable at
// `metatable`, the finaliser's own upvalue: at the state's close the state's tables may be
// gone before the handles' finalisers run. A later use (a finaliser can be called by hand)
// is refused.
void MoxLua_ReleaseSharedHandleWith(lua_State* L, int index, int metatable);

// What every handle's block starts with: its object, and the metatable it was made with,
// which no script can write (the debug library can hang any metatable on any userdata).
struct LuaHandleBlock
{
    void* object;
    const void* metatable;
};

// MoxLua_NewInlineHandle with the metatable at `metatable`, whose address is `address`:
// usually an upvalue of the calling function and its binding's record of it.
void* MoxLua_NewInlineHandleWith(lua_State* L, size_t objectSize, int metatable,
                                 const void* address);

// The last upvalue of every method that MoxLua_RegisterTable registers: a block made once
// per table, holding the engine state and the address of each metatable the method carries
// as an upvalue before it, so that a method's engine call and its checks read one upvalue
// where they would otherwise ask the state and read each metatable. No script reaches it
// (the debug library never touches a C function's upvalues), and the method's own upvalues
// keep those metatables alive, so an address never comes to name another table.
struct LuaBinding
{
    static constexpr int kMaxUpvalues = 4;
    LuaEngineState* engine; // null for a state made otherwise
    // The address of upvalue 1 onwards when it is a table, else null.
    const void* metatables[kMaxUpvalues];
};

// Pushes a new LuaBinding recording the `upvalues` values below the top, for functions
// registered otherwise with those values and then the binding as their upvalues.
void MoxLua_PushBinding(lua_State* L, int upvalues);

// Registers the global methods table `table` and the metatable of the same name holding
// `metamethods`, whose __index and __metatable are the methods table.
// The `upvalues` values on top of the stack (at most LuaBinding::kMaxUpvalues) become
// upvalues of every method, followed by the table's LuaBinding, and are popped; otherwise
// the stack is left as it was.
void MoxLua_RegisterTable(lua_State* L, const char* table, const luaL_Reg* methods,
                          const luaL_Reg* metamethods, int upvalues = 0);
// Pushes the metatable of the table `table`, making it the first time. The state keeps its
// metatables out of every script's reach; the registry entry of the same name is only a
// copy for scripts, which the engine never reads back, since a script may put anything
// there (debug.getregistry).
void MoxLua_PushTableMetatable(lua_State* L, const char* table);

// Values that hold their numbers inside the userdata (Vector, Matrix) have a metatable
// remembered, out of every script's reach as above, under the address `key` of a static in
// their table's file. Their block holds `size` bytes of numbers and, after them, the
// address of the metatable it was made with, which no script can write: a value is
// recognised by its block's size and that address, as handles are, so one given a
// borrowed metatable is never read past its end.
// Remembers the metatable on top of the stack under `key`; leaves the stack as it was.
void MoxLua_RememberMetatable(lua_State* L, const void* key);
// Pushes the metatable remembered under `key`, or nil when there is none.
void MoxLua_PushMetatable(lua_State* L, const void* key);
// Pushes a new value of `size` bytes of numbers, left unset, with the metatable remembered
// under `key`, or with the one at `metatable`, usually an upvalue of the calling function.
void* MoxLua_NewValue(lua_State* L, size_t size, const void* key);
void* MoxLua_NewValueWith(lua_State* L, size_t size, int metatable);
// The same with the metatable's address given, as a binding records it (LuaEngineCallRows.h
// has the matching check, MoxLua_ToValueMadeWith).
void* MoxLua_NewValueMadeWith(lua_State* L, size_t size, int metatable, const void* address);
// The numbers of the value at `index` when it was made with the metatable remembered under
// `key` with `size` bytes of numbers; null otherwise. Never raises.
void* MoxLua_ToValue(lua_State* L, int index, const void* key, size_t size);
// The same against the metatable at `metatable`, usually an upvalue of the calling
// function: the per-call path of the tables' own functions, which skips the lookup.
// Both go by what the value was made as, like MoxLua_ToHandleWith: a value the debug
// library dressed in another metatable still counts, since its block is a value's all
// the same, and reading its current metatable would add a push and a pop to every check.
void* MoxLua_ToValueWith(lua_State* L, int index, int metatable, size_t size);

// Where a value's block keeps the address of its metatable: after the numbers, aligned.
constexpr size_t MoxLua_ValueMarkOffset(size_t size)
{
    return (size + alignof(const void*) - 1) / alignof(const void*) * alignof(const void*);
}

constexpr size_t MoxLua_ValueBlockSize(size_t size)
{
    return MoxLua_ValueMarkOffset(size) + sizeof(const void*);
}

} // namespace Mox
