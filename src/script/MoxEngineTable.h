#pragma once

struct lua_State;

namespace Mox {

class IRenderManager;
struct LuaBinding;

// Name of the engine's methods table and of the metatable of the engine object `Mox`.
constexpr char kMoxEngineTable[] = "MoxEngine";

// The engine's rows carry the engine object's metatable and the GameObject metatable as
// their upvalues, then their binding: the per-call checks and the handles they make need no
// lookup.
enum : int
{
    kEngineUpvalue = 1,
    kEngineGameObjectUpvalue = 2,
    kEngineUpvalues = 2,
};
// The engine object that argument 1 of an engine row holds, checked against the row's
// binding; otherwise the argument error of MoxLua_CheckHandle.
IRenderManager* MoxLua_CheckEngineReceiver(lua_State* L, const LuaBinding& binding);

// Registers the methods table `MoxEngine` and its metatable; the engine object itself is
// a handle on the render manager made by the caller.
int luaopen_MoxEngine(lua_State* L);

} // namespace Mox
