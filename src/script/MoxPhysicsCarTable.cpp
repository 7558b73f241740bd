#include "script/MoxPhysicsCarTable.h"

#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "physics/PhysicsCar.h"

#include <lua.hpp>

namespace Mox {

namespace {

// Cars go with the scene's release; their handles count releases to notice it.
PhysicsCar* CheckCar(lua_State* L)
{
    return static_cast<PhysicsCar*>(MoxLua_CheckCountedHandle(L, 1, kPhysicsCarTable, "scene"));
}

// For the controls that first insist on a full userdata.
PhysicsCar* CheckCarUserdata(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TUSERDATA);
    return CheckCar(L);
}

// Forward, Backward and Brake: a pedal pressed fully, as the scripts have no other way.
template <void (PhysicsCar::*pedal)(float)> int PressFully(lua_State* L)
{
    (CheckCarUserdata(L)->*pedal)(1.0f);
    return 0;
}

int PhysicsCar_Stop(lua_State* L)
{
    CheckCarUserdata(L)->Stop();
    return 0;
}

int PhysicsCar_Steer(lua_State* L)
{
    PhysicsCar* car = CheckCarUserdata(L);
    // The car's clamp lets NaN through, and a NaN wheel angle stays in the chassis.
    car->Steer(MoxLua_CheckFiniteFloat(L, 2));
    return 0;
}

int PhysicsCar_SetRollLimit(lua_State* L)
{
    PhysicsCar* car = CheckCar(L);
    car->SetRollLimit(MoxLua_CheckFloat(L, 2));
    return 0;
}

int PhysicsCar_SetPower(lua_State* L)
{
    PhysicsCar* car = CheckCar(L);
    const float gas = MoxLua_CheckFiniteFloat(L, 2);
    const float reverse = MoxLua_CheckFiniteFloat(L, 3);
    car->SetPower(gas, reverse);
    return 0;
}

int PhysicsCar_GetSpeed(lua_State* L)
{
    lua_pushnumber(L, CheckCar(L)->GetSpeed());
    return 1;
}

int PhysicsCar_HasGroundContact(lua_State* L)
{
    lua_pushboolean(L, CheckCar(L)->HasGroundContact());
    return 1;
}

constexpr luaL_Reg kMethods[] = {
    {"Forward", PressFully<&PhysicsCar::Forward>},
    {"Backward", PressFully<&PhysicsCar::Backward>},
    {"Stop", PhysicsCar_Stop},
    {"Brake", PressFully<&PhysicsCar::Brake>},
    {"Steer", PhysicsCar_Steer},
    {"SetRollLimit", PhysicsCar_SetRollLimit},
    {"SetPower", PhysicsCar_SetPower},
    {"GetSpeed", PhysicsCar_GetSpeed},
    {"HasGroundContact", PhysicsCar_HasGroundContact},
    {nullptr, nullptr},
};

constexpr luaL_Reg kMetamethods[] = {
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxPhysicsCar(lua_State* L)
{
    MoxLua_RegisterTable(L, kPhysicsCarTable, MoxLua_EngineCallRows<kMethods>,
                         MoxLua_BindingRows<kMetamethods>);
    return 0;
}

} // namespace Mox
