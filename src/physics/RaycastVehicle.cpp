/*
 * Drives a raycast car one fixed step at a time. updateVehicle refreshes each wheel's world
 * transform and casts each wheel's ray through the raycaster. It turns the resulting suspension
 * compression into spring and damper impulses on the chassis, then calls updateFriction for side
 * grip, engine force and braking, and finally spins the wheels. Per-wheel state lives in the
 * btWheelInfo entries: rayCast fills them and the later passes read them, so within a step the
 * passes must run in that order. Every contact's ground body is the static s_fixedObject, so only
 * the chassis moves in response to the friction impulses.
 */
#include "physics/RaycastVehicle.h"

#include "physics/VehicleRaycaster.h"

#include <BulletDynamics/ConstraintSolver/btContactConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btIDebugDraw.h>
#include <LinearMath/btMinMax.h>
#include <LinearMath/btMotionState.h>
#include <LinearMath/btQuaternion.h>

namespace Mox {

// At namespace scope, so one value is shared by every vehicle; updateFriction multiplies each side
// impulse by it right after computing it.
btScalar sideFrictionStiffness2 = 1.0f;

namespace {

// The ground body of every wheel contact, whatever the ray hit: with zero inverse mass
// and velocity, the impulses the friction puts on it change nothing.
btRigidBody s_fixedObject(0, nullptr, nullptr);

// Suspension impulses are clamped to this per step; the friction limit still uses the
// full force.
const btScalar kMaxSuspensionForce = 6000.0f;
// Wheels in the air keep spinning, slower each step.
const btScalar kSpinDecay = 0.99f;
// A contact normal this close to perpendicular to the suspension would make its
// inverse huge.
const btScalar kMinContactDotSuspension = -0.1f;

// getVelocityInLocalPoint expects a point relative to the centre of mass, so the world point is
// shifted first; linear velocity plus angular velocity crossed with that offset gives the point's
// velocity.
btVector3 VelocityAt(const btRigidBody& body, const btVector3& worldPoint)
{
    return body.getVelocityInLocalPoint(worldPoint - body.getCenterOfMassPosition());
}

} // namespace

// The ground's term is 0 when it has zero inverse mass and inertia, as s_fixedObject has, so the
// value then comes from the chassis alone; the sum must be nonzero, so at least one body must be
// dynamic.
btWheelContactPoint::btWheelContactPoint(btRigidBody* chassis, btRigidBody* ground,
                                         const btVector3& position, const btVector3& direction,
                                         btScalar maxImpulse)
    : m_body0(chassis), m_body1(ground), m_frictionPositionWorld(position),
      m_frictionDirectionWorld(direction), m_maxImpulse(maxImpulse)
{
    const btScalar denominator0 = chassis->computeImpulseDenominator(position, direction);
    const btScalar denominator1 = ground->computeImpulseDenominator(position, direction);
    m_jacDiagABInv = 1.0f / (denominator0 + denominator1);
}

// Example: a relative speed of 2 along the direction with m_jacDiagABInv 400 gives -800, which a
// brake of 100 clamps to -100; with a brake of 0 both clamps give 0.
btScalar calcRollingFriction(btWheelContactPoint& contactPoint)
{
    const btVector3& position = contactPoint.m_frictionPositionWorld;
    // Positive when the chassis moves along the direction faster than the ground there; the
    // negated product opposes that motion.
    const btVector3 relativeVelocity =
        VelocityAt(*contactPoint.m_body0, position) - VelocityAt(*contactPoint.m_body1, position);
    const btScalar alongDirection = contactPoint.m_frictionDirectionWorld.dot(relativeVelocity);
    btScalar impulse = -alongDirection * contactPoint.m_jacDiagABInv;
    btSetMin(impulse, contactPoint.m_maxImpulse);
    btSetMax(impulse, -contactPoint.m_maxImpulse);
    return impulse;
}

btRaycastVehicle::btRaycastVehicle(const btVehicleTuning&, btRigidBody* chassis,
                                   btVehicleRaycaster* raycaster)
    : m_vehicleRaycaster(raycaster), m_chassisBody(chassis)
{}

btRaycastVehicle::~btRaycastVehicle() = default;

btWheelInfo& btRaycastVehicle::addWheel(const btVector3& connectionPointCS,
                                        const btVector3& wheelDirectionCS,
                                        const btVector3& wheelAxleCS, btScalar suspensionRestLength,
                                        btScalar wheelRadius, const btVehicleTuning& tuning,
                                        bool isFrontWheel)
{
    // Every field is set here, so the copy pushed into the array starts from known values; the
    // tuning values are copied as scalars, so later changes to the tuning object do not reach this
    // wheel.
    btWheelInfo wheel;
    wheel.m_chassisConnectionPointCS = connectionPointCS;
    wheel.m_wheelDirectionCS = wheelDirectionCS;
    wheel.m_wheelAxleCS = wheelAxleCS;
    wheel.m_suspensionRestLength = suspensionRestLength;
    wheel.m_wheelRadius = wheelRadius;
    wheel.m_suspensionStiffness = tuning.m_suspensionStiffness;
    wheel.m_dampingCompression = tuning.m_suspensionCompression;
    wheel.m_dampingRelaxation = tuning.m_suspensionDamping;
    wheel.m_frictionSlip = tuning.m_frictionSlip;
    wheel.m_maxSuspensionTravelCm = tuning.m_maxSuspensionTravelCm;
    wheel.m_steering = 0;
    wheel.m_rotation = 0;
    wheel.m_deltaRotation = 0;
    wheel.m_engineForce = 0;
    wheel.m_brake = 0;
    // Side impulses are applied with their up-axis lever scaled by this, so 0.1 cuts the roll
    // torque they cause to a tenth.
    wheel.m_rollInfluence = 0.1f;
    wheel.m_isFrontWheel = isFrontWheel;
    // As after a ray that hit nothing.
    wheel.m_suspensionLength = suspensionRestLength;
    wheel.m_isInContact = false;
    wheel.m_groundObject = nullptr;
    // Points against the suspension direction, the same normal rayCast sets after a miss.
    wheel.m_contactNormalWS = -wheelDirectionCS;
    wheel.m_contactPointWS.setZero();
    wheel.m_hardPointWS.setZero();
    wheel.m_wheelDirectionWS = wheelDirectionCS;
    wheel.m_wheelAxleWS = wheelAxleCS;
    wheel.m_worldTransform.setIdentity();
    wheel.m_suspensionRelativeVelocity = 0;
    wheel.m_clippedInvContactDotSuspension = 1.0f;
    wheel.m_suspensionForce = 0;
    wheel.m_skidInfo = 1.0f;
    m_wheelInfo.push_back(wheel);

    // Taken after push_back because the array may have reallocated; both transform updates run now
    // so the wheel has a world transform before the first step or debug draw.
    btWheelInfo& added = m_wheelInfo[m_wheelInfo.size() - 1];
    updateWheelTransformsWS(added, false);
    updateWheelTransform(m_wheelInfo.size() - 1, false);
    return added;
}

void btRaycastVehicle::updateWheelTransformsWS(btWheelInfo& wheel, bool interpolated)
{
    // Any call clears contact, including calls made only to place the wheel for drawing; only
    // rayCast sets it again, and only on a hit.
    wheel.m_isInContact = false;
    btTransform chassisTransform = m_chassisBody->getCenterOfMassTransform();
    // Without a motion state the body's own transform is used even when the interpolated one is
    // asked for.
    if (interpolated && m_chassisBody->getMotionState())
        m_chassisBody->getMotionState()->getWorldTransform(chassisTransform);
    wheel.m_hardPointWS = chassisTransform(wheel.m_chassisConnectionPointCS);
    wheel.m_wheelDirectionWS = chassisTransform.getBasis() * wheel.m_wheelDirectionCS;
    wheel.m_wheelAxleWS = chassisTransform.getBasis() * wheel.m_wheelAxleCS;
}

void btRaycastVehicle::updateWheelTransform(int wheelIndex, bool interpolated)
{
    btWheelInfo& wheel = m_wheelInfo[wheelIndex];
    updateWheelTransformsWS(wheel, interpolated);
    // The wheel hangs along its direction, so up is its opposite; forward is normalised because up
    // and the axle need not be perpendicular or unit length.
    const btVector3 up = -wheel.m_wheelDirectionWS;
    const btVector3& right = wheel.m_wheelAxleWS;
    btVector3 forward = up.cross(right);
    forward.normalize();
    // The product maps wheel axes to world, then spins about the unsteered axle, then steers about
    // up, so the steered wheel spins about its own turned axle.
    const btMatrix3x3 steeringMatrix(btQuaternion(up, wheel.m_steering));
    // Negated so that the positive m_rotation produced by forward motion turns the top of the
    // wheel forward, from up towards forward.
    const btMatrix3x3 spinMatrix(btQuaternion(right, -wheel.m_rotation));
    // Columns right, forward, up: the axle stays the wheel's right axis as given.
    const btMatrix3x3 axes(right[0], forward[0], up[0], right[1], forward[1], up[1], right[2],
                           forward[2], up[2]);
    wheel.m_worldTransform.setBasis(steeringMatrix * spinMatrix * axes);
    // The wheel centre sits the current suspension length down the suspension direction from the
    // hard point.
    wheel.m_worldTransform.setOrigin(wheel.m_hardPointWS +
                                     wheel.m_wheelDirectionWS * wheel.m_suspensionLength);
}

btScalar btRaycastVehicle::rayCast(btWheelInfo& wheel)
{
    updateWheelTransformsWS(wheel, false);
    // Example: rest length 0.6 and radius 0.4 give a ray of 1.0 from the hard point; a hit at
    // fraction 0.7 gives depth 0.7 and a suspension length of 0.3 before clamping.
    const btScalar rayLength = wheel.getSuspensionRestLength() + wheel.m_wheelRadius;
    const btVector3& source = wheel.m_hardPointWS;
    const btVector3 target = source + wheel.m_wheelDirectionWS * rayLength;
    // A miss leaves the contact point at the ray's end, where debugDraw draws its line.
    wheel.m_contactPointWS = target;
    btScalar depth = -1;

    btVehicleRaycaster::btVehicleRaycasterResult hit;
    const void* object = m_vehicleRaycaster->castRay(source, target, hit);
    wheel.m_groundObject = nullptr;
    if (!object)
    {
        // A miss relaxes the suspension to rest and zeroes its velocity; contact stays cleared
        // from updateWheelTransformsWS, so updateVehicle gives this wheel no spring force.
        wheel.m_suspensionLength = wheel.getSuspensionRestLength();
        wheel.m_suspensionRelativeVelocity = 0;
        wheel.m_contactNormalWS = -wheel.m_wheelDirectionWS;
        wheel.m_clippedInvContactDotSuspension = 1.0f;
        return depth;
    }

    depth = rayLength * hit.m_distFraction;
    wheel.m_contactNormalWS = hit.m_hitNormalInWorld;
    wheel.m_isInContact = true;
    // Any hit maps to the fixed body, whatever object the raycaster returned, so friction always
    // works against a ground with no mass.
    wheel.m_groundObject = &s_fixedObject;
    // Travel is given in centimetres: the default 500 allows 5 units either side of rest, so with
    // rest 0.6 the length is kept between -4.4 and 5.6.
    const btScalar travel = wheel.m_maxSuspensionTravelCm * 0.01f;
    const btScalar shortest = wheel.getSuspensionRestLength() - travel;
    const btScalar longest = wheel.getSuspensionRestLength() + travel;
    wheel.m_suspensionLength = depth - wheel.m_wheelRadius;
    if (wheel.m_suspensionLength < shortest)
        wheel.m_suspensionLength = shortest;
    if (wheel.m_suspensionLength > longest)
        wheel.m_suspensionLength = longest;
    wheel.m_contactPointWS = hit.m_hitPointInWorld;

    // On flat ground the normal and the suspension direction are opposed, giving about -1 and an
    // inverse of about 1; the inverse grows as the ground tilts.
    const btScalar denominator = wheel.m_contactNormalWS.dot(wheel.m_wheelDirectionWS);
    // From -0.1 upward the normal is nearly perpendicular to the suspension or faces along the
    // ray, so the inverse is fixed at 10 and the suspension velocity is taken as 0.
    if (denominator >= kMinContactDotSuspension)
    {
        wheel.m_suspensionRelativeVelocity = 0;
        wheel.m_clippedInvContactDotSuspension = 1.0f / 0.1f;
    }
    else
    {
        const btScalar inverse = -1.0f / denominator;
        // The chassis velocity at the contact along the normal, scaled like the spring force; it
        // is negative when the chassis moves into the ground, which updateVehicle treats as
        // compression.
        const btVector3 chassisVelocity = VelocityAt(*m_chassisBody, wheel.m_contactPointWS);
        wheel.m_suspensionRelativeVelocity = wheel.m_contactNormalWS.dot(chassisVelocity) * inverse;
        wheel.m_clippedInvContactDotSuspension = inverse;
    }
    return depth;
}

void btRaycastVehicle::updateAction(btCollisionWorld*, btScalar step)
{
    updateVehicle(step);
}

void btRaycastVehicle::updateVehicle(btScalar step)
{
    // Refreshed from the body's own transform, not the interpolated one, because updateFriction
    // later reads this step's wheel right axes from m_worldTransform.
    const int wheelCount = m_wheelInfo.size();
    for (int index = 0; index < wheelCount; ++index)
        updateWheelTransform(index, false);

    const btTransform& chassisTransform = m_chassisBody->getCenterOfMassTransform();
    const btVector3& velocity = m_chassisBody->getLinearVelocity();
    // 3.6 converts units per second to km/h, so 10 per second reads 36; the sign then follows the
    // chassis forward axis.
    m_currentVehicleSpeedKmHour = 3.6f * velocity.length();
    const btVector3 forwardAxis = chassisTransform.getBasis().getColumn(m_indexForwardAxis);
    if (forwardAxis.dot(velocity) < 0)
        m_currentVehicleSpeedKmHour = -m_currentVehicleSpeedKmHour;

    for (int index = 0; index < wheelCount; ++index)
        rayCast(m_wheelInfo[index]);

    // Forces are scaled by the chassis mass, so the tuning values act like accelerations; this
    // needs a chassis with nonzero inverse mass.
    const btScalar chassisMass = 1.0f / m_chassisBody->getInvMass();
    for (int index = 0; index < wheelCount; ++index)
    {
        btWheelInfo& wheel = m_wheelInfo[index];
        if (!wheel.m_isInContact)
        {
            wheel.m_suspensionForce = 0;
            continue;
        }
        // Example: stiffness 5.88, compression 0.1 and inverse 1 give 0.588; a relative velocity
        // of -0.2 with compression damping 0.83 adds 0.166, and a mass of 800 makes 603.2.
        const btScalar compression = wheel.getSuspensionRestLength() - wheel.m_suspensionLength;
        btScalar force =
            wheel.m_suspensionStiffness * compression * wheel.m_clippedInvContactDotSuspension;
        const btScalar relativeVelocity = wheel.m_suspensionRelativeVelocity;
        const btScalar damping =
            relativeVelocity < 0 ? wheel.m_dampingCompression : wheel.m_dampingRelaxation;
        force -= damping * relativeVelocity;
        wheel.m_suspensionForce = force * chassisMass;
        // Clamped at zero so the suspension only pushes the chassis away from the ground and never
        // pulls it down.
        if (wheel.m_suspensionForce < 0)
            wheel.m_suspensionForce = 0;
    }

    for (int index = 0; index < wheelCount; ++index)
    {
        const btWheelInfo& wheel = m_wheelInfo[index];
        btScalar pushed = wheel.m_suspensionForce;
        if (pushed > kMaxSuspensionForce)
            pushed = kMaxSuspensionForce;
        const btVector3 impulse = wheel.m_contactNormalWS * pushed * step;
        // Applied at the contact point, so unequal forces between wheels also pitch and roll the
        // chassis.
        const btVector3 lever = wheel.m_contactPointWS - m_chassisBody->getCenterOfMassPosition();
        m_chassisBody->applyImpulse(impulse, lever);
    }

    // Runs after the suspension impulses, so friction sees the velocities they produced and this
    // step's suspension forces.
    updateFriction(step);

    m_hasGroundContact = false;
    for (int index = 0; index < wheelCount; ++index)
    {
        btWheelInfo& wheel = m_wheelInfo[index];
        const btVector3 hardPointVelocity = VelocityAt(*m_chassisBody, wheel.m_hardPointWS);
        if (wheel.m_isInContact)
        {
            m_hasGroundContact = true;
            const btTransform& chassis = m_chassisBody->getCenterOfMassTransform();
            btVector3 forward = chassis.getBasis().getColumn(m_indexForwardAxis);
            forward -= wheel.m_contactNormalWS * forward.dot(wheel.m_contactNormalWS);
            // The forward axis, projected onto the ground plane, times the hard point velocity
            // gives the rolled distance; e.g. 10 units per second, step 1/60 and radius 0.5 turn
            // the wheel by about 0.333 radians.
            wheel.m_deltaRotation = forward.dot(hardPointVelocity) * step / wheel.m_wheelRadius;
        }
        wheel.m_rotation += wheel.m_deltaRotation;
        wheel.m_deltaRotation *= kSpinDecay;
    }
}

void btRaycastVehicle::setCoordinateSystem(int rightIndex, int upIndex, int forwardIndex)
{
    // The indexes pick columns of the chassis basis (forward) and the wheel basis (right), and a
    // lever component (up); the defaults are right X, forward Y, up Z.
    m_indexRightAxis = rightIndex;
    m_indexUpAxis = upIndex;
    m_indexForwardAxis = forwardIndex;
}

void btRaycastVehicle::updateFriction(btScalar step)
{
    const int wheelCount = m_wheelInfo.size();
    if (wheelCount == 0)
        return;
    // Resized to the wheel count on every call, and both impulse arrays are zeroed, so wheels
    // without ground add nothing.
    m_forwardWS.resize(wheelCount);
    m_axle.resize(wheelCount);
    m_forwardImpulse.resize(wheelCount);
    m_sideImpulse.resize(wheelCount);
    for (int index = 0; index < wheelCount; ++index)
    {
        m_sideImpulse[index] = 0;
        m_forwardImpulse[index] = 0;
    }

    for (int index = 0; index < wheelCount; ++index)
    {
        btWheelInfo& wheel = m_wheelInfo[index];
        btRigidBody* ground = wheel.m_groundObject;
        // No ground means no contact this step: the side impulse stays 0 and this wheel's axes are
        // not updated.
        if (!ground)
            continue;
        const btVector3& normal = wheel.m_contactNormalWS;
        // The wheel's right axis includes the steering, so side grip follows the steered
        // direction; the axis is projected into the contact plane, and crossing the normal with it
        // gives the rolling direction.
        btVector3 axle = wheel.m_worldTransform.getBasis().getColumn(m_indexRightAxis);
        axle -= normal * axle.dot(normal);
        axle.normalize();
        btVector3 forward = normal.cross(axle);
        forward.normalize();
        m_axle[index] = axle;
        m_forwardWS[index] = forward;
        // Bullet's resolveSingleBilateral writes into the side impulse an impulse against the
        // bodies' relative velocity along the axle at the contact point, with no distance error.
        resolveSingleBilateral(*m_chassisBody, wheel.m_contactPointWS, *ground,
                               wheel.m_contactPointWS, 0, axle, m_sideImpulse[index], step);
        m_sideImpulse[index] *= sideFrictionStiffness2;
    }

    // The grip test counts the forward impulse at half weight, so the side impulse weighs more in
    // whether a wheel slides.
    const btScalar forwardFactor = 0.5f;
    const btScalar sideFactor = 1.0f;
    const btScalar chassisSpeed = m_chassisBody->getLinearVelocity().length();
    bool sliding = false;
    for (int index = 0; index < wheelCount; ++index)
    {
        btWheelInfo& wheel = m_wheelInfo[index];
        btRigidBody* ground = wheel.m_groundObject;
        btScalar rolling = 0;
        if (ground)
        {
            // A driven wheel ignores its brake.
            if (wheel.m_engineForce != 0)
                rolling = wheel.m_engineForce * step;
            else
            {
                // Without a brake the limit is 0: no rolling resistance.
                btWheelContactPoint contact(m_chassisBody, ground, wheel.m_contactPointWS,
                                            m_forwardWS[index], wheel.m_brake);
                rolling = calcRollingFriction(contact);
            }
        }
        // Fades from 1 at the limit to 1/2 at 1.1 times it and 1/11 at twice it.
        if (chassisSpeed > m_rollLimit)
            rolling *= m_rollLimit / (10.0f * chassisSpeed - 9.0f * m_rollLimit);

        m_forwardImpulse[index] = 0;
        wheel.m_skidInfo = 1.0f;
        if (!ground)
            continue;
        // Example: a suspension force of 2000, step 1/60 and slip 10.5 allow 350; a side impulse
        // of 500 with no forward impulse exceeds that, so skid becomes 0.7.
        const btScalar maxImpulse = wheel.m_suspensionForce * step * wheel.m_frictionSlip;
        m_forwardImpulse[index] = rolling;
        const btScalar x = m_forwardImpulse[index] * forwardFactor;
        const btScalar y = m_sideImpulse[index] * sideFactor;
        const btScalar impulseSquared = x * x + y * y;
        if (impulseSquared > maxImpulse * maxImpulse)
        {
            sliding = true;
            wheel.m_skidInfo *= maxImpulse / btSqrt(impulseSquared);
        }
    }

    if (sliding)
    {
        // Only wheels with a side impulse are scaled; a wheel over its limit on forward impulse
        // alone keeps its full forward impulse.
        for (int index = 0; index < wheelCount; ++index)
        {
            const btScalar skid = m_wheelInfo[index].m_skidInfo;
            if (m_sideImpulse[index] != 0 && skid < 1.0f)
            {
                m_forwardImpulse[index] *= skid;
                m_sideImpulse[index] *= skid;
            }
        }
    }

    for (int index = 0; index < wheelCount; ++index)
    {
        const btWheelInfo& wheel = m_wheelInfo[index];
        btVector3 lever = wheel.m_contactPointWS - m_chassisBody->getCenterOfMassPosition();
        // Forward impulses go to the chassis alone; the side impulse below is also applied,
        // reversed, to the ground.
        if (m_forwardImpulse[index] != 0)
            m_chassisBody->applyImpulse(m_forwardWS[index] * m_forwardImpulse[index], lever);
        if (m_sideImpulse[index] != 0)
        {
            // Reached only with a nonzero side impulse, which is set only for wheels with a ground
            // body, so ground is not null here.
            btRigidBody* ground = wheel.m_groundObject;
            const btVector3 groundLever =
                wheel.m_contactPointWS - ground->getCenterOfMassPosition();
            const btVector3 sideImpulse = m_axle[index] * m_sideImpulse[index];
            // A low lever along the up axis keeps side forces from rolling the car over.
            lever[m_indexUpAxis] *= wheel.m_rollInfluence;
            m_chassisBody->applyImpulse(sideImpulse, lever);
            ground->applyImpulse(-sideImpulse, groundLever);
        }
    }
}

void btRaycastVehicle::debugDraw(btIDebugDraw* debugDrawer)
{
    for (int index = 0; index < m_wheelInfo.size(); ++index)
    {
        const btWheelInfo& wheel = m_wheelInfo[index];
        const btVector3 colour =
            wheel.m_isInContact ? btVector3(0, 0, 255) : btVector3(255, 0, 255);
        // Drawn from the wheel transform of the last updateWheelTransform call.
        const btVector3& origin = wheel.m_worldTransform.getOrigin();
        const btVector3 axle = wheel.m_worldTransform.getBasis().getColumn(m_indexRightAxis);
        debugDrawer->drawLine(origin, origin + axle, colour);
        debugDrawer->drawLine(origin, wheel.m_contactPointWS, colour);
    }
}

} // namespace Mox
