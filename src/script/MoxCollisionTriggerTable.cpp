#include "script/MoxCollisionTriggerTable.h"

#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "physics/ICollisionTrigger.h"

#include <lua.hpp>

namespace Mox {

namespace {

// A handle shares its trigger, so the trigger is there even after its scene's release,
// answering from its own fields: it reads nothing of the world it watched.
ICollisionTrigger* CheckTrigger(lua_State* L)
{
    return static_cast<ICollisionTrigger*>(MoxLua_CheckSharedHandle(L, 1, kCollisionTriggerTable));
}

// The trigger goes once the scene has let it go and no handle holds it.
int CollisionTrigger_gc(lua_State* L)
{
    MoxLua_ReleaseSharedHandle(L, 1, kCollisionTriggerTable);
    return 0;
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
    {"__gc", CollisionTrigger_gc},
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxCollisionTrigger(lua_State* L)
{
    MoxLua_RegisterTable(L, kCollisionTriggerTable, MoxLua_EngineCallRows<kMethods>, kMetamethods);
    return 0;
}

} // namespace Mox
