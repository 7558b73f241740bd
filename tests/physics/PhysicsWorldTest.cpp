/*
 * Tests the physics world. It covers the lifecycle and the fixed-step clock that turns update
 * times into counted ticks and simulated sub-steps. It also covers the order in which collision
 * triggers run around a step, and what triggers learn from contact manifolds. Further tests cover
 * creating bodies by mass, looking up and placing bodies by name, point and hinge constraints,
 * freeing every owned shape, array and constraint on release, and the cap on bodies. AddBox makes
 * bodies without nodes, so their motion states keep each transform themselves. CountSubStep counts
 * sub-steps through Bullet's pre-tick callback.
 */
#include "physics/PhysicsWorld.h"

#include "foundation/SMatrix.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "scene/Group.h"
#include "support/RecordingTrigger.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>
#include <limits>

#include <memory>
#include <string>
#include <vector>

namespace Mox {
namespace {

using Log = std::vector<std::string>;
using TestSupport::RecordingTrigger;

// A column-major matrix that only translates.
std::vector<float> Translation(float x, float y, float z)
{
    // Column-major, so the translation sits in entries 12 to 14.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// A box body of full size 1 at (x, y, z) without a node.
PhysicsMotionState* AddBox(PhysicsWorld& world, const char* name, float mass, float x, float y,
                           float z, bool noContactResponse = false)
{
    // The shape object lives only for this call. The world keeps its Bullet shape, as the shape
    // counts in the release and cap tests show.
    PhysicsBoxShape shape(1, 1, 1);
    const std::vector<float> matrix = Translation(x, y, z);
    return world.CreateRigidBody(noContactResponse, false, mass, 0.5f, 0.0f, 0.0f, 0.0f, nullptr,
                                 &shape, matrix.data(), CString(name));
}

// Counts the simulated sub-steps through Bullet's own pre-tick slot, which leaves the
// world's tick callback in place.
int gSubSteps = 0;
// Runs before each simulated sub-step, so gSubSteps counts the steps Bullet actually took, not the
// ticks that were due.
void CountSubStep(btDynamicsWorld*, float)
{
    ++gSubSteps;
}

class PhysicsWorldTest : public testing::Test
{
protected:
    void SetUp() override { world.Initialize(); }
    PhysicsWorld world;
};

TEST(PhysicsWorldLifecycle, FreshReleasedAndUninitialisedStates)
{
    PhysicsWorld world;
    EXPECT_EQ(world.GetBtWorld(), nullptr);
    world.Update(1.0f); // nothing to step
    world.SetGravity(1, 2, 3);
    world.Release();

    world.Initialize();
    ASSERT_NE(world.GetBtWorld(), nullptr);
    const btVector3 gravity = world.GetBtWorld()->getGravity();
    // Initialize sets gravity along -z and a fixed step of 1/60 second, compared exactly as the
    // float value.
    EXPECT_EQ(gravity, btVector3(0.0f, 0.0f, -9.8062f));
    EXPECT_EQ(world.GetFixedTimeStep(), 0.016666668f);
    EXPECT_EQ(world.GetCurrentTickCount(), 0u);

    world.SetGravity(0, 0, -1);
    EXPECT_EQ(world.GetBtWorld()->getGravity(), btVector3(0, 0, -1));
    AddBox(world, "crate", 1, 0, 0, 0);
    world.Release();
    EXPECT_EQ(world.GetBtWorld(), nullptr);
    EXPECT_EQ(world.GetRigidBodyCount(), 0);
    world.Release(); // a second release finds nothing
}

TEST_F(PhysicsWorldTest, TickCountsAndSimulatedSubSteps)
{
    struct Case
    {
        float seconds;
        unsigned int ticks;
        int subSteps;
        float step;
    };
    // Read from a world that was never initialised, so the default step does not depend on the
    // fixture's world.
    const float kDefaultStep = PhysicsWorld().GetFixedTimeStep();
    // The division is done in single precision and truncated; at most ten are simulated.
    // An update never counts more than 2^20 steps due, whatever the step (Bullet's count
    // would pass an int), and a time that is no number or negative takes no step.
    const Case cases[] = {
        {0.5f, 29, 10, kDefaultStep},
        {0.51f, 30, 10, kDefaultStep},
        {0.001f, 0, 0, kDefaultStep},
        {0.05f, 3, 3, kDefaultStep},
        {1.0f / 60, 1048576, 10, 1e-30f},
        {1.0f / 60, 16666, 10, 1e-6f},
        {1e30f, 1048576, 10, kDefaultStep},
        {std::numeric_limits<float>::infinity(), 1048576, 10, kDefaultStep},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, kDefaultStep},
        {-1.0f, 0, 0, kDefaultStep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.seconds << " s in steps of " << c.step);
        // Each case uses a fresh world, so no time left over from an earlier case adds to its
        // count.
        PhysicsWorld fresh;
        fresh.Initialize();
        fresh.SetFixedTimeStep(c.step);
        // The user info is shared by both slots: it must stay the world.
        fresh.GetBtWorld()->setInternalTickCallback(CountSubStep, &fresh, true);
        gSubSteps = 0;
        // For example, 0.05 s at 1/60 gives 3 ticks, all simulated; 0.5 s gives 29, of which 10
        // are simulated. A step of 1e-30 would give far more than 2^20 ticks, so the count stops
        // at 1048576.
        fresh.Update(c.seconds);
        EXPECT_EQ(fresh.GetCurrentTickCount(), c.ticks);
        EXPECT_EQ(gSubSteps, c.subSteps);
    }
}

TEST_F(PhysicsWorldTest, TimeAccumulatesOverUpdates)
{
    world.Update(0.01f);
    EXPECT_EQ(world.GetCurrentTickCount(), 0u);
    // The two 0.01 s updates add up to 0.02 s: one 1/60 tick, with about 0.0033 s left over.
    world.Update(0.01f);
    EXPECT_EQ(world.GetCurrentTickCount(), 1u);
    world.SetFixedTimeStep(0.005f);
    // That remainder plus 0.0201 makes about 0.0234 s, which is four ticks of 0.005.
    world.Update(0.0201f);
    EXPECT_EQ(world.GetCurrentTickCount(), 4u);
    // An update without a time leaves the clock running: the next one steps as before.
    world.Update(std::numeric_limits<float>::quiet_NaN());
    // The count covers only the latest update, so it reads 0 here although earlier updates ticked.
    EXPECT_EQ(world.GetCurrentTickCount(), 0u);
    // About 0.0034 s carried over plus 0.0101 gives about 0.0135 s, two ticks of 0.005.
    world.Update(0.0101f);
    EXPECT_EQ(world.GetCurrentTickCount(), 2u);
}

TEST_F(PhysicsWorldTest, TriggersAreCalledInOrderAroundTheStep)
{
    Log log;
    RecordingTrigger first(log, "1");
    RecordingTrigger second(log, "2");
    RecordingTrigger silent(log, "off");
    // An inactive trigger stays in the list but is skipped in every phase.
    silent.SetActive(false);
    world.AddCollisionTrigger(&first);
    world.AddCollisionTrigger(&silent);
    world.AddCollisionTrigger(&second);
    world.AddCollisionTrigger(&first); // no duplicate check: called twice

    // Two boxes overlapping: one manifold per sub-step.
    AddBox(world, "a", 0, 0, 0, 0);
    AddBox(world, "b", 1, 0, 0, 0.5f);
    world.Update(0.001f);
    // All pre calls come first, in list order. Then each entry gets its action followed at once by
    // its post, so the duplicate runs in both of its places.
    EXPECT_EQ(log, (Log{"1 pre", "2 pre", "1 pre", "1 action", "1 post", "2 action", "2 post",
                        "1 action", "1 post"}))
        << "an update without a sub-step still runs every active trigger, without Process";

    log.clear();
    world.Update(1.0f / 60.0f);
    // With one sub-step, the single manifold's Process calls fall between the pre pass and the
    // action pass, once per active entry.
    EXPECT_EQ(log, (Log{"1 pre", "2 pre", "1 pre", "1 process", "2 process", "1 process",
                        "1 action", "1 post", "2 action", "2 post", "1 action", "1 post"}));
    EXPECT_EQ(silent.processCount, 0);
}

TEST_F(PhysicsWorldTest, TriggerAddedDuringActionIsVisitedInTheSamePass)
{
    Log log;
    RecordingTrigger first(log, "1");
    RecordingTrigger added(log, "added");
    // An entry added while actions run gets its action and post in that same pass, but not the pre
    // call that already happened.
    first.onAction = [&] { world.AddCollisionTrigger(&added); };
    world.AddCollisionTrigger(&first);
    world.Update(0.001f);
    EXPECT_EQ(log, (Log{"1 pre", "1 action", "1 post", "added action", "added post"}));
}

TEST_F(PhysicsWorldTest, AbandonedUpdateStopsAfterTheRunningTrigger)
{
    Log log;
    RecordingTrigger first(log, "1");
    RecordingTrigger second(log, "2");
    first.onAction = [&] {
        EXPECT_TRUE(world.IsUpdating());
        // Abandon ends the pass after the running trigger's post. The second trigger gets no
        // action or post, and IsUpdating is false once Update returns.
        world.Abandon();
    };
    world.AddCollisionTrigger(&first);
    world.AddCollisionTrigger(&second);
    world.Update(0.001f);
    EXPECT_EQ(log, (Log{"1 pre", "2 pre", "1 action", "1 post"}));
    EXPECT_FALSE(world.IsUpdating());
}

TEST_F(PhysicsWorldTest, ManifoldsReachTriggersWithMotionStatesAndImpulse)
{
    Log log;
    RecordingTrigger trigger(log, "t");
    world.AddCollisionTrigger(&trigger);
    PhysicsMotionState* ground = AddBox(world, "ground", 0, 0, 0, 0);
    // The ground box's top is at 0.5 and the crate's bottom starts at 0.55, so the crate falls a
    // little and then rests on it.
    PhysicsMotionState* crate = AddBox(world, "crate", 1, 0, 0, 1.05f);
    for (int frame = 0; frame < 30; ++frame)
        world.Update(1.0f / 60.0f);
    ASSERT_GT(trigger.processCount, 0);
    // Either body may come first in the manifold, so both orders are accepted.
    const bool pair = (trigger.lastA == ground && trigger.lastB == crate) ||
                      (trigger.lastA == crate && trigger.lastB == ground);
    EXPECT_TRUE(pair);
    float largest = 0;
    for (float impulse : trigger.impulses)
        largest = std::max(largest, impulse);
    EXPECT_GT(largest, 0.0f) << "a resting crate pushes on the ground";
}

TEST_F(PhysicsWorldTest, NoContactResponseBodyIsASensor)
{
    Log log;
    RecordingTrigger trigger(log, "t");
    world.AddCollisionTrigger(&trigger);
    AddBox(world, "sensor", 0, 0, 0, 0, true);
    PhysicsMotionState* crate = AddBox(world, "crate", 1, 0, 0, 1.5f);
    // Flag 4 is Bullet's no-contact-response collision flag, set by CreateRigidBody's first
    // argument.
    EXPECT_TRUE(world.GetRigidBody(CString("sensor"))->getCollisionFlags() & 4);
    for (int frame = 0; frame < 60; ++frame)
        world.Update(1.0f / 60.0f);
    float matrix[16];
    // The crate has no node, so its matrix is read from the motion state.
    crate->getWorldTransform(matrix);
    EXPECT_LT(matrix[14], -1.0f) << "the crate fell through the sensor";
    ASSERT_GT(trigger.processCount, 0);
    for (float impulse : trigger.impulses)
        EXPECT_EQ(impulse, 0.0f);
}

TEST_F(PhysicsWorldTest, MassGivesInertiaOrAStaticBody)
{
    AddBox(world, "static", 0, 0, 0, 0);
    AddBox(world, "heavy", 2, 5, 0, 0);
    btRigidBody* still = world.GetRigidBody(CString("static"));
    btRigidBody* heavy = world.GetRigidBody(CString("heavy"));
    EXPECT_TRUE(still->isStaticObject());
    // Mass 0 gives a static body with zero inertia; mass 2 gets the box's own inertia and an
    // inverse mass of 0.5.
    EXPECT_EQ(still->getLocalInertia(), btVector3(0, 0, 0));
    btVector3 expected;
    // Bullet computes the expected inertia for the same half extents of 0.5, so the comparison can
    // be exact.
    btBoxShape(btVector3(0.5f, 0.5f, 0.5f)).calculateLocalInertia(2, expected);
    EXPECT_EQ(heavy->getLocalInertia(), expected);
    EXPECT_EQ(heavy->getInvMass(), 0.5f);
}

TEST_F(PhysicsWorldTest, LookupsByNameAndIndex)
{
    PhysicsMotionState* first = AddBox(world, "twin", 1, 0, 0, 0);
    AddBox(world, "other", 1, 3, 0, 0);
    PhysicsMotionState* second = AddBox(world, "twin", 1, 6, 0, 0);
    EXPECT_EQ(world.GetRigidBodyCount(), 3);
    // With two bodies named twin, both name lookups return the first one created.
    EXPECT_EQ(world.GetRigidBody(CString("twin"))->getMotionState(), first);
    EXPECT_EQ(world.GetMotionState(CString("twin")), first);
    EXPECT_EQ(world.GetRigidBody(2)->getMotionState(), second);
    // Indices outside 0 to count - 1 give null.
    EXPECT_EQ(world.GetRigidBody(3), nullptr);
    EXPECT_EQ(world.GetRigidBody(-1), nullptr);
    EXPECT_EQ(world.GetRigidBody(CString("twi")), nullptr) << "names match byte for byte";
    EXPECT_EQ(world.GetMotionState(CString("nobody")), nullptr);
}

TEST_F(PhysicsWorldTest, PlaceRigidBodyMovesAndStopsEveryBodyOfThatName)
{
    AddBox(world, "twin", 1, 0, 0, 0);
    AddBox(world, "other", 1, 3, 0, 0);
    AddBox(world, "twin", 1, 6, 0, 0);
    for (int index = 0; index < 3; ++index)
        world.GetRigidBody(index)->setLinearVelocity(btVector3(1, 2, 3));
    SMatrix target;
    const std::vector<float> matrix = Translation(10, 20, 30);
    std::copy(matrix.begin(), matrix.end(), target.m);
    // Every body with the name is moved and has its linear velocity cleared; the body with another
    // name keeps both.
    world.PlaceRigidBody(CString("twin"), target);
    for (int index : {0, 2})
    {
        btRigidBody* body = world.GetRigidBody(index);
        EXPECT_EQ(body->getCenterOfMassPosition(), btVector3(10, 20, 30));
        EXPECT_EQ(body->getLinearVelocity(), btVector3(0, 0, 0));
    }
    EXPECT_EQ(world.GetRigidBody(1)->getCenterOfMassPosition(), btVector3(3, 0, 0));
    EXPECT_EQ(world.GetRigidBody(1)->getLinearVelocity(), btVector3(1, 2, 3));
}

TEST_F(PhysicsWorldTest, TwoBodyPointConstraintTakesThePivotIntoBodyA)
{
    AddBox(world, "A", 1, 0, 0, 0);
    AddBox(world, "B", 1, 1, 0, 0);
    // The pivot (0, 0, 1) is given in B's frame. B sits 1 along x from A, so in A's frame the
    // pivot is (1, 0, 1).
    world.AddPointConstraint(CString("A"), CString("B"), SVector3(0, 0, 1));
    ASSERT_EQ(world.constraints.size(), 1u);
    auto* point = static_cast<btPoint2PointConstraint*>(world.constraints[0].get());
    EXPECT_EQ(point->getPivotInA(), btVector3(1, 0, 1));
    EXPECT_EQ(point->getPivotInB(), btVector3(0, 0, 1));
    EXPECT_EQ(&point->getRigidBodyA(), world.GetRigidBody(CString("A")));

    // A missing partner makes nothing; so does a missing single body.
    world.AddPointConstraint(CString("A"), CString("nobody"), SVector3(0, 0, 1));
    world.AddHingeConstraint(CString("nobody"), CString("B"), SVector3(), SVector3(0, 0, 1));
    // The single-body forms look up only one name, and a missing one adds nothing.
    world.AddPointConstraint(CString("nobody"), SVector3());
    EXPECT_EQ(world.constraints.size(), 1u);
    world.AddHingeConstraint(CString("A"), SVector3(0, 0, 1), SVector3(1, 0, 0));
    world.AddHingeConstraint(CString("A"), CString("B"), SVector3(0, 0, 1), SVector3(0, 1, 0));
    // One single-body hinge and one two-body hinge are added, and the world's list and Bullet's
    // agree at 3.
    EXPECT_EQ(world.constraints.size(), 3u);
    EXPECT_EQ(world.GetBtWorld()->getNumConstraints(), 3);

    // A turned a quarter turn about z: B's pivot and axis, given in B's frame, reach A's
    // frame through A's rotation as well as its place.
    PhysicsBoxShape shape(1, 1, 1);
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    world.CreateRigidBody(false, false, 1, 0.5f, 0, 0, 0, nullptr, &shape, turned,
                          CString("turned"));
    world.AddHingeConstraint(CString("turned"), CString("B"), SVector3(0, 0, 1), SVector3(1, 0, 0));
    ASSERT_EQ(world.constraints.size(), 4u);
    auto* hinge = static_cast<btHingeConstraint*>(world.constraints[3].get());
    // B's pivot (0, 0, 1) lies at world (1, 0, 1). Taken back through the turned body's inverse
    // rotation it becomes (0, -1, 1), and B's axis (1, 0, 0) becomes (0, -1, 0).
    EXPECT_LT((hinge->getAFrame().getOrigin() - btVector3(0, -1, 1)).length(), 1e-6f);
    EXPECT_LT((hinge->getAFrame().getBasis().getColumn(2) - btVector3(0, -1, 0)).length(), 1e-6f);
    // B's frame keeps the pivot and axis exactly as given.
    EXPECT_EQ(hinge->getBFrame().getOrigin(), btVector3(0, 0, 1));
    EXPECT_LT((hinge->getBFrame().getBasis().getColumn(2) - btVector3(1, 0, 0)).length(), 1e-6f);
}

TEST_F(PhysicsWorldTest, ReleaseFreesConstraintsCompoundChildrenAndTriangleArrays)
{
    // Under the sanitizers a double free or a leak of any of these fails the test.
    AddBox(world, "A", 1, 0, 0, 0);
    AddBox(world, "B", 1, 1, 0, 0);
    world.AddPointConstraint(CString("A"), CString("B"), SVector3(0, 0, 1));
    {
        // The wrappers end with this block while the body goes on using their Bullet shapes, so
        // the world now holds those shapes, as the count below shows.
        PhysicsCompoundShape compound;
        PhysicsSphereShape ball(1);
        PhysicsBoxShape box(1, 1, 1);
        const std::vector<float> identity = Translation(0, 0, 0);
        compound.AddShape(&ball, identity.data());
        compound.AddShape(&box, identity.data());
        world.CreateRigidBody(false, false, 1, 0.5f, 0, 0, 0, nullptr, &compound, identity.data(),
                              CString("compound"));
    }
    {
        auto vertices = std::unique_ptr<float[]>(new float[9]{0, 0, 0, 1, 0, 0, 0, 1, 0});
        auto indices = std::unique_ptr<uint16_t[]>(new uint16_t[3]{0, 1, 2});
        // The mesh registers its triangle array with the world, which must free it in Release.
        PhysicsTriMeshShape mesh(std::move(vertices), 3, std::move(indices), 3, &world);
        const std::vector<float> identity = Translation(0, 0, -5);
        world.CreateRigidBody(false, false, 0, 0.5f, 0, 0, 0, nullptr, &mesh, identity.data(),
                              CString("ground"));
    }
    EXPECT_EQ(world.collisionShapes.size(), 6u) << "box, box, compound, ball, box, mesh";
    EXPECT_EQ(world.meshInterfaces.size(), 1u);
    // Stepping once before Release means the freed shapes and the constraint have been used by the
    // simulation.
    world.Update(0.1f);
    world.Release();
    EXPECT_TRUE(world.constraints.empty());
    EXPECT_TRUE(world.collisionShapes.empty());
}

TEST_F(PhysicsWorldTest, BodiesBeyondTheBroadphaseHandlesAreRefused)
{
    // Bodies are laid out in rows of 30, 3 apart, so no two of them overlap.
    for (int index = 0; index < PhysicsWorld::kMaxBodies; ++index)
        ASSERT_NE(AddBox(world, "crate", 1, float(index % 30) * 3, float(index / 30) * 3, 0),
                  nullptr);
    testing::internal::CaptureStdout();
    // Once kMaxBodies are held (1023, as the message says), a further body is refused: null is
    // returned and the error is printed.
    EXPECT_EQ(AddBox(world, "one too many", 1, 0, 0, 50), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "physics: ERROR no room for body \"one too many\": the world holds at most 1023\n");
    EXPECT_EQ(world.GetRigidBodyCount(), PhysicsWorld::kMaxBodies);
    EXPECT_EQ(world.collisionShapes.size(), size_t(PhysicsWorld::kMaxBodies))
        << "the refused body's shape stays with its shape object, which frees it";
    // A step after the refusal shows that the broadphase still works, and Bullet holds exactly the
    // accepted bodies.
    world.Update(1.0f / 60.0f); // the broadphase is intact
    EXPECT_EQ(world.GetBtWorld()->getNumCollisionObjects(), PhysicsWorld::kMaxBodies);
}

} // namespace
} // namespace Mox
