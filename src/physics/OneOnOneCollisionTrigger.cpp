#include "physics/OneOnOneCollisionTrigger.h"

#include "lua/LuaBinding.h"
#include "lua/LuaCallback.h"

namespace Mox {

namespace {

// The argument of the trigger's function: a handle that keeps the trigger, whatever the
// script does to the scene meanwhile.
void PushTriggerHandle(lua_State* L, void* object)
{
    static_cast<OneOnOneCollisionTrigger*>(object)->PushHandle(L);
}

} // namespace

std::shared_ptr<OneOnOneCollisionTrigger>
OneOnOneCollisionTrigger::Create(PhysicsMotionState* a, PhysicsMotionState* b,
                                 const CString& functionName, lua_State* L)
{
    // Not make_shared: the constructor is private, so that every trigger is shared and its
    // callback can hand out shares of it.
    return std::shared_ptr<OneOnOneCollisionTrigger>(
        new OneOnOneCollisionTrigger(a, b, functionName, L));
}

OneOnOneCollisionTrigger::OneOnOneCollisionTrigger(PhysicsMotionState* a, PhysicsMotionState* b,
                                                   const CString& callbackName, lua_State* L)
    : motionStateA(a), motionStateB(b), luaState(L), functionName(callbackName)
{}

void OneOnOneCollisionTrigger::PushHandle(lua_State* L)
{
    // The share is taken once the block is made: making it may raise. Two statements, as
    // the right side of an assignment is evaluated first.
    std::shared_ptr<void>& share = MoxLua_NewSharedHandle(L, kCollisionTriggerTable);
    share = std::static_pointer_cast<ICollisionTrigger>(shared_from_this());
}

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
