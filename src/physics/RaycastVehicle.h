#pragma once
#include "physics/WheelInfo.h"

#include <BulletDynamics/Dynamics/btActionInterface.h>
#include <LinearMath/btAlignedObjectArray.h>

class btCollisionWorld;
class btIDebugDraw;
class btRigidBody;

namespace Mox {

class btVehicleRaycaster;

// Turns one dynamic rigid body, the chassis, into a car: each wheel is a ray along its
// suspension whose hit pushes the chassis up through a spring and damper, and friction at
// each contact holds the wheel against sliding sideways and carries the engine force and
// the brake. An action of the dynamics world, updated once per fixed step.
//
// Bullet has a vehicle of the same name; this one is the engine's own, with a roll limit
// above which the forward impulses fade.
class btRaycastVehicle : public btActionInterface
{
public:
    // Suspension and tyre values that addWheel copies into a new wheel.
    class btVehicleTuning
    {
    public:
        btScalar m_suspensionStiffness = 5.88f;
        btScalar m_suspensionCompression = 0.83f;
        btScalar m_suspensionDamping = 0.88f;
        btScalar m_maxSuspensionTravelCm = 500.0f;
        btScalar m_frictionSlip = 10.5f;
    };

    // The tuning is not used here; each wheel gets its own in addWheel.
    btRaycastVehicle(const btVehicleTuning& tuning, btRigidBody* chassis,
                     btVehicleRaycaster* raycaster);
    ~btRaycastVehicle() override;
    btRaycastVehicle(const btRaycastVehicle&) = delete;
    btRaycastVehicle& operator=(const btRaycastVehicle&) = delete;

    // The world calls this once per fixed step; the collision world is not needed.
    void updateAction(btCollisionWorld* collisionWorld, btScalar step) override;
    // Per wheel: its right axis, and a line to its contact point (blue in contact,
    // magenta in the air).
    void debugDraw(btIDebugDraw* debugDrawer) override;
    virtual void updateVehicle(btScalar step);
    virtual void updateFriction(btScalar step);
    virtual void setCoordinateSystem(int rightIndex, int upIndex, int forwardIndex);

    // Connection point, direction and axle in chassis space. The reference stays valid
    // until the next addWheel.
    btWheelInfo& addWheel(const btVector3& connectionPointCS, const btVector3& wheelDirectionCS,
                          const btVector3& wheelAxleCS, btScalar suspensionRestLength,
                          btScalar wheelRadius, const btVehicleTuning& tuning, bool isFrontWheel);

    // Indexes must be below the wheel count: these are called often, by code that only
    // passes its own wheels' indexes.
    btWheelInfo& getWheelInfo(int index) { return m_wheelInfo[index]; }
    void setBrake(btScalar brake, int wheelIndex) { m_wheelInfo[wheelIndex].m_brake = brake; }
    void applyEngineForce(btScalar force, int wheelIndex)
    {
        m_wheelInfo[wheelIndex].m_engineForce = force;
    }
    void setSteeringValue(btScalar steering, int wheelIndex)
    {
        m_wheelInfo[wheelIndex].m_steering = steering;
    }

    // Casts the wheel's ray and sets its suspension length and contact; answers the hit
    // depth along the ray, -1 when nothing counts as ground.
    btScalar rayCast(btWheelInfo& wheel);
    // Hard point, direction and axle in world space, from the chassis body or, when
    // `interpolated`, from its motion state (the drawn position).
    void updateWheelTransformsWS(btWheelInfo& wheel, bool interpolated);
    // The wheel's transform with steering, spin and suspension applied.
    void updateWheelTransform(int wheelIndex, bool interpolated);

    // Scratch of updateFriction, one entry per wheel, kept between steps so that a step
    // allocates nothing.
    btAlignedObjectArray<btVector3> m_forwardWS;
    btAlignedObjectArray<btVector3> m_axle;
    btAlignedObjectArray<btScalar> m_forwardImpulse;
    btAlignedObjectArray<btScalar> m_sideImpulse;
    btVehicleRaycaster* m_vehicleRaycaster; // not owned
    // Negative while the chassis moves against its forward axis.
    btScalar m_currentVehicleSpeedKmHour = 0;
    btRigidBody* m_chassisBody; // not owned
    int m_indexRightAxis = 0;
    int m_indexUpAxis = 2;
    int m_indexForwardAxis = 1;
    // Chassis speed, in length units per second, above which forward impulses fade.
    btScalar m_rollLimit = 16.0f;
    // Some wheel touched the ground in the last updateVehicle.
    bool m_hasGroundContact = false;
    btAlignedObjectArray<btWheelInfo> m_wheelInfo;
};

// A friction contact of one wheel: the two bodies, the point and direction, the largest
// impulse allowed, and 1 / the sum of both bodies' impulse denominators there.
struct btWheelContactPoint
{
    btWheelContactPoint(btRigidBody* chassis, btRigidBody* ground, const btVector3& position,
                        const btVector3& direction, btScalar maxImpulse);

    btRigidBody* m_body0; // not owned
    btRigidBody* m_body1; // not owned
    btVector3 m_frictionPositionWorld;
    btVector3 m_frictionDirectionWorld;
    btScalar m_jacDiagABInv;
    btScalar m_maxImpulse;
};

// The impulse along the contact's direction that stops the bodies' relative motion
// there, within plus and minus the maximum impulse.
btScalar calcRollingFriction(btWheelContactPoint& contactPoint);

// Scales every side impulse; 1 unless changed.
extern btScalar sideFrictionStiffness2;

} // namespace Mox
