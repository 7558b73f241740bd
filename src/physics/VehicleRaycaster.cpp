#include "physics/VehicleRaycaster.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace Mox {

void* btDefaultVehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                         btVehicleRaycasterResult& result)
{
    btCollisionWorld::ClosestRayResultCallback rayCallback(from, to);
    m_dynamicsWorld->rayTest(from, to, rayCallback);
    if (!rayCallback.hasHit())
        return nullptr;
    // Only the closest hit is asked about: a trigger body above solid ground hides the
    // ground, and the wheel is in the air.
    const btRigidBody* body = btRigidBody::upcast(rayCallback.m_collisionObject);
    if (!body || !body->hasContactResponse())
        return nullptr;
    result.m_hitPointInWorld = rayCallback.m_hitPointWorld;
    result.m_hitNormalInWorld = rayCallback.m_hitNormalWorld;
    result.m_hitNormalInWorld.normalize();
    result.m_distFraction = rayCallback.m_closestHitFraction;
    return const_cast<btRigidBody*>(body);
}

} // namespace Mox
