#pragma once

namespace Mox {

class PhysicsMotionState;

// Name of the methods table and metatable of collision-trigger handles, beside the
// trigger so that the triggers push their own handles without reaching up to the script.
constexpr char kCollisionTriggerTable[] = "CollisionTrigger";

// Watches the physics world's contacts. In each world update an active trigger gets
// PreProcess; then, after every simulated sub-step, Process once per contact manifold
// (the motion states of its two bodies, null for a body without one, and the largest
// applied impulse of its points) and then EndSubStep; then Action followed by
// PostProcess. An inactive trigger gets no call. The world never deletes a trigger.
class ICollisionTrigger
{
public:
    ICollisionTrigger() = default;
    virtual ~ICollisionTrigger() = default;
    ICollisionTrigger(const ICollisionTrigger&) = delete;
    ICollisionTrigger& operator=(const ICollisionTrigger&) = delete;

    virtual void PreProcess() = 0;
    virtual void PostProcess() = 0;
    virtual void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) = 0;
    virtual void Action() = 0;
    // After the Process calls of each simulated sub-step: an update shorter than the
    // fixed step simulates none, and saw no contact end.
    virtual void EndSubStep() {}
    virtual bool IsActive() { return active; }
    virtual void SetActive(bool value) { active = value; }
    virtual bool HasContact() = 0;

    bool active = true;
};

} // namespace Mox
