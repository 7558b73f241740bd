#pragma once

struct lua_State;

namespace Mox {

class IMaterial;
class IRenderManager;

// Name of the material table and of its handles' metatable.
constexpr char kMaterialTable[] = "LuaMaterial";

// Pushes a new handle on a material of the current scene, or nil for none. The scene
// loader owns the material and frees it with the scene: the handle remembers the render
// manager's scene-release count, and a use after the next release is a script error.
void MoxLua_PushMaterial(lua_State* L, IRenderManager* manager, IMaterial* material);

// Registers the table `LuaMaterial` (SetTextureMatrix); no metamethods.
int luaopen_MoxMaterial(lua_State* L);

} // namespace Mox
