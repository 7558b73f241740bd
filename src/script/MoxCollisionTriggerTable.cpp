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

// The trigger goes once the scene has let it go and no handle holds it. Upvalue 1 is the
// handles' metatable.
int CollisionTrigger_gc(lua_State* L)
{
    MoxLua_ReleaseSharedHandleWith(L, 1, lua_upvalueindex(1));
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

constexpr luaL_Reg kNoMetamethods[] = {{nullptr, nullptr}};

} // namespace

int luaopen_MoxCollisionTrigger(lua_State* L)
{
    MoxLua_RegisterTable(L, kCollisionTriggerTable, MoxLua_EngineCallRows<kMethods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    // The finaliser knows its handles by the metatable they were made with, which it keeps.
    MoxLua_PushTableMetatable(L, kCollisionTriggerTable);
    lua_pushlstring(L, "__gc", 4);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, MoxLua_Binding<CollisionTrigger_gc>, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

} // namespace Mox
