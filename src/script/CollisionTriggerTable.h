#pragma once

struct lua_State;

namespace Mox {

// Name of the methods table and metatable of collision-trigger handles.
constexpr char kCollisionTriggerTable[] = "CollisionTrigger";

// Registers the table `CollisionTrigger`: IsActive, SetActive and HasContact on handles
// that refer to triggers without owning them.
int luaopen_MoxCollisionTrigger(lua_State* L);

} // namespace Mox
