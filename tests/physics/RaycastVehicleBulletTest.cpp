// The engine's raycast vehicle beside Bullet's own, on the same chassis, wheels and
// inputs, each in a bare Bullet world of its own.
//
// Where the two are built to differ:
// - Bullet's vehicle has no roll limit. Below 16 units per second the two match; above
//   it the engine's forward impulses fade and the car accelerates less.
// - The engine's vehicle scales the world up component of the side impulse's lever by
//   the roll influence; Bullet's may scale the part along the chassis up axis instead.
//   The two agree while the chassis is level and differ a little while it pitches under
//   acceleration or leans in a turn, hence the tolerances of 1 and 2 %.
#include "physics/RaycastVehicle.h"
#include "physics/VehicleRaycaster.h"

#include "BareBulletWorld.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using MoxTest::BareBulletWorld;

const btVector3 kHalfExtents(1, 2, 0.5f);
const btScalar kMass = 800;
const btVector3 kStart(0, 0, 1.5f);
const btVector3 kWheels[] = {
    {-0.9f, 1.5f, -0.3f}, {0.9f, 1.5f, -0.3f}, {-0.9f, -1.5f, -0.3f}, {0.9f, -1.5f, -0.3f}};
const btScalar kRestLength = 0.6f;
const btScalar kRadius = 0.4f;
const btScalar kStiffness = 20;
const btScalar kCompression = 4.4f;
const btScalar kRelaxation = 2.3f;
const btScalar kFrictionSlip = 10;
const btScalar kRollInfluence = 0.1f;

// The controls both cars get.
struct Controls
{
    btScalar engineForce = 0;
    btScalar brake = 0;
    btScalar steering = 0; // front wheels
};

// One car on flat ground, driven either by the engine's vehicle or by Bullet's.
class Car
{
public:
    virtual ~Car() = default;
    virtual void Apply(const Controls& controls) = 0;

    void Run(int steps) { bullet.Step(steps); }
    // The chassis height averaged over a second of running on, as it bobs on its springs
    // by a few thousandths.
    btScalar RideHeight()
    {
        btScalar sum = 0;
        for (int step = 0; step < 60; ++step)
        {
            Run(1);
            sum += chassis->getCenterOfMassPosition().z();
        }
        return sum / 60;
    }
    btScalar ForwardSpeed() const { return chassis->getLinearVelocity().y(); }
    // Over the ground: the chassis never quite stops bobbing on its springs.
    btScalar GroundSpeed() const
    {
        const btVector3& velocity = chassis->getLinearVelocity();
        return btVector3(velocity.x(), velocity.y(), 0).length();
    }
    btScalar Yaw() const
    {
        const btVector3 forward = chassis->getCenterOfMassTransform().getBasis().getColumn(1);
        return btAtan2(-forward.x(), forward.y());
    }

protected:
    Car()
    {
        bullet.AddGround();
        chassis = bullet.AddBox(kMass, kHalfExtents, kStart);
        chassis->setActivationState(DISABLE_DEACTIVATION);
    }

    BareBulletWorld bullet;
    btRigidBody* chassis;
};

// The same car on either vehicle: the engine's mirrors the API of Bullet's.
template <typename Vehicle, typename Raycaster> class CarOn : public Car
{
public:
    CarOn() : raycaster(&bullet.world)
    {
        typename Vehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = kStiffness;
        tuning.m_suspensionCompression = kCompression;
        tuning.m_suspensionDamping = kRelaxation;
        tuning.m_frictionSlip = kFrictionSlip;
        vehicle = std::make_unique<Vehicle>(tuning, chassis, &raycaster);
        vehicle->setCoordinateSystem(0, 2, 1);
        bullet.world.addAction(vehicle.get());
        for (int index = 0; index < 4; ++index)
        {
            auto& wheel = vehicle->addWheel(kWheels[index], btVector3(0, 0, -1), btVector3(1, 0, 0),
                                            kRestLength, kRadius, tuning, index < 2);
            wheel.m_rollInfluence = kRollInfluence;
        }
    }
    ~CarOn() override { bullet.world.removeAction(vehicle.get()); }

    void Apply(const Controls& controls) override
    {
        for (int index = 0; index < 4; ++index)
        {
            vehicle->applyEngineForce(controls.engineForce, index);
            vehicle->setBrake(controls.brake, index);
            vehicle->setSteeringValue(index < 2 ? controls.steering : 0, index);
        }
    }

    Raycaster raycaster;
    std::unique_ptr<Vehicle> vehicle;
};

using EngineCar = CarOn<Mox::btRaycastVehicle, Mox::btDefaultVehicleRaycaster>;
using BulletCar = CarOn<::btRaycastVehicle, ::btDefaultVehicleRaycaster>;

const int kSecond = 60; // steps

TEST(RaycastVehicleAgainstBullet, SettlesAtTheSameRideHeight)
{
    EngineCar engineCar;
    BulletCar bulletCar;
    engineCar.Run(3 * kSecond);
    bulletCar.Run(3 * kSecond);
    // The springs hold 800 x 10 on four wheels of stiffness 20 x mass: compressed by
    // 8000 / (4 x 20 x 800) = 0.125 below the rest length 0.6, wheel radius 0.4 and the
    // mount 0.3 below the centre: 0.3 + 0.475 + 0.4 = 1.175, a little higher on average
    // as the damping is stiffer compressing than extending.
    const btScalar engineHeight = engineCar.RideHeight();
    EXPECT_NEAR(engineHeight, 1.175f, 0.01f);
    EXPECT_NEAR(engineHeight, bulletCar.RideHeight(), 1e-3f);
    EXPECT_TRUE(engineCar.vehicle->m_hasGroundContact);
}

TEST(RaycastVehicleAgainstBullet, AcceleratesAndBrakesAlikeBelowTheRollLimit)
{
    EngineCar engineCar;
    BulletCar bulletCar;
    engineCar.Run(2 * kSecond);
    bulletCar.Run(2 * kSecond);

    // 4 x 800 on 800 kg: 4 units per second per second, 8 after two seconds.
    Controls gas;
    gas.engineForce = 800;
    engineCar.Apply(gas);
    bulletCar.Apply(gas);
    engineCar.Run(2 * kSecond);
    bulletCar.Run(2 * kSecond);
    EXPECT_NEAR(engineCar.ForwardSpeed(), 8, 0.4f);
    // Within 1 %: the pitch under acceleration is the only difference here.
    EXPECT_NEAR(engineCar.ForwardSpeed(), bulletCar.ForwardSpeed(),
                0.01f * bulletCar.ForwardSpeed());
    EXPECT_NEAR(engineCar.vehicle->m_currentVehicleSpeedKmHour,
                bulletCar.vehicle->getCurrentSpeedKmHour(),
                0.01f * bulletCar.vehicle->getCurrentSpeedKmHour());

    Controls turn = gas;
    turn.steering = 0.2f;
    engineCar.Apply(turn);
    bulletCar.Apply(turn);
    engineCar.Run(kSecond);
    bulletCar.Run(kSecond);
    EXPECT_GT(engineCar.Yaw(), 0.3f); // turned left
    EXPECT_NEAR(engineCar.Yaw(), bulletCar.Yaw(), 0.02f * bulletCar.Yaw());

    Controls brake;
    brake.brake = 50;
    engineCar.Apply(brake);
    bulletCar.Apply(brake);
    engineCar.Run(5 * kSecond);
    bulletCar.Run(5 * kSecond);
    EXPECT_LT(engineCar.GroundSpeed(), 0.1f);
    EXPECT_LT(bulletCar.GroundSpeed(), 0.1f);
}

TEST(RaycastVehicleAgainstBullet, OnlyTheEngineCarFadesAboveTheRollLimit)
{
    EngineCar engineCar;
    BulletCar bulletCar;
    engineCar.Run(2 * kSecond);
    bulletCar.Run(2 * kSecond);
    // 10 units per second per second for three seconds: 30 without a limit.
    Controls gas;
    gas.engineForce = 2000;
    engineCar.Apply(gas);
    bulletCar.Apply(gas);
    engineCar.Run(3 * kSecond);
    bulletCar.Run(3 * kSecond);
    EXPECT_GT(bulletCar.ForwardSpeed(), 27);
    // The fade is 1/2 at 17.6 and 1/11 at 32: the car creeps past the limit.
    EXPECT_GT(engineCar.ForwardSpeed(), 16);
    EXPECT_LT(engineCar.ForwardSpeed(), 0.8f * bulletCar.ForwardSpeed());
}

} // namespace
