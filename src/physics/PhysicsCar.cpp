/*
 * Drives a Bullet raycast vehicle built on a chassis body that the world finds by name. SetChassis
 * must run first: AddWheel, Update and the controls do nothing until it has made the vehicle.
 * AddWheel places each wheel from a scene node and records the wheel's node, steer flag and drive
 * flag, so that index i in those three arrays is wheel i of the vehicle. Update writes the wheel
 * transforms back into the nodes. The controls clamp their input and scale it by the powers that
 * SetPower sets.
 */
#include "physics/PhysicsCar.h"

#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "physics/RaycastVehicle.h"
#include "physics/VehicleRaycaster.h"
#include "scene/Group.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace Mox {

namespace {

// Right x, up z, forward y: the engine's world is Z up.
const int kRightAxis = 0;
const int kUpAxis = 2;
const int kForwardAxis = 1;

// Bounds are inclusive, so Clamp(1.5, 0, 1) gives 1; a NaN fails both comparisons and is returned
// unchanged.
float Clamp(float value, float lowest, float highest)
{
    if (value < lowest)
        return lowest;
    if (value > highest)
        return highest;
    return value;
}

} // namespace

PhysicsCar::PhysicsCar(PhysicsWorld* carWorld) : world(carWorld)
{}

PhysicsCar::~PhysicsCar()
{
    // The world may be stepped again after this car is gone (a script can make and drop
    // cars while the world stays), so the action must not stay registered.
    if (vehicle && world->GetBtWorld())
        world->GetBtWorld()->removeVehicle(vehicle.get());
    // The vehicle is reset before the raycaster because it holds a pointer to it.
    vehicle.reset();
    rayCaster.reset();
}

void PhysicsCar::SetChassis(const CString& name)
{
    if (vehicle)
        return; // one vehicle per car: a second would leave the first acting on the world
    // The chassis is kept even when there is no Bullet world, so GetName still finds its node.
    chassis = world->GetRigidBody(name);
    if (!chassis || !world->GetBtWorld())
        return;
    rayCaster = std::make_unique<btDefaultVehicleRaycaster>(world->GetBtWorld());
    const btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, rayCaster.get());
    // Bullet would otherwise let a resting chassis sleep, and engine force applied to a sleeping
    // body would not move it.
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world->GetBtWorld()->addVehicle(vehicle.get());
    vehicle->setCoordinateSystem(kRightAxis, kUpAxis, kForwardAxis);
}

void PhysicsCar::AddWheel(bool isFront, bool drive, int8_t steer, float radius, float restLength,
                          float stiffness, float damping, float compression, float frictionSlip,
                          float rollInfluence, Group* node)
{
    if (!vehicle || !node)
        return;
    // Elements 12 to 14 are the translation of the column-major local matrix. That position is
    // mapped into chassis space by the inverse of the chassis's centre-of-mass transform.
    const float* local = node->GetLocal();
    const btVector3 position(local[12], local[13], local[14]);
    const btVector3 connectionPoint = chassis->getCenterOfMassTransform().invXform(position);
    const btRaycastVehicle::btVehicleTuning tuning;
    // Suspension points down -Z, since the world is Z up, and the axle runs along X.
    btWheelInfo& wheel = vehicle->addWheel(connectionPoint, btVector3(0, 0, -1), btVector3(1, 0, 0),
                                           restLength, radius, tuning, isFront);
    wheel.m_suspensionStiffness = stiffness;
    wheel.m_dampingRelaxation = damping;
    wheel.m_dampingCompression = compression;
    wheel.m_frictionSlip = frictionSlip;
    wheel.m_rollInfluence = rollInfluence;
    // All three arrays grow together, keeping the wheel indices aligned.
    wheels.Add(node);
    steerFlags.Add(steer);
    driveFlags.Add(drive);
}

void PhysicsCar::Update()
{
    if (!vehicle)
        return;
    for (uint32_t index = 0; index < wheels.length; ++index)
    {
        // Passing true makes Bullet use the interpolated chassis transform, which is then written
        // into the node's local matrix.
        vehicle->updateWheelTransform(int(index), true);
        PhysicsTransformToMatrix(vehicle->getWheelInfo(int(index)).m_worldTransform,
                                 wheels.data[index]->GetLocalDirty());
    }
}

const CString* PhysicsCar::GetName()
{
    if (chassis)
    {
        auto* motionState = static_cast<PhysicsMotionState*>(chassis->getMotionState());
        if (motionState && motionState->getVisibleNode())
            return &motionState->getVisibleNode()->name;
    }
    return &noName_;
}

void PhysicsCar::Forward(float amount)
{
    if (!vehicle)
        return;
    // With gasPower 100, an amount of 2 clamps to 1 and gives force 100, applied to drive wheels
    // only.
    const float force = Clamp(amount, 0, 1) * gasPower;
    for (uint32_t index = 0; index < driveFlags.length; ++index)
        if (driveFlags.data[index])
            vehicle->applyEngineForce(force, int(index));
}

void PhysicsCar::Backward(float amount)
{
    if (!vehicle)
        return;
    // With reversePower 50, an amount of 0.5 gives force -25.
    const float force = -Clamp(amount, 0, 1) * reversePower;
    for (uint32_t index = 0; index < driveFlags.length; ++index)
        if (driveFlags.data[index])
            vehicle->applyEngineForce(force, int(index));
}

void PhysicsCar::Brake(float amount)
{
    if (!vehicle)
        return;
    const float brake = Clamp(amount, 0, 1) * brakePower;
    for (uint32_t index = 0; index < wheels.length; ++index)
        vehicle->setBrake(brake, int(index));
}

void PhysicsCar::Stop()
{
    if (!vehicle)
        return;
    // Engine force is cleared on every wheel; brakes and steering stay as they were.
    for (uint32_t index = 0; index < wheels.length; ++index)
        vehicle->applyEngineForce(0, int(index));
}

void PhysicsCar::Straight()
{
    if (!vehicle)
        return;
    for (uint32_t index = 0; index < steerFlags.length; ++index)
        if (steerFlags.data[index] == 1)
            vehicle->setSteeringValue(0, int(index));
}

void PhysicsCar::Steer(float amount)
{
    if (!vehicle)
        return;
    // With turnPower 0.5, an amount of -3 clamps to -1 and gives -0.5.
    const float angle = Clamp(amount, -1, 1) * turnPower;
    for (uint32_t index = 0; index < steerFlags.length; ++index)
        if (steerFlags.data[index] == 1)
            vehicle->setSteeringValue(angle, int(index));
}

void PhysicsCar::SetPower(float gas, float reverse, float brake, float turn)
{
    gasPower = gas;
    reversePower = reverse;
    brakePower = brake;
    turnPower = turn;
}

// Brake and turn powers keep their earlier values.
void PhysicsCar::SetPower(float gas, float reverse)
{
    gasPower = gas;
    reversePower = reverse;
}

float PhysicsCar::GetSpeed()
{
    return vehicle ? vehicle->m_currentVehicleSpeedKmHour : 0;
}

void PhysicsCar::SetRollLimit(float limit)
{
    if (vehicle)
        vehicle->m_rollLimit = limit;
}

bool PhysicsCar::HasGroundContact()
{
    return vehicle && vehicle->m_hasGroundContact;
}

} // namespace Mox
