#include "physics/RaycastVehicle.h"
#include "physics/VehicleRaycaster.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btIDebugDraw.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Mox {
namespace {

// Flat ground at a height, facing up unless told otherwise: every ray that crosses the
// height hits it there. `hits` false makes every ray miss.
class FakeGround : public btVehicleRaycaster
{
public:
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override
    {
        ++calls;
        if (!hits || from.z() == to.z())
            return nullptr;
        const btScalar fraction = (from.z() - height) / (from.z() - to.z());
        if (fraction < 0 || fraction > 1)
            return nullptr;
        result.m_hitPointInWorld = from + (to - from) * fraction;
        result.m_hitNormalInWorld = normal;
        result.m_distFraction = fraction;
        return &calls;
    }

    btScalar height = 0;
    btVector3 normal{0, 0, 1};
    bool hits = true;
    int calls = 0;
};

const btScalar kStep = 0.1f;
const btScalar kRestLength = 1.0f;
const btScalar kRadius = 0.5f;

// A chassis of mass 2 at the origin, axes right x, up z, forward y, over the fake ground,
// with one wheel whose ray starts `mountHeight` above the centre of mass. With the ground
// at 0 the contact point is the centre of mass itself, so every impulse is purely linear
// and the velocity change is impulse / mass.
class RaycastVehicleTest : public testing::Test
{
protected:
    void MakeVehicle(btScalar mountHeight = 1.25f)
    {
        chassis = std::make_unique<btRigidBody>(kMass, nullptr, nullptr, btVector3(1, 1, 1));
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), &ground);
        vehicle->setCoordinateSystem(0, 2, 1);
        vehicle->addWheel(btVector3(0, 0, mountHeight), btVector3(0, 0, -1), btVector3(1, 0, 0),
                          kRestLength, kRadius, tuning, true);
    }

    btWheelInfo& Wheel() { return vehicle->getWheelInfo(0); }

    static constexpr btScalar kMass = 2.0f;
    btRaycastVehicle::btVehicleTuning tuning;
    FakeGround ground;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

TEST_F(RaycastVehicleTest, ANewWheelStartsAsAfterAMiss)
{
    tuning.m_suspensionStiffness = 11;
    tuning.m_suspensionCompression = 12;
    tuning.m_suspensionDamping = 13;
    tuning.m_frictionSlip = 14;
    tuning.m_maxSuspensionTravelCm = 15;
    MakeVehicle();
    const btWheelInfo& wheel = Wheel();
    EXPECT_EQ(wheel.m_suspensionStiffness, 11);
    EXPECT_EQ(wheel.m_dampingCompression, 12);
    EXPECT_EQ(wheel.m_dampingRelaxation, 13);
    EXPECT_EQ(wheel.m_frictionSlip, 14);
    EXPECT_EQ(wheel.m_maxSuspensionTravelCm, 15);
    EXPECT_FLOAT_EQ(wheel.m_rollInfluence, 0.1f);
    EXPECT_EQ(wheel.m_suspensionLength, kRestLength);
    EXPECT_FALSE(wheel.m_isInContact);
    EXPECT_EQ(wheel.m_groundObject, nullptr);
    EXPECT_EQ(wheel.m_contactNormalWS, btVector3(0, 0, 1));
    EXPECT_EQ(wheel.m_skidInfo, 1);
    EXPECT_TRUE(wheel.m_isFrontWheel);
    // Hung at the rest length below its connection point, axes right, forward, up.
    EXPECT_EQ(wheel.m_worldTransform.getOrigin(), btVector3(0, 0, 0.25f));
    EXPECT_EQ(wheel.m_worldTransform.getBasis().getColumn(0), btVector3(1, 0, 0));
    EXPECT_EQ(wheel.m_worldTransform.getBasis().getColumn(1), btVector3(0, 1, 0));
    EXPECT_EQ(wheel.m_worldTransform.getBasis().getColumn(2), btVector3(0, 0, 1));
    EXPECT_EQ(vehicle->m_rollLimit, 16.0f);
    EXPECT_EQ(vehicle->m_currentVehicleSpeedKmHour, 0);
    EXPECT_FALSE(vehicle->m_hasGroundContact);
}

// Suspension force = (stiffness x compression x clipped inverse - damping x relative
// velocity) x chassis mass, never below 0; the chassis is pushed by at most 6000 of it.
TEST_F(RaycastVehicleTest, SuspensionPushesTheChassisUp)
{
    struct Case
    {
        const char* what;
        btScalar mountHeight; // rest 1 + radius 0.5 = 1.5 touches the ground unloaded
        btScalar verticalSpeed;
        btScalar stiffness;
        btScalar groundHeight;
        btScalar force;          // stored
        btScalar velocityChange; // of the chassis along z, after one step
    };
    // Stiffness 20, compression damping 2, relaxation damping 3, mass 2.
    const Case cases[] = {
        {"compressed 0.25, at rest", 1.25f, 0, 20, 0, (20 * 0.25f) * 2, 0.5f},
        {"compressing: compression damping", 1.25f, -1, 20, 0, (20 * 0.25f + 2) * 2, 0.7f},
        {"extending: relaxation damping", 1.25f, 1, 20, 0, (20 * 0.25f - 3) * 2, 0.2f},
        {"pulled apart: no negative force", 1.25f, 2, 20, 0, 0, 0},
        {"at rest length", 1.5f, 0, 20, 0, 0, 0},
        // Travel 30 cm: the suspension is no shorter than 0.7 however deep the hit.
        {"shorter than the travel", 1.25f, 0, 20, 0.5f, (20 * 0.3f) * 2, 0.6f},
        {"clamped at 6000", 1.25f, 0, 20000, 0, (20000 * 0.25f) * 2, 6000 * kStep / kMass},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tuning.m_suspensionStiffness = c.stiffness;
        tuning.m_suspensionCompression = 2;
        tuning.m_suspensionDamping = 3;
        tuning.m_maxSuspensionTravelCm = 30;
        MakeVehicle(c.mountHeight);
        ground.height = c.groundHeight;
        chassis->setLinearVelocity(btVector3(0, 0, c.verticalSpeed));
        vehicle->updateVehicle(kStep);
        EXPECT_TRUE(Wheel().m_isInContact);
        EXPECT_NEAR(Wheel().m_suspensionForce, c.force, 1e-3f);
        EXPECT_NEAR(chassis->getLinearVelocity().z() - c.verticalSpeed, c.velocityChange, 1e-5f);
    }
}

TEST_F(RaycastVehicleTest, SteepContactNormalIsClipped)
{
    // A normal nearly perpendicular to the suspension: 1 / (n . d) is clipped to 10 and
    // the relative velocity taken as 0.
    tuning.m_suspensionStiffness = 20;
    MakeVehicle();
    ground.normal = btVector3(1, 0, 0.05f).normalized();
    chassis->setLinearVelocity(btVector3(0, 0, -3));
    ASSERT_GE(vehicle->rayCast(Wheel()), 0);
    EXPECT_EQ(Wheel().m_clippedInvContactDotSuspension, 10);
    EXPECT_EQ(Wheel().m_suspensionRelativeVelocity, 0);

    ground.normal = btVector3(0, 0.6f, 0.8f);
    ASSERT_GE(vehicle->rayCast(Wheel()), 0);
    EXPECT_FLOAT_EQ(Wheel().m_clippedInvContactDotSuspension, 1 / 0.8f);
    // (n . v) / -(n . d) = -2.4 / 0.8
    EXPECT_FLOAT_EQ(Wheel().m_suspensionRelativeVelocity, -3);
}

TEST_F(RaycastVehicleTest, MissKeepsRestLengthAndNoForce)
{
    MakeVehicle();
    ground.hits = false;
    Wheel().m_suspensionLength = 0.3f;
    EXPECT_EQ(vehicle->rayCast(Wheel()), -1);
    EXPECT_EQ(Wheel().m_suspensionLength, kRestLength);
    EXPECT_EQ(Wheel().m_groundObject, nullptr);
    EXPECT_EQ(Wheel().m_contactPointWS, btVector3(0, 0, 1.25f - 1.5f));
    vehicle->updateVehicle(kStep);
    EXPECT_EQ(Wheel().m_suspensionForce, 0);
    EXPECT_EQ(chassis->getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_FALSE(vehicle->m_hasGroundContact);
}

// With the contact at the centre of mass, the wheel's forward direction is y and its
// axle x; a side velocity of 10 asks for a side impulse of 0.2 x 10 x mass = 4 (Bullet's
// bilateral contact damping), and an engine force of 60 a forward impulse of 6. The tyre
// holds at most suspension force 10 x step x slip 2 = 2, measured with the forward part
// halved: |(3, 4)| = 5, so both impulses are scaled by the skid 2 / 5.
TEST_F(RaycastVehicleTest, SlidingTyreScalesBothImpulses)
{
    tuning.m_suspensionStiffness = 20; // 20 x 0.25 x mass 2 = 10
    tuning.m_frictionSlip = 2;
    MakeVehicle();
    vehicle->applyEngineForce(60, 0);
    chassis->setLinearVelocity(btVector3(10, 0, 0));
    vehicle->updateVehicle(kStep);
    EXPECT_NEAR(Wheel().m_skidInfo, 0.4f, 1e-6f);
    EXPECT_NEAR(vehicle->m_forwardImpulse[0], 6 * 0.4f, 1e-5f);
    EXPECT_NEAR(vehicle->m_sideImpulse[0], -4 * 0.4f, 1e-5f);
    EXPECT_NEAR(chassis->getLinearVelocity().x(), 10 - 1.6f / kMass, 1e-5f);
    EXPECT_NEAR(chassis->getLinearVelocity().y(), 2.4f / kMass, 1e-5f);

    // At slip 10 the tyre holds 10 x 0.1 x 10 = 10, more than 5: no sliding.
    tuning.m_frictionSlip = 10;
    MakeVehicle();
    vehicle->applyEngineForce(60, 0);
    chassis->setLinearVelocity(btVector3(10, 0, 0));
    vehicle->updateVehicle(kStep);
    EXPECT_EQ(Wheel().m_skidInfo, 1);
    EXPECT_NEAR(vehicle->m_forwardImpulse[0], 6, 1e-5f);
    EXPECT_NEAR(vehicle->m_sideImpulse[0], -4, 1e-5f);
    // Without a side impulse a sliding wheel's skid drops, but its forward impulse is
    // applied whole.
    tuning.m_frictionSlip = 2;
    MakeVehicle();
    vehicle->applyEngineForce(60, 0);
    vehicle->updateVehicle(kStep);
    EXPECT_NEAR(Wheel().m_skidInfo, 2.0f / 3, 1e-6f);
    EXPECT_NEAR(vehicle->m_forwardImpulse[0], 6, 1e-5f);
}

TEST_F(RaycastVehicleTest, FrictionLimitUsesTheUnclampedSuspensionForce)
{
    // Stored 50000, pushed with 6000: at slip 1 the tyre holds 50000 x 0.1 = 5000, while
    // 6000 would hold only 600, less than the halved forward impulse 20000 x 0.1 / 2.
    tuning.m_suspensionStiffness = 100000;
    tuning.m_frictionSlip = 1;
    MakeVehicle();
    vehicle->m_rollLimit = 1e9f; // the push leaves the chassis fast
    vehicle->applyEngineForce(20000, 0);
    vehicle->updateVehicle(kStep);
    EXPECT_NEAR(Wheel().m_suspensionForce, 50000, 1);
    EXPECT_EQ(Wheel().m_skidInfo, 1);
    EXPECT_NEAR(vehicle->m_forwardImpulse[0], 2000, 1e-2f);
}

// The forward impulse of a wheel in contact, taken with updateFriction alone so the
// chassis keeps exactly the speed given: rolling x the roll-limit factor.
TEST_F(RaycastVehicleTest, ForwardImpulseFromEngineBrakeAndRollLimit)
{
    struct Case
    {
        const char* what;
        btScalar speed; // forward, along y; roll limit 16
        btScalar engineForce;
        btScalar brake;
        btScalar forwardImpulse;
    };
    const Case cases[] = {
        {"engine below the limit", 10, 50, 0, 5},
        {"engine at the limit: factor 1", 16, 50, 0, 5},
        {"engine at 1.1 x the limit: factor 1/2", 17.6f, 50, 0, 2.5f},
        {"engine at 2 x the limit: factor 1/11", 32, 50, 0, 5.0f / 11},
        {"engine force overrides the brake", 10, 50, 1000, 5},
        {"negative engine force", 10, -50, 0, -5},
        {"brake stops the wheel, within its limit", 10, 0, 1000, -10 * kMass},
        {"brake limit", 10, 0, 3, -3},
        {"brake fades above the limit too", 32, 0, 11, -1},
        {"no engine, no brake: no rolling resistance", 10, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeVehicle();
        vehicle->applyEngineForce(c.engineForce, 0);
        vehicle->setBrake(c.brake, 0);
        chassis->setLinearVelocity(btVector3(0, c.speed, 0));
        ASSERT_GE(vehicle->rayCast(Wheel()), 0);
        Wheel().m_suspensionForce = 1e6f; // no sliding
        vehicle->updateFriction(kStep);
        EXPECT_NEAR(vehicle->m_forwardImpulse[0], c.forwardImpulse, 1e-4f);
        EXPECT_NEAR(chassis->getLinearVelocity().y(), c.speed + c.forwardImpulse / kMass, 1e-4f);
    }
}

TEST_F(RaycastVehicleTest, RollLimitCanBeRaised)
{
    MakeVehicle();
    vehicle->m_rollLimit = 40;
    vehicle->applyEngineForce(50, 0);
    chassis->setLinearVelocity(btVector3(0, 32, 0));
    ASSERT_GE(vehicle->rayCast(Wheel()), 0);
    Wheel().m_suspensionForce = 1e6f;
    vehicle->updateFriction(kStep);
    EXPECT_NEAR(vehicle->m_forwardImpulse[0], 5, 1e-5f);
}

TEST_F(RaycastVehicleTest, SideImpulseLeverIsLoweredByRollInfluence)
{
    // Contact 1 below the centre of mass: the side impulse's lever keeps only the roll
    // influence of its height, so with influence 0 the chassis does not roll at all.
    for (const btScalar influence : {0.0f, 0.5f})
    {
        SCOPED_TRACE(influence);
        MakeVehicle(0.25f);
        ground.height = -1;
        Wheel().m_rollInfluence = influence;
        chassis->setLinearVelocity(btVector3(3, 0, 0));
        ASSERT_GE(vehicle->rayCast(Wheel()), 0);
        Wheel().m_suspensionForce = 1e6f;
        vehicle->updateFriction(kStep);
        ASSERT_NE(vehicle->m_sideImpulse[0], 0);
        // Torque = lever x impulse = (0, 0, -influence) x (j, 0, 0) = (0, -influence j, 0)
        // with unit inertia.
        EXPECT_NEAR(chassis->getAngularVelocity().y(), -influence * vehicle->m_sideImpulse[0],
                    1e-5f);
        EXPECT_EQ(chassis->getAngularVelocity().x(), 0);
    }
}

TEST_F(RaycastVehicleTest, SpeedIsSignedByTheForwardAxis)
{
    struct Case
    {
        btVector3 velocity;
        btScalar kmPerHour;
    };
    const Case cases[] = {
        {{0, 5, 0}, 18},
        {{0, -5, 0}, -18},
        {{3, -4, 0}, -18},
        {{4, 0, 3}, 18}, // across the forward axis counts as forward
    };
    for (const Case& c : cases)
    {
        MakeVehicle();
        ground.hits = false;
        chassis->setLinearVelocity(c.velocity);
        vehicle->updateVehicle(kStep);
        EXPECT_FLOAT_EQ(vehicle->m_currentVehicleSpeedKmHour, c.kmPerHour);
    }
}

TEST_F(RaycastVehicleTest, WheelSpinsWithTheGroundAndDecaysInTheAir)
{
    MakeVehicle();
    chassis->setLinearVelocity(btVector3(0, 2, 0));
    vehicle->updateVehicle(kStep);
    // 2 units per second over radius 0.5 for 0.1 s.
    btScalar expectedDelta = 2 * kStep / kRadius;
    btScalar expectedRotation = expectedDelta;
    EXPECT_NEAR(Wheel().m_rotation, expectedRotation, 1e-6f);
    EXPECT_NEAR(Wheel().m_deltaRotation, expectedDelta * 0.99f, 1e-6f);

    ground.hits = false;
    for (int step = 0; step < 5; ++step)
    {
        expectedDelta *= 0.99f;
        expectedRotation += expectedDelta;
        vehicle->updateVehicle(kStep);
        EXPECT_NEAR(Wheel().m_rotation, expectedRotation, 1e-5f);
        EXPECT_NEAR(Wheel().m_deltaRotation, expectedDelta * 0.99f, 1e-6f);
    }
    // The spin turns the wheel about its axle.
    vehicle->updateWheelTransform(0, false);
    const btVector3 forward = Wheel().m_worldTransform.getBasis().getColumn(1);
    EXPECT_NEAR(forward.y(), btCos(expectedRotation), 1e-5f);
}

TEST_F(RaycastVehicleTest, SteeringTurnsTheWheelAboutUp)
{
    MakeVehicle();
    vehicle->setSteeringValue(SIMD_HALF_PI, 0);
    vehicle->updateWheelTransform(0, false);
    const btMatrix3x3& basis = Wheel().m_worldTransform.getBasis();
    // A quarter turn to the left: the right axis points forward.
    EXPECT_NEAR(basis.getColumn(0).distance(btVector3(0, 1, 0)), 0, 1e-6f);
    EXPECT_NEAR(basis.getColumn(1).distance(btVector3(-1, 0, 0)), 0, 1e-6f);
}

TEST_F(RaycastVehicleTest, GroundFlagFollowsTheLastUpdate)
{
    MakeVehicle();
    vehicle->addWheel(btVector3(0, 1, 9), btVector3(0, 0, -1), btVector3(1, 0, 0), kRestLength,
                      kRadius, tuning, false);
    vehicle->updateVehicle(kStep); // the second wheel's ray ends 7.5 above the ground
    EXPECT_TRUE(vehicle->m_hasGroundContact);
    EXPECT_TRUE(vehicle->getWheelInfo(0).m_isInContact);
    EXPECT_FALSE(vehicle->getWheelInfo(1).m_isInContact);
    ground.hits = false;
    vehicle->updateVehicle(kStep);
    EXPECT_FALSE(vehicle->m_hasGroundContact);
}

TEST_F(RaycastVehicleTest, VehicleWithoutWheels)
{
    chassis = std::make_unique<btRigidBody>(kMass, nullptr, nullptr, btVector3(1, 1, 1));
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), &ground);
    vehicle->m_hasGroundContact = true;
    vehicle->updateVehicle(kStep);
    EXPECT_FALSE(vehicle->m_hasGroundContact);
    EXPECT_EQ(vehicle->m_forwardImpulse.size(), 0);
    EXPECT_EQ(ground.calls, 0);
}

TEST_F(RaycastVehicleTest, ScratchKeepsItsStorage)
{
    MakeVehicle();
    vehicle->updateVehicle(kStep);
    const btScalar* storage = &vehicle->m_forwardImpulse[0];
    for (int step = 0; step < 3; ++step)
        vehicle->updateVehicle(kStep);
    EXPECT_EQ(&vehicle->m_forwardImpulse[0], storage);
}

TEST_F(RaycastVehicleTest, RollingFrictionIsClamped)
{
    MakeVehicle();
    btRigidBody fixedGround(0, nullptr, nullptr);
    chassis->setLinearVelocity(btVector3(0, 4, 0));
    struct Case
    {
        btScalar maxImpulse;
        btScalar impulse;
    };
    // Stopping the chassis at its centre of mass takes 4 x mass 2 = 8.
    const Case cases[] = {{100, -8}, {8, -8}, {3, -3}, {0, 0}};
    for (const Case& c : cases)
    {
        btWheelContactPoint contact(chassis.get(), &fixedGround, btVector3(0, 0, 0),
                                    btVector3(0, 1, 0), c.maxImpulse);
        EXPECT_FLOAT_EQ(contact.m_jacDiagABInv, kMass);
        EXPECT_FLOAT_EQ(calcRollingFriction(contact), c.impulse);
    }
}

// Keeps the lines it is asked to draw.
class LineRecorder : public btIDebugDraw
{
public:
    struct Line
    {
        btVector3 from;
        btVector3 to;
        btVector3 colour;
    };
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override
    {
        lines.push_back({from, to, colour});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int,
                          const btVector3&) override
    {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return 0; }

    std::vector<Line> lines;
};

TEST_F(RaycastVehicleTest, DebugDrawShowsAxlesAndContacts)
{
    MakeVehicle();
    vehicle->addWheel(btVector3(0, 1, 9), btVector3(0, 0, -1), btVector3(1, 0, 0), kRestLength,
                      kRadius, tuning, false);
    vehicle->updateVehicle(kStep);
    LineRecorder recorder;
    vehicle->debugDraw(&recorder);
    ASSERT_EQ(recorder.lines.size(), 4u);
    // The wheel on the ground in blue, the one in the air in magenta.
    EXPECT_EQ(recorder.lines[0].colour, btVector3(0, 0, 255));
    EXPECT_EQ(recorder.lines[2].colour, btVector3(255, 0, 255));
    // Its right axis, one long, then a line to where its ray ended.
    const btVector3& origin = Wheel().m_worldTransform.getOrigin();
    EXPECT_EQ(recorder.lines[0].from, origin);
    EXPECT_NEAR(recorder.lines[0].to.distance(origin + btVector3(1, 0, 0)), 0, 1e-6f);
    EXPECT_EQ(recorder.lines[1].to, Wheel().m_contactPointWS);
}

} // namespace
} // namespace Mox
