#pragma once

struct lua_State;

namespace Mox {

class IRenderManager;

// Name of the methods table and metatable of car handles.
constexpr char kPhysicsCarTable[] = "PhysicsCar";

// Registers the table `PhysicsCar`: driving controls, speed and ground contact on handles
// that refer to the render manager's cars without owning them. The cars end with the
// scene's release; a handle kept past it raises an error instead of reaching a freed car,
// which is why the table remembers `manager`.
int luaopen_MoxPhysicsCar(lua_State* L);

} // namespace Mox
