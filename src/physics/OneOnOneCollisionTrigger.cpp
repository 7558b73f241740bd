#include "physics/OneOnOneCollisionTrigger.h"

#include "lua/LuaBinding.h"
#include "lua/LuaCallback.h"

namespace Mox {

namespace {

// The argument of the trigger's function: a handle that goes stale with the trigger's scene.
void PushTriggerHandle(lua_State* L, void* object)
{
    auto* trigger = static_cast<OneOnOneCollisionTrigger*>(object);
    MoxLua_PushCountedHandle(L, static_cast<ICollisionTrigger*>(trigger), kCollisionTriggerTable,
                             trigger->sceneReleases);
}

} // namespace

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
    // Protected: the physics step finishes first, and the frame raises the error after it.
    MoxLua_RunCallback(luaState, functionName.Data(), "CollisionTrigger callback",
                       &PushTriggerHandle, this);
}

bool OneOnOneCollisionTrigger::HasContact()
{
    return contact;
}

} // namespace Mox
