#include "physics/PhysicsCar.h"

#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "physics/RaycastVehicle.h"
#include "scene/Group.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Mox {
namespace {

void Place(Group& node, float x, float y, float z)
{
    float* m = node.GetLocalDirty();
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// A car of 800 kg on a static ground in the engine's world: chassis box 2 x 4 x 1 with
// its centre 1.5 up, the four wheel nodes 0.3 below it at the corners.
class PhysicsCarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Initialize();
        const std::vector<float> groundMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
        PhysicsBoxShape groundShape(400, 400, 2);
        world.CreateRigidBody(false, false, 0, 0.5f, 0, 0, 0, nullptr, &groundShape,
                              groundMatrix.data(), CString("ground"));
        chassisNode.name = "car";
        Place(chassisNode, 0, 0, 1.5f);
        PhysicsBoxShape chassisShape(2, 4, 1);
        world.CreateRigidBody(false, false, 800, 0.5f, 0, 0, 0, &chassisNode, &chassisShape,
                              nullptr, CString("car body"));
        const float corners[4][2] = {{-0.9f, 1.5f}, {0.9f, 1.5f}, {-0.9f, -1.5f}, {0.9f, -1.5f}};
        for (int index = 0; index < 4; ++index)
            Place(wheelNodes[index], corners[index][0], corners[index][1], 1.2f);
    }

    // The car as the settings reader builds it: all wheels driven, the front ones steer.
    std::unique_ptr<PhysicsCar> MakeCar(const char* chassis = "car body")
    {
        auto car = std::make_unique<PhysicsCar>(&world);
        car->SetChassis(CString(chassis));
        for (int index = 0; index < 4; ++index)
            car->AddWheel(index < 2, true, index < 2 ? 1 : 0, 0.4f, 0.6f, 20, 2.3f, 4.4f, 10, 0.1f,
                          &wheelNodes[index]);
        car->SetPower(800, 400, 50, 0.4f);
        return car;
    }

    // Steps the world and updates the car as a frame does, for `seconds`.
    void Drive(PhysicsCar& car, float seconds)
    {
        for (int frame = 0; frame < int(seconds * 60 + 0.5f); ++frame)
        {
            world.Update(1.0f / 60);
            car.Update();
        }
    }

    btVector3 ChassisVelocity()
    {
        return world.GetRigidBody(CString("car body"))->getLinearVelocity();
    }
    btVector3 ChassisForward()
    {
        return world.GetRigidBody(CString("car body"))
            ->getCenterOfMassTransform()
            .getBasis()
            .getColumn(1);
    }

    PhysicsWorld world;
    Group chassisNode;
    Group wheelNodes[4];
};

TEST_F(PhysicsCarTest, DrivesBrakesSteersAndReversesOnTheGround)
{
    std::unique_ptr<PhysicsCar> car = MakeCar();
    ASSERT_TRUE(car->HasVehicle());
    EXPECT_EQ(car->GetSpeed(), 0);
    EXPECT_FALSE(car->HasGroundContact());

    Drive(*car, 2);
    EXPECT_TRUE(car->HasGroundContact());
    EXPECT_NEAR(car->GetSpeed(), 0, 0.5f);
    // Resting on its springs, well above the ground.
    EXPECT_NEAR(chassisNode.GetLocal()[14], 1.18f, 0.02f);

    car->Forward(1);
    Drive(*car, 2);
    // 4 x 800 on 800 kg: about 4 units per second per second.
    EXPECT_NEAR(ChassisVelocity().y(), 8, 0.5f);
    // Measured during the last step, before its impulses: a step's acceleration behind.
    EXPECT_NEAR(car->GetSpeed(), 3.6f * ChassisVelocity().length(), 0.5f);
    EXPECT_GT(chassisNode.GetLocal()[13], 7);

    car->Steer(1);
    Drive(*car, 1);
    const btVector3 forward = ChassisForward();
    EXPECT_LT(forward.x(), -0.2f); // turned left, towards -x
    car->Straight();

    car->Stop();
    car->Brake(1);
    Drive(*car, 4);
    const btVector3 stopped = ChassisVelocity();
    EXPECT_LT(btVector3(stopped.x(), stopped.y(), 0).length(), 0.2f);
    EXPECT_TRUE(car->HasGroundContact());

    car->Brake(0);
    car->Backward(1);
    Drive(*car, 1);
    EXPECT_LT(car->GetSpeed(), -3);
    EXPECT_LT(ChassisVelocity().dot(ChassisForward()), 0);
}

TEST_F(PhysicsCarTest, WheelNodesFollowTheWheels)
{
    std::unique_ptr<PhysicsCar> car = MakeCar();
    car->Steer(1);
    Drive(*car, 1);
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        const float* m = wheelNodes[index].GetLocal();
        const btWheelInfo& wheel = car->vehicle->getWheelInfo(index);
        const btTransform& transform = wheel.m_worldTransform;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(m[column * 4 + row], transform.getBasis()[row][column]);
        EXPECT_EQ(m[12], transform.getOrigin().x());
        EXPECT_EQ(m[13], transform.getOrigin().y());
        EXPECT_EQ(m[14], transform.getOrigin().z());
        EXPECT_EQ(m[3], 0);
        EXPECT_EQ(m[15], 1);
        // Below the chassis by the mount and the loaded suspension.
        EXPECT_NEAR(m[14], chassisNode.GetLocal()[14] - 0.3f - wheel.m_suspensionLength, 1e-3f);
    }
    // The front wheels are turned by the full turn power, the rear ones not at all.
    const float* front = wheelNodes[0].GetLocal();
    const float* rear = wheelNodes[2].GetLocal();
    EXPECT_NEAR(std::atan2(front[1], front[0]) - std::atan2(rear[1], rear[0]), 0.4f, 1e-3f);
}

TEST_F(PhysicsCarTest, WheelNodeUnderAMovedGroupGetsTheWorldTransform)
{
    Group parent;
    Place(parent, 100, 0, 0);
    parent.AddChild(&wheelNodes[0]);
    std::unique_ptr<PhysicsCar> car = MakeCar();
    Drive(*car, 0.5f);
    // The node's local translation was taken as a world point, and the wheel's world
    // transform is written back as its local matrix.
    EXPECT_NEAR(wheelNodes[0].GetLocal()[12], -0.9f, 1e-3f);
    parent.RemoveChild(&wheelNodes[0]);
}

TEST_F(PhysicsCarTest, ControlsScaleAndClamp)
{
    std::unique_ptr<PhysicsCar> car = MakeCar();
    car->AddWheel(false, false, 2, 0.4f, 0.6f, 20, 2.3f, 4.4f, 10, 0.1f, &chassisNode);
    btRaycastVehicle& vehicle = *car->vehicle;
    struct Wheel
    {
        float engineForce;
        float brake;
        float steering;
    };
    const auto expectWheels = [&](const char* what, const std::vector<Wheel>& wheels) {
        SCOPED_TRACE(what);
        for (int index = 0; index < 5; ++index)
        {
            SCOPED_TRACE(index);
            EXPECT_FLOAT_EQ(vehicle.getWheelInfo(index).m_engineForce, wheels[index].engineForce);
            EXPECT_FLOAT_EQ(vehicle.getWheelInfo(index).m_brake, wheels[index].brake);
            EXPECT_FLOAT_EQ(vehicle.getWheelInfo(index).m_steering, wheels[index].steering);
        }
    };
    // The fifth wheel is not driven and has steer flag 2: never steered.
    car->Forward(2);
    expectWheels("Forward(2)", {{800, 0, 0}, {800, 0, 0}, {800, 0, 0}, {800, 0, 0}, {0, 0, 0}});
    car->Forward(-1);
    expectWheels("Forward(-1)", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    car->Backward(0.5f);
    expectWheels("Backward(0.5)",
                 {{-200, 0, 0}, {-200, 0, 0}, {-200, 0, 0}, {-200, 0, 0}, {0, 0, 0}});
    car->Steer(-3);
    car->Brake(0.5f);
    expectWheels("Steer(-3), Brake(0.5)",
                 {{-200, 25, -0.4f}, {-200, 25, -0.4f}, {-200, 25, 0}, {-200, 25, 0}, {0, 25, 0}});
    car->Stop();
    car->Steer(0.25f);
    expectWheels("Stop, Steer(0.25)",
                 {{0, 25, 0.1f}, {0, 25, 0.1f}, {0, 25, 0}, {0, 25, 0}, {0, 25, 0}});
    car->SetPower(100, 50);
    car->Forward(1);
    car->Brake(2);
    car->Straight();
    expectWheels("SetPower(100, 50) keeps brake and turn",
                 {{100, 50, 0}, {100, 50, 0}, {100, 50, 0}, {100, 50, 0}, {0, 50, 0}});
    EXPECT_EQ(car->turnPower, 0.4f);

    car->SetRollLimit(3);
    EXPECT_EQ(vehicle.m_rollLimit, 3);
}

TEST_F(PhysicsCarTest, CarWithoutAVehicleDoesNothing)
{
    std::unique_ptr<PhysicsCar> car = MakeCar("no such body");
    EXPECT_FALSE(car->HasVehicle());
    EXPECT_EQ(car->chassis, nullptr);
    EXPECT_EQ(car->wheels.length, 0u);
    car->Forward(1);
    car->Backward(1);
    car->Brake(1);
    car->Steer(1);
    car->Straight();
    car->Stop();
    car->SetRollLimit(1);
    Drive(*car, 0.5f);
    EXPECT_EQ(car->GetSpeed(), 0);
    EXPECT_FALSE(car->HasGroundContact());
    EXPECT_STREQ(*car->GetName(), "");
    EXPECT_EQ(wheelNodes[0].GetLocal()[12], -0.9f); // untouched
}

TEST_F(PhysicsCarTest, NameIsTheChassisNodesOrEmpty)
{
    std::unique_ptr<PhysicsCar> car = MakeCar();
    EXPECT_STREQ(*car->GetName(), "car");

    // A body without a node.
    std::unique_ptr<PhysicsCar> nodeless = MakeCar("ground");
    ASSERT_TRUE(nodeless->HasVehicle());
    EXPECT_STREQ(*nodeless->GetName(), "");
}

TEST_F(PhysicsCarTest, NullWheelNodeAddsNoWheel)
{
    auto car = std::make_unique<PhysicsCar>(&world);
    car->SetChassis(CString("car body"));
    car->AddWheel(true, true, 1, 0.4f, 0.6f, 20, 2.3f, 4.4f, 10, 0.1f, nullptr);
    EXPECT_EQ(car->wheels.length, 0u);
    EXPECT_EQ(car->vehicle->m_wheelInfo.size(), 0);
    Drive(*car, 0.1f);
}

TEST_F(PhysicsCarTest, DestroyedCarLeavesTheWorld)
{
    std::unique_ptr<PhysicsCar> car = MakeCar();
    Drive(*car, 0.5f);
    btRigidBody* chassis = car->chassis;
    car.reset();
    // The world steps on without the vehicle: the chassis falls onto its box.
    for (int frame = 0; frame < 120; ++frame)
        world.Update(1.0f / 60);
    EXPECT_NEAR(chassis->getCenterOfMassPosition().z(), 0.5f, 0.05f);
}

} // namespace
} // namespace Mox
