#pragma once
#include <LinearMath/btVector3.h>

class btDynamicsWorld;
class btRigidBody;

namespace Mox {

// Casts the wheel rays of a raycast vehicle. Tests give the vehicle one of their own.
class btVehicleRaycaster
{
public:
    // What a ray hit: point and normal in world space, and how far along the ray.
    struct btVehicleRaycasterResult
    {
        btVector3 m_hitPointInWorld{0, 0, 0};
        btVector3 m_hitNormalInWorld{0, 0, 0};
        btScalar m_distFraction = -1;
    };

    virtual ~btVehicleRaycaster() = default;
    // The body hit first between from and to, null when none counts as ground.
    virtual void* castRay(const btVector3& from, const btVector3& to,
                          btVehicleRaycasterResult& result) = 0;
};

// Casts in a Bullet dynamics world: the closest hit, which counts only when it is a
// rigid body with contact response.
class btDefaultVehicleRaycaster : public btVehicleRaycaster
{
public:
    explicit btDefaultVehicleRaycaster(btDynamicsWorld* world) : m_dynamicsWorld(world) {}
    btDefaultVehicleRaycaster(const btDefaultVehicleRaycaster&) = delete;
    btDefaultVehicleRaycaster& operator=(const btDefaultVehicleRaycaster&) = delete;

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

    btDynamicsWorld* m_dynamicsWorld; // not owned: the world outlives its cars
};

} // namespace Mox
