#pragma once

struct lua_State;

namespace Mox {

// Registers the table `CollisionTrigger`: IsActive, SetActive and HasContact on counted
// handles (a trigger goes with its scene) that refer to triggers without owning them.
int luaopen_MoxCollisionTrigger(lua_State* L);

} // namespace Mox
