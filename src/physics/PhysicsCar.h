#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <cstdint>
#include <memory>

class btRigidBody;

namespace Mox {

class Group;
class PhysicsWorld;
class btDefaultVehicleRaycaster;
class btRaycastVehicle;

// The engine's car: a raycast vehicle on a chassis body of the physics world, one scene
// node per wheel, and simple controls (forward, backward, brake, steer, each 0..1 or
// -1..1) scaled by four powers. The controls hold until changed. Without a chassis body
// there is no vehicle, and everything that would reach it does nothing.
class PhysicsCar
{
public:
    explicit PhysicsCar(PhysicsWorld* world);
    // Takes the vehicle out of the world before freeing it, so the world may go on.
    virtual ~PhysicsCar();
    PhysicsCar(const PhysicsCar&) = delete;
    PhysicsCar& operator=(const PhysicsCar&) = delete;

    // Makes the vehicle on the world's body of that name; nothing when there is none.
    virtual void SetChassis(const CString& name);
    // A wheel hung at the node's local position, taken as a world-space point. Nothing
    // without a vehicle or a node.
    virtual void AddWheel(bool isFront, bool drive, int8_t steer, float radius, float restLength,
                          float stiffness, float damping, float compression, float frictionSlip,
                          float rollInfluence, Group* node);
    // Copies each wheel's transform, as drawn, into its node's local matrix.
    virtual void Update();
    // The chassis node's name; empty when the chassis has no node.
    virtual const CString* GetName();
    virtual void Forward(float amount);
    virtual void Backward(float amount);
    virtual void Brake(float amount);
    // Engine force 0 on every wheel; brakes and steering stay.
    virtual void Stop();
    virtual void Straight();
    virtual void Steer(float amount);
    virtual void SetPower(float gas, float reverse, float brake, float turn);
    virtual void SetPower(float gas, float reverse);
    // Km/h, negative backward; 0 without a vehicle.
    virtual float GetSpeed();
    // In length units per second.
    virtual void SetRollLimit(float limit);
    virtual bool HasGroundContact();

    bool HasVehicle() const { return vehicle != nullptr; }

    float turnPower = 0;
    float brakePower = 0;
    float gasPower = 0;
    float reversePower = 0;
    // Per wheel, in the order added; the same length as the vehicle's wheel list.
    Array<Group*, false, true> wheels;     // not owned: the scene loader's
    Array<int8_t, false, true> steerFlags; // 1: steers
    Array<bool, false, true> driveFlags;
    PhysicsWorld* world;            // not owned: it outlives its cars
    btRigidBody* chassis = nullptr; // not owned: the world's
    std::unique_ptr<btDefaultVehicleRaycaster> rayCaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

private:
    // What GetName answers when there is no chassis node.
    CString noName_;
};

} // namespace Mox
