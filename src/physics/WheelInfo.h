#pragma once
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btRigidBody;

namespace Mox {

// One wheel of a raycast vehicle: where it hangs on the chassis, its suspension and tyre
// values, the controls the car set on it, and what its ray found in the last update.
// World-space values end in WS, chassis-space values in CS.
struct btWheelInfo
{
    btScalar getSuspensionRestLength() const { return m_suspensionRestLength; }

    // Minus the wheel direction while the wheel is in the air.
    btVector3 m_contactNormalWS;
    // The ray's end point while the wheel is in the air.
    btVector3 m_contactPointWS;
    btScalar m_suspensionLength;
    btVector3 m_hardPointWS;
    btVector3 m_wheelDirectionWS;
    btVector3 m_wheelAxleWS;
    bool m_isInContact;
    // The body the wheel stands on: the vehicle's fixed ground body while in contact,
    // null otherwise. Not owned.
    btRigidBody* m_groundObject;
    btTransform m_worldTransform;
    btVector3 m_chassisConnectionPointCS;
    btVector3 m_wheelDirectionCS;
    btVector3 m_wheelAxleCS;
    btScalar m_suspensionRestLength;
    // Allowed travel either side of the rest length, in hundredths of a length unit.
    btScalar m_maxSuspensionTravelCm;
    btScalar m_wheelRadius;
    btScalar m_suspensionStiffness;
    btScalar m_dampingCompression;
    btScalar m_dampingRelaxation;
    btScalar m_frictionSlip;
    btScalar m_steering;
    btScalar m_rotation;
    btScalar m_deltaRotation;
    btScalar m_rollInfluence;
    btScalar m_engineForce;
    btScalar m_brake;
    bool m_isFrontWheel;
    btScalar m_clippedInvContactDotSuspension;
    btScalar m_suspensionRelativeVelocity;
    btScalar m_suspensionForce;
    // 1 while the tyre grips; below 1 while it slides.
    btScalar m_skidInfo;
};

} // namespace Mox
