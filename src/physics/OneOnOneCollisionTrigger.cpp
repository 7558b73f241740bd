#include "physics/OneOnOneCollisionTrigger.h"

#include "lua/LuaBinding.h"

#include <lua.hpp>

namespace Mox {

OneOnOneCollisionTrigger::OneOnOneCollisionTrigger(PhysicsMotionState* a, PhysicsMotionState* b,
                                                   const CString& callbackName, lua_State* L)
    : motionStateA(a), motionStateB(b), luaState(L), functionName(callbackName)
{}

void OneOnOneCollisionTrigger::PreProcess()
{
    contact = false;
}

void OneOnOneCollisionTrigger::PostProcess()
{
    if (!stepped_)
        return;
    stepped_ = false;
    hitBefore = hit;
    hit = false;
}

void OneOnOneCollisionTrigger::EndSubStep()
{
    stepped_ = true;
}

void OneOnOneCollisionTrigger::Process(PhysicsMotionState* a, PhysicsMotionState* b, float)
{
    if ((a == motionStateA && b == motionStateB) || (a == motionStateB && b == motionStateA))
    {
        hit = true;
        contact = true;
    }
}

void OneOnOneCollisionTrigger::Action()
{
    if (!hit || hitBefore || functionName.Length() == 0)
        return;
    // Unprotected, like the script's own update: an error goes to the panic handler.
    lua_getfield(luaState, LUA_GLOBALSINDEX, functionName.Data());
    MoxLua_PushCountedHandle(luaState, static_cast<ICollisionTrigger*>(this),
                             kCollisionTriggerTable, sceneReleases);
    lua_call(luaState, 1, 0);
}

bool OneOnOneCollisionTrigger::HasContact()
{
    return contact;
}

} // namespace Mox
