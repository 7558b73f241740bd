#include "script/MoxMaterialTable.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "render/IRenderManager.h"
#include "scene/IMaterial.h"
#include "script/MoxMatrixTable.h"

#include <lua.hpp>

namespace Mox {

namespace {

// The unit counts only when it is the third and last value; the material copies the
// matrix, so the script may change or drop its value afterwards.
int Material_SetTextureMatrix(lua_State* L)
{
    auto* material =
        static_cast<IMaterial*>(MoxLua_CheckCountedHandle(L, 1, kMaterialTable, "scene"));
    const float* matrix = MoxLua_CheckMatrix(L, 2);
    // The material or-s unit + 1 into its unit bits: any unit but 0 and 1 would set both,
    // or a unit cut to 32 bits another one.
    const lua_Integer unit = lua_gettop(L) == 3 ? luaL_checkinteger(L, 3) : 0;
    luaL_argcheck(L, unit == 0 || unit == 1, 3, "texture unit 0 or 1 expected");
    material->SetTextureMatrix(matrix, unsigned(unit));
    return 0;
}

constexpr luaL_Reg Material_methods[] = {
    {"SetTextureMatrix", Material_SetTextureMatrix},
    {nullptr, nullptr},
};

constexpr luaL_Reg Material_meta[] = {
    {nullptr, nullptr},
};

} // namespace

void MoxLua_PushMaterial(lua_State* L, IRenderManager* manager, IMaterial* material)
{
    MoxLua_PushCountedHandle(L, material, kMaterialTable, &manager->sceneReleases);
}

int luaopen_MoxMaterial(lua_State* L)
{
    MoxLua_RegisterTable(L, kMaterialTable, MoxLua_EngineCallRows<Material_methods>,
                         MoxLua_BindingRows<Material_meta>);
    return 0;
}

} // namespace Mox
