#include "sound/SoundCollisionTrigger.h"

#include "physics/PhysicsMotionState.h"
#include "sound/ISoundSource.h"

namespace Mox {

SoundCollisionTrigger::SoundCollisionTrigger(PhysicsMotionState* watched, ISoundSource* hitSound)
    : motionState(watched), sound(hitSound)
{
    if (motionState && sound)
        if (Group* node = motionState->getVisibleNode())
            sound->AttachToGroup(node);
}

void SoundCollisionTrigger::PreProcess()
{
    contact = false;
}

void SoundCollisionTrigger::PostProcess()
{
    if (!stepped_)
        return;
    stepped_ = false;
    hitBefore = hit;
    hit = false;
}

void SoundCollisionTrigger::EndSubStep()
{
    stepped_ = true;
}

void SoundCollisionTrigger::Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse)
{
    // A trigger without a body must not take the null motion state of a static body
    // for its own.
    if (motionState && (motionState == a || motionState == b) && impulse > kHardImpulse)
    {
        hit = true;
        contact = true;
    }
}

void SoundCollisionTrigger::Action()
{
    // Only the first update of a run of hard contacts, so a body pressed hard against
    // the ground does not start its sound again every update.
    if (hit && !hitBefore && sound && !sound->IsPlaying())
        sound->Play(false);
}

bool SoundCollisionTrigger::HasContact()
{
    return contact;
}

} // namespace Mox
