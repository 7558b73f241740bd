#pragma once
#include "foundation/CString.h"
#include "physics/ICollisionTrigger.h"

#include <memory>

struct lua_State;

namespace Mox {

// Watches one pair of bodies: on the first update in which they touch after one in
// which they did not, calls a global script function by name with a new handle on this
// trigger; between updates it answers whether the pair touched in the last update.
// Owned by shared pointers: the render manager holds it while its scene lives, and every
// script handle on it holds it too, so a handle answers from the trigger's own fields for
// as long as the script keeps it.
class OneOnOneCollisionTrigger : public ICollisionTrigger,
                                 public std::enable_shared_from_this<OneOnOneCollisionTrigger>
{
public:
    // An empty function name makes a trigger that is only polled. The motion states
    // and the script state belong to others.
    static std::shared_ptr<OneOnOneCollisionTrigger>
    Create(PhysicsMotionState* a, PhysicsMotionState* b, const CString& functionName, lua_State* L);

    void PreProcess() override;
    void PostProcess() override;
    void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) override;
    void Action() override;
    void EndSubStep() override;
    bool HasContact() override;

    // Pushes a new CollisionTrigger handle that shares this trigger, held as its
    // ICollisionTrigger, as the table's methods read it.
    void PushHandle(lua_State* L);

    PhysicsMotionState* motionStateA; // not owned
    PhysicsMotionState* motionStateB; // not owned
    bool hit = false;
    bool hitBefore = false;
    bool contact = false;
    lua_State* luaState; // not owned: the script state's main thread
    CString functionName;

private:
    OneOnOneCollisionTrigger(PhysicsMotionState* a, PhysicsMotionState* b,
                             const CString& functionName, lua_State* L);

    // A sub-step ran since the last PostProcess. Without one the contact goes on as it
    // was: clearing `hit` then would report a contact that never ended as a new one.
    bool stepped_ = false;
};

} // namespace Mox
