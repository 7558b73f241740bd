#pragma once

class btRigidBody;
struct lua_State;

namespace Mox {

struct LuaBinding;

class Group;
class IRenderManager;
struct GameObject;

// Name of the methods table of scene-object handles and of their metatable.
constexpr char kGameObjectTable[] = "GameObject";

// Pushes a new handle on a record of `node` and `body`, or nil when both are null.
void MoxLua_PushGameObject(lua_State* L, IRenderManager* manager, Group* node, btRigidBody* body);
// The record of the handle at `index`. A value that is no handle is Lua's argument
// error; a handle whose scene has been released since it was made is a script error
// that names the object, so that nothing freed is reached.
GameObject* MoxLua_CheckGameObject(lua_State* L, int index);

// Registers the methods table `GameObject` and its metatable, whose __gc frees a
// handle's record.
int luaopen_MoxGameObject(lua_State* L);

// The engine rows that make handles. GetGameObjects answers an iterator over the root's
// direct children, then over the bodies that have no scene node.
int MoxEngine_GetRoot(lua_State* L, const LuaBinding& binding);
int MoxEngine_GetCurrentCamera(lua_State* L, const LuaBinding& binding);
int MoxEngine_GetGameObject(lua_State* L, const LuaBinding& binding);
int MoxEngine_GetGameObjects(lua_State* L, const LuaBinding& binding);
int MoxEngine_GetScreenCoords(lua_State* L, const LuaBinding& binding);

} // namespace Mox
