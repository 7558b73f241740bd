/*
 * Tests that build cars from vehicle settings files in a loaded scene. Load writes the car level's
 * physics description, plus any extra settings blocks, into the fixture's folder, points the
 * render manager there and loads "track". LoadCar then asks the manager for a PhysicsCar built
 * from a named settings file, capturing what it prints. Drive steps the world and then each
 * registered car at 60 frames per second, so a test sets controls, drives, and reads node
 * transforms or the chassis body. The cases are a well-formed car, settings that must be refused,
 * settings made of part names alone, names with leading slashes, and cars freed with the scene.
 */
#include "physics/PhysicsCar.h"
#include "physics/PhysicsWorld.h"
#include "physics/RaycastVehicle.h"
#include "scene/Group.h"
#include "scenefile/Y3DFile.h"
#include "support/CarLevel.h"
#include "support/MediaFolderFixture.h"
#include "support/PhysicsLevel.h"
#include "support/RecordKeepingRenderManager.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Mox {
namespace {

// The car level written into a media folder of its own, loaded by a render manager.
class Y3DFileVehiclesTest : public TestSupport::MediaFolder
{
protected:
    // The extra text is appended to kCarLevel, so tests add settings blocks in the same
    // description language.
    void Load(const std::string& extra = "")
    {
        std::string error;
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(
            std::string(TestSupport::kCarLevel) + extra, Dir(), error))
            << error;
        // The media path is set before LoadScene, so both the scene and later settings names
        // resolve inside this folder.
        manager.SetMediaPath(CString(Dir().c_str()), false);
        ASSERT_TRUE(manager.LoadScene(CString("track")));
    }

    // printed is optional; when given, it receives everything the load printed, which is empty on
    // success.
    PhysicsCar* LoadCar(const char* name, std::string* printed = nullptr)
    {
        PhysicsCar* car = nullptr;
        const std::string text =
            Printed([&] { car = manager.LoadPhysicsCarFromSettings(CString(name)); });
        if (printed)
            *printed = text;
        return car;
    }

    // Frames as the render manager runs them: the world's step, then the cars.
    void Drive(float seconds)
    {
        // The frame count is seconds * 60 rounded: 0.25 gives 15 frames, 0.5 gives 30, and 2 gives
        // 120.
        for (int frame = 0; frame < int(seconds * 60 + 0.5f); ++frame)
        {
            manager.GetPhysicsWorld()->Update(1.0f / 60);
            for (uint32_t index = 0; index < manager.physicsCars.length; ++index)
                manager.physicsCars.data[index]->Update();
        }
    }

    // The chassis is the world's rigid body named "car".
    btRigidBody& Chassis() { return *manager.GetPhysicsWorld()->GetRigidBody(CString("car")); }
    // This returns the group's local matrix; the tests read its elements 12, 13 and 14 as the
    // node's x, y and z position.
    const float* Node(const char* name) { return manager.GetGroup(CString(name))->GetLocal(); }

    TestSupport::RecordKeepingRenderManager manager;
};

TEST_F(Y3DFileVehiclesTest, WrittenCarDrivesBrakesAndSteersOnTheGround)
{
    Load();
    std::string printed;
    PhysicsCar* car = LoadCar("car.txt", &printed);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(manager.physicsCars.length, 1u);
    EXPECT_EQ(manager.physicsCars.data[0], car);
    EXPECT_EQ(manager.GetPhysicsCar(CString("car")), car);
    // These values are the ones kCarLevel writes into car.txt.
    EXPECT_EQ(car->gasPower, 800);
    EXPECT_EQ(car->reversePower, 400);
    EXPECT_EQ(car->brakePower, 50);
    EXPECT_FLOAT_EQ(car->turnPower, 0.4f);
    // The wheels in the file's order, front ones steering, all driven.
    ASSERT_EQ(car->wheels.length, 4u);
    const char* wheelNames[] = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_EQ(car->wheels.data[index], manager.GetGroup(CString(wheelNames[index])));
        EXPECT_EQ(car->steerFlags.data[index], index < 2 ? 1 : 0);
        EXPECT_TRUE(car->driveFlags.data[index]);
        const btWheelInfo& wheel = car->vehicle->getWheelInfo(index);
        EXPECT_EQ(wheel.m_isFrontWheel, index < 2);
        EXPECT_FLOAT_EQ(wheel.m_wheelRadius, 0.4f);
        EXPECT_FLOAT_EQ(wheel.m_suspensionRestLength, 0.6f);
        EXPECT_FLOAT_EQ(wheel.m_suspensionStiffness, 20);
        EXPECT_FLOAT_EQ(wheel.m_dampingRelaxation, 2.3f);
        EXPECT_FLOAT_EQ(wheel.m_dampingCompression, 4.4f);
        EXPECT_FLOAT_EQ(wheel.m_frictionSlip, 10);
        EXPECT_FLOAT_EQ(wheel.m_rollInfluence, 0.1f);
        // Each wheel is attached 0.3 below the chassis origin in chassis space.
        EXPECT_NEAR(wheel.m_chassisConnectionPointCS.z(), -0.3f, 1e-5f);
    }

    Drive(2);
    EXPECT_TRUE(car->HasGroundContact());
    // After two seconds of settling, the chassis rests on its suspension and the wheels touch the
    // ground.
    EXPECT_NEAR(Node("car")[14], 1.18f, 0.03f) << "resting on its springs";
    EXPECT_NEAR(Node("wheelFL")[14], 0.4f, 0.03f) << "the wheel node stands on the ground";

    car->Forward(1);
    Drive(2);
    EXPECT_GT(car->GetSpeed(), 25); // about 8 units per second
    EXPECT_GT(Node("car")[13], 6);

    car->Steer(1);
    Drive(1);
    // Steering with 1 while moving forward carries the chassis towards negative x.
    EXPECT_LT(Node("car")[12], -0.5f) << "turned left, towards -x";

    car->Straight();
    car->Stop();
    car->Brake(1);
    Drive(4);
    const btVector3& velocity = Chassis().getLinearVelocity();
    // Only the horizontal speed is checked; the vertical component is dropped before taking the
    // length.
    EXPECT_LT(btVector3(velocity.x(), velocity.y(), 0).length(), 0.2f);
    EXPECT_TRUE(car->HasGroundContact());
}

// Each settings file misses or breaks one part. Every load must return null, print exactly one
// error line and register no car.
TEST_F(Y3DFileVehiclesTest, SettingsThatMakeNoCar)
{
    Load(R"(settings missing-chassis.txt
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
settings empty-chassis.txt
  set chassis car
  text "chassis=   \n"
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
settings no-body.txt
  set chassis wheelFL
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
settings no-node.txt
  set chassis car
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire nowhere
settings crlf.txt
  text "chassis=car\r\nfrontLeftTire=wheelFL\r\nfrontRightTire=wheelFR\r\n"
  text "rearLeftTire=wheelRL\r\nrearRightTire=wheelRR\r\n"
)");
    struct Case
    {
        const char* name;
        const char* printed;
    };
    const Case cases[] = {
        {"missing-chassis.txt",
         "ERROR | loading PhysicsCar from settings \"missing-chassis.txt\"\n"},
        {"empty-chassis.txt", "ERROR | loading PhysicsCar from settings \"empty-chassis.txt\"\n"},
        {"no-body.txt", "ERROR | loading PhysicsCar from settings \"no-body.txt\"\n"},
        {"no-node.txt", "ERROR | loading PhysicsCar from settings \"no-node.txt\"\n"},
        // Every name keeps its carriage return and so names nothing.
        {"crlf.txt", "ERROR | loading PhysicsCar from settings \"crlf.txt\"\n"},
        {"none.txt", "ERROR | vehicle settings \"none.txt\": cannot be read\n"},
        {"car", "ERROR | vehicle settings \"car\": cannot be read\n"}, // no extension added
        {"../car.txt",
         "ERROR | vehicle settings \"../car.txt\": not a name inside the media folder\n"},
        // A link may lead anywhere: refused whatever it leads to.
        {"linked.txt",
         "ERROR | vehicle settings \"linked.txt\": not a name inside the media folder\n"},
    };
    // The link points at a file inside the folder, yet the name is refused as not being inside the
    // media folder.
    std::filesystem::create_symlink(Dir() + "/no-node.txt", Dir() + "/linked.txt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string printed;
        EXPECT_EQ(LoadCar(c.name, &printed), nullptr);
        EXPECT_EQ(printed, c.printed);
        // The list stays empty after every case, so no failed load leaves a car behind.
        EXPECT_EQ(manager.physicsCars.length, 0u);
    }
    // A car given up on takes its vehicle out of the world: the world steps on alone.
    Drive(0.5f);
    // With no vehicle holding it up, the chassis drops below the height it rests at on its
    // springs.
    EXPECT_LT(Node("car")[14], 1.0f) << "the chassis fell onto its box";
}

// A settings file that gives only part names still makes a car, with every number it does not give
// left at 0.
TEST_F(Y3DFileVehiclesTest, NamesAloneMakeACarOfZeros)
{
    Load(R"(settings names.txt
  set chassis car
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
)");
    PhysicsCar* car = LoadCar("names.txt");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gasPower, 0);
    EXPECT_EQ(car->brakePower, 0);
    EXPECT_EQ(car->turnPower, 0);
    for (int index = 0; index < 4; ++index)
    {
        const btWheelInfo& wheel = car->vehicle->getWheelInfo(index);
        EXPECT_EQ(wheel.m_wheelRadius, 0);
        EXPECT_EQ(wheel.m_suspensionRestLength, 0);
        EXPECT_EQ(wheel.m_suspensionStiffness, 0);
        EXPECT_EQ(wheel.m_dampingRelaxation, 0);
        EXPECT_EQ(wheel.m_dampingCompression, 0);
        EXPECT_EQ(wheel.m_frictionSlip, 0);
        EXPECT_EQ(wheel.m_rollInfluence, 0);
    }
    Drive(0.5f); // rays of length 0 find nothing; nothing breaks
    EXPECT_FALSE(car->HasGroundContact());
}

// The name is appended to the media folder's path as it is: slashes before it add nothing.
TEST_F(Y3DFileVehiclesTest, ANameStartingWithASlashIsInTheMediaFolder)
{
    Load();
    // One or two leading slashes both resolve to car.txt in the media folder and print nothing.
    for (const char* name : {"/car.txt", "//car.txt"})
    {
        SCOPED_TRACE(name);
        std::string printed;
        EXPECT_NE(LoadCar(name, &printed), nullptr);
        EXPECT_EQ(printed, "");
    }
}

// Each load builds and registers another car, and the name lookup returns the first one
// registered. ReleaseScene empties both the list and the lookup, and a scene loaded afterwards
// takes a new car.
TEST_F(Y3DFileVehiclesTest, EachCallMakesAnotherCarAndTheReleaseFreesThem)
{
    Load();
    PhysicsCar* first = LoadCar("car.txt");
    PhysicsCar* second = LoadCar("car.txt");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.physicsCars.length, 2u);
    EXPECT_EQ(manager.GetPhysicsCar(CString("car")), first);
    Drive(0.25f);

    manager.ReleaseScene();
    EXPECT_EQ(manager.physicsCars.length, 0u);
    EXPECT_EQ(manager.GetPhysicsCar(CString("car")), nullptr);
    // A new scene and a new car on a fresh world.
    ASSERT_TRUE(manager.LoadScene(CString("track")));
    EXPECT_NE(LoadCar("car.txt"), nullptr);
    Drive(0.25f);
}

} // namespace
} // namespace Mox
