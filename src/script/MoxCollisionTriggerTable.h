#pragma once

struct lua_State;

namespace Mox {

// Registers the table `CollisionTrigger`: IsActive, SetActive and HasContact on handles
// that share their trigger with the render manager, so they answer for as long as the
// script keeps them, also after the trigger's scene has been released.
int luaopen_MoxCollisionTrigger(lua_State* L);

} // namespace Mox
