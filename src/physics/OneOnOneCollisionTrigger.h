#pragma once
#include "foundation/CString.h"
#include "physics/ICollisionTrigger.h"

struct lua_State;

namespace Mox {

// Watches one pair of bodies: on the first update in which they touch after one in
// which they did not, calls a global script function by name with a new handle on this
// trigger; between updates it answers whether the pair touched in the last update.
class OneOnOneCollisionTrigger : public ICollisionTrigger
{
public:
    // An empty function name makes a trigger that is only polled. The motion states
    // and the script state belong to others.
    OneOnOneCollisionTrigger(PhysicsMotionState* a, PhysicsMotionState* b,
                             const CString& functionName, lua_State* L);

    void PreProcess() override;
    void PostProcess() override;
    void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) override;
    void Action() override;
    void EndSubStep() override;
    bool HasContact() override;

    PhysicsMotionState* motionStateA; // not owned
    PhysicsMotionState* motionStateB; // not owned
    bool hit = false;
    bool hitBefore = false;
    bool contact = false;
    lua_State* luaState; // not owned: the script state's main thread
    CString functionName;
    // The scene-release counter of the handles given to the function: the trigger goes
    // with its scene. Null for a trigger that outlives every handle.
    const unsigned int* sceneReleases = nullptr;

private:
    // A sub-step ran since the last PostProcess. Without one the contact goes on as it
    // was: clearing `hit` then would report a contact that never ended as a new one.
    bool stepped_ = false;
};

} // namespace Mox
