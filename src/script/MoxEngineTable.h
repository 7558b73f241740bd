#pragma once

struct lua_State;

namespace Mox {

// Name of the engine's methods table and of the metatable of the engine object `Mox`.
constexpr char kMoxEngineTable[] = "MoxEngine";

// Registers the methods table `MoxEngine` and its metatable; the engine object itself is
// a handle on the render manager made by the caller.
int luaopen_MoxEngine(lua_State* L);

} // namespace Mox
