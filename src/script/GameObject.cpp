#include "script/GameObject.h"
#include "foundation/SMatrix.h"
#include "physics/PhysicsMotionState.h"
#include "render/IRenderManager.h"
#include "scene/Group.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstring>

namespace Mox {

GameObject::GameObject(IRenderManager* owner, Group* objectNode, btRigidBody* objectBody)
    : node(objectNode), body(objectBody), manager(owner), sceneReleases(owner->sceneReleases)
{
    name[0] = '\0';
    if (node)
        KeepName(node->name.Data(), node->name.Length());
    else if (PhysicsMotionState* motionState = GetMotionState())
        KeepName(motionState->name.Data(), motionState->name.Length());
}

void GameObject::KeepName(const char* text, size_t length)
{
    const size_t kept = std::min(length, kNameBytes - 1);
    if (kept > 0)
        std::memcpy(name, text, kept);
    name[kept] = '\0';
}

PhysicsMotionState* GameObject::GetMotionState() const
{
    // Every engine body has one; the static triangle meshes, which have none, are never
    // found by name and never reach a record.
    return body ? static_cast<PhysicsMotionState*>(body->getMotionState()) : nullptr;
}

bool GameObject::GetBodyTransform(float* out) const
{
    PhysicsMotionState* motionState = GetMotionState();
    if (!motionState)
        return false;
    motionState->getWorldTransform(out);
    return true;
}

namespace {

// With a body, both positions are its transform's translation: for a body bound to a
// node that is the node's local matrix, which physics writes.
bool GetBodyPosition(const GameObject& object, float* out)
{
    SMatrix transform;
    if (!object.GetBodyTransform(transform.m))
        return false;
    out[0] = transform.m[12];
    out[1] = transform.m[13];
    out[2] = transform.m[14];
    return true;
}

void CopyPosition(const SVector3& position, float* out)
{
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
}

} // namespace

void GameObject::GetLocalPosition(float* out) const
{
    if (!GetBodyPosition(*this, out) && node)
        CopyPosition(node->GetLocalPosition(), out);
}

void GameObject::GetWorldPosition(float* out) const
{
    if (!GetBodyPosition(*this, out) && node)
        CopyPosition(node->GetWorldPosition(), out);
}

void GameObject::SetName(const char* text, unsigned int length)
{
    KeepName(text, length);
    if (node)
        node->name.Set(text, length);
    if (PhysicsMotionState* motionState = GetMotionState())
        motionState->name.Set(text, length);
}

void GameObject::PlaceBody(const float* m)
{
    const btTransform transform = PhysicsMatrixToTransform(m);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setCenterOfMassTransform(transform);
    // Woken with its rest time cleared: a body that had rested long enough would
    // otherwise be put back to sleep by the next step, hanging where it was put.
    body->activate(true);
    // The motion state too: positions are read from it, and a kinematic body is moved
    // from it at the next step, which would otherwise put a body without a node back.
    if (PhysicsMotionState* motionState = GetMotionState())
        motionState->setWorldTransform(transform);
}

} // namespace Mox
