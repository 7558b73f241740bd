#pragma once
#include "physics/ICollisionTrigger.h"

namespace Mox {

class ISoundSource;

// Plays a sound where a body hits something hard: once at the start of each run of
// physics updates with a contact of the body above kHardImpulse, never while the sound
// still plays. The sound follows the body's node.
class SoundCollisionTrigger : public ICollisionTrigger
{
public:
    // Strictly greater counts as a hard contact.
    static constexpr float kHardImpulse = 4000.0f;
    // How the sound of a script-made trigger fades: fully audible to 80 units, then
    // falling off steeply, so only nearby clashes are heard.
    static constexpr float kReferenceDistance = 80.0f;
    static constexpr float kRollOffFactor = 10.0f;

    // Both belong to others; a null sound makes a trigger that only records contacts.
    SoundCollisionTrigger(PhysicsMotionState* motionState, ISoundSource* sound);

    void PreProcess() override;
    void PostProcess() override;
    void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) override;
    void Action() override;
    void EndSubStep() override;
    bool HasContact() override;

    PhysicsMotionState* motionState; // not owned: the world owns it
    ISoundSource* sound;             // not owned: the sound manager owns it
    bool hit = false;                // a hard contact of the body in the current update
    bool hitBefore = false;          // `hit` of the previous update
    bool contact = false;            // a hard contact since the last PreProcess

private:
    // A sub-step ran since the last PostProcess. Without one the contact goes on as it
    // was: clearing `hit` then would report a contact that never ended as a new one.
    bool stepped_ = false;
};

} // namespace Mox
