#include "script/MoxCollisionTriggerTable.h"

#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "physics/ICollisionTrigger.h"

#include <lua.hpp>

namespace Mox {

namespace {

ICollisionTrigger* CheckTrigger(lua_State* L)
{
    return static_cast<ICollisionTrigger*>(
        MoxLua_CheckCountedHandle(L, 1, kCollisionTriggerTable, "scene"));
}

int CollisionTrigger_IsActive(lua_State* L)
{
    lua_pushboolean(L, CheckTrigger(L)->IsActive());
    return 1;
}

int CollisionTrigger_SetActive(lua_State* L)
{
    ICollisionTrigger* trigger = CheckTrigger(L);
    trigger->SetActive(MoxLua_CheckFlag(L, 2));
    return 0;
}

int CollisionTrigger_HasContact(lua_State* L)
{
    lua_pushboolean(L, CheckTrigger(L)->HasContact());
    return 1;
}

constexpr luaL_Reg kMethods[] = {
    {"IsActive", CollisionTrigger_IsActive},
    {"SetActive", CollisionTrigger_SetActive},
    {"HasContact", CollisionTrigger_HasContact},
    {nullptr, nullptr},
};

constexpr luaL_Reg kMetamethods[] = {
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxCollisionTrigger(lua_State* L)
{
    MoxLua_RegisterTable(L, kCollisionTriggerTable, MoxLua_EngineCallRows<kMethods>, kMetamethods);
    return 0;
}

} // namespace Mox
