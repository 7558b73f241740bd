/*
 * Tests loading physics from y3d scene files: physics-node records become Bullet rigid bodies with
 * their shapes, constraints and attributes, shape records become collision shapes, and broken,
 * oversized or over-counted records are refused with a printed line. The fixture writes a text
 * description into its media folder and points the record-keeping render manager at it. Each test
 * then either loads a scene or resolves one record by name through the scene loader, and inspects
 * the PhysicsWorld and its Bullet objects. Write comes before any load or resolve, and the looping
 * tests call ReleaseScene between scenes so that body and constraint counts start again from zero.
 */
#include "foundation/SMatrix.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"
#include "support/PhysicsLevel.h"
#include "support/RecordKeepingRenderManager.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Mox {
namespace {

class Y3DFilePhysicsTest : public TestSupport::MediaFolder
{
protected:
    // Writes the description and indexes the folder.
    void Write(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(text, Dir(), error)) << error;
        manager.SetMediaPath(CString(Dir().c_str()), false);
    }

    PhysicsWorld& World() { return *manager.GetPhysicsWorld(); }
    // Returns null when the world has no body of that name, which several tests check for.
    btRigidBody* Body(const char* name) { return World().GetRigidBody(CString(name)); }

    TestSupport::RecordKeepingRenderManager manager;
};

TEST_F(Y3DFilePhysicsTest, WrittenSceneLoadsWithBodiesShapesAndConstraints)
{
    // The shared level provides the "drop" scene, with its crate and floor bodies. The "joints"
    // scene adds one node-backed body (door) and one without a node (pair).
    Write(std::string(TestSupport::kPhysicsLevel) + R"(
scene joints
  child door
  physics door pair
group door
physics-node door
  mass 2
  friction 0.25
  restitution 0.5
  damping 0.1 0.2
  never-sleep
  shape door-box
  constraint door-hinge
box-shape door-box
  matrix 1 0 0 5  0 1 0 6  0 0 1 7
  size 2 4 6
hinge door-hinge
  pivot 1 0 0
  axis 0 1 0
physics-node pair
  no-contact-response
  shape pair-ball pair-box
  constraint pair-door pair-hinge
sphere-shape pair-ball
  position 10 0 0
  size 1
box-shape pair-box
  position 0 0 2
  size 1 1 1
point pair-door
  other door
  pivot 0 0 1
hinge pair-hinge
  other door
  pivot 0 2 0
  axis 1 0 0
)");
    // An ASSERT inside the lambda returns only from the lambda, and Printed returns everything the
    // load wrote to stdout.
    std::string printed = Printed([&] { ASSERT_TRUE(manager.LoadScene(CString("drop"))); });
    EXPECT_EQ(printed, "");
    // Three bodies come from the "drop" scene of the shared level.
    EXPECT_EQ(World().GetRigidBodyCount(), 3);
    btRigidBody* crate = Body("crate");
    ASSERT_NE(crate, nullptr);
    auto* crateState = static_cast<PhysicsMotionState*>(crate->getMotionState());
    EXPECT_EQ(crateState->getVisibleNode(), manager.GetGroup(CString("crate")));
    ASSERT_EQ(crateState->attributes.length, 1u);
    EXPECT_STREQ(crateState->attributes.data[0]->name.Data(), "points");
    // The crate's body starts where its node is placed in the level description.
    EXPECT_EQ(crate->getCenterOfMassPosition(), btVector3(0, 0, 3));
    EXPECT_EQ(Body("floor")->getMotionState() != nullptr, true) << "a record's body has a name";
    EXPECT_TRUE(Body("floor")->isStaticObject());

    printed = Printed([&] { ASSERT_TRUE(manager.LoadScene(CString("joints"))); });
    EXPECT_EQ(printed, "");
    btRigidBody* door = Body("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getCenterOfMassPosition(), btVector3(0, 0, 0))
        << "the door's node places it, not the shape record";
    // A mass of 2 gives an inverse mass of 0.5.
    EXPECT_EQ(door->getInvMass(), 0.5f);
    EXPECT_EQ(door->getFriction(), 0.25f);
    EXPECT_EQ(door->getRestitution(), 0.5f);
    EXPECT_FLOAT_EQ(door->getLinearDamping(), 0.1f);
    // 4 is Bullet's DISABLE_DEACTIVATION, which is how never-sleep shows up on the body.
    EXPECT_EQ(door->getActivationState(), 4);
    // A box of size 2 4 6 has half extents 1 2 3. The box record's matrix translation (5, 6, 7)
    // does not move the door, as the check above shows.
    EXPECT_EQ(static_cast<btBoxShape*>(door->getCollisionShape())->getHalfExtentsWithMargin(),
              btVector3(1, 2, 3));

    btRigidBody* pair = Body("pair");
    ASSERT_NE(pair, nullptr);
    // Bit 4 is Bullet's CF_NO_CONTACT_RESPONSE, set by no-contact-response.
    EXPECT_TRUE(pair->getCollisionFlags() & 4);
    EXPECT_EQ(static_cast<PhysicsMotionState*>(pair->getMotionState())->getVisibleNode(), nullptr)
        << "no node record of that name";
    EXPECT_EQ(pair->getCenterOfMassPosition(), btVector3(10, 0, 0))
        << "the first shape's record places a body without node";
    auto* compound = static_cast<btCompoundShape*>(pair->getCollisionShape());
    ASSERT_EQ(compound->getNumChildShapes(), 2);
    // The first shape's position (10, 0, 0) goes into the body's transform, so its child sits at
    // the origin; the second child keeps its record position (0, 0, 2).
    EXPECT_EQ(compound->getChildTransform(0).getOrigin(), btVector3(0, 0, 0));
    EXPECT_EQ(compound->getChildTransform(1).getOrigin(), btVector3(0, 0, 2));

    // The door's hinge holds it to the world; the pair's point and hinge join it to the
    // door, whose body came first in the scene's list. Pivots and axes are the records'.
    ASSERT_EQ(World().constraints.size(), 3u);
    EXPECT_EQ(World().GetBtWorld()->getNumConstraints(), 3);
    auto* doorHinge = dynamic_cast<btHingeConstraint*>(World().constraints[0].get());
    ASSERT_NE(doorHinge, nullptr);
    // With no other body named, the hinge attaches the door alone, so the door is body A.
    EXPECT_EQ(&doorHinge->getRigidBodyA(), door);
    EXPECT_EQ(doorHinge->getAFrame().getOrigin(), btVector3(1, 0, 0));
    EXPECT_EQ(doorHinge->getAFrame().getBasis().getColumn(2), btVector3(0, 1, 0));
    auto* point = dynamic_cast<btPoint2PointConstraint*>(World().constraints[1].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(&point->getRigidBodyA(), door);
    EXPECT_EQ(&point->getRigidBodyB(), pair);
    EXPECT_EQ(point->getPivotInB(), btVector3(0, 0, 1));
    // The pair's pivot (0, 0, 1) plus the pair's position (10, 0, 0), taken in the frame of the
    // door at the origin, gives (10, 0, 1).
    EXPECT_EQ(point->getPivotInA(), btVector3(10, 0, 1));
    auto* pairHinge = dynamic_cast<btHingeConstraint*>(World().constraints[2].get());
    ASSERT_NE(pairHinge, nullptr);
    EXPECT_EQ(&pairHinge->getRigidBodyA(), door);
    EXPECT_EQ(&pairHinge->getRigidBodyB(), pair);
    EXPECT_EQ(pairHinge->getBFrame().getOrigin(), btVector3(0, 2, 0));
    EXPECT_EQ(pairHinge->getBFrame().getBasis().getColumn(2), btVector3(1, 0, 0));
    // As with the point, the hinge pivot (0, 2, 0) shifted by the pair's (10, 0, 0) gives (10, 2,
    // 0) in the door's frame. The axis is unrotated because neither body is turned.
    EXPECT_EQ(pairHinge->getAFrame().getOrigin(), btVector3(10, 2, 0));
    EXPECT_EQ(pairHinge->getAFrame().getBasis().getColumn(2), btVector3(1, 0, 0));
}

TEST_F(Y3DFilePhysicsTest, ShapeRecordsMakeTheirShapes)
{
    Write(R"(file shapes.y3d
cylinder-shape tube
  position 1 2 3
  size 2 3 4
cone-shape hat
  size 2 6
hinge not-a-shape
  pivot 0 0 0
box-shape not-a-shape
  size 1 1 1
convex-shape bytes8
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  index-byte 1
  indices 0 1 2
)");
    float matrix[16];
    // The caller owns the returned shape. The matrix receives the record's placement in
    // column-major order, so the translation is in elements 12 to 14.
    std::unique_ptr<IPhysicsShape> tube(
        manager.sceneLoader->ResolvePhysicsShapeRef(CString("tube"), matrix));
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(matrix[12], 1);
    EXPECT_EQ(matrix[14], 3);
    EXPECT_EQ(matrix[15], 1);
    unsigned int count;
    auto* cylinder = static_cast<btCylinderShapeZ*>(tube->GetCollisionShapes(count)[0]);
    // The record's first value is stored negated; Bullet gets its magnitude.
    EXPECT_EQ(cylinder->getHalfExtentsWithMargin(), btVector3(1, 1.5f, 2));

    std::unique_ptr<IPhysicsShape> box(
        manager.sceneLoader->ResolvePhysicsShapeRef(CString("not-a-shape"), nullptr));
    // The lookup skips the hinge record of the same name and finds the box record.
    EXPECT_NE(box, nullptr) << "a constraint of the same name is passed over";
    // The convex record written with index-byte 1 resolves to no shape, and so does an unknown
    // name.
    EXPECT_EQ(manager.sceneLoader->ResolvePhysicsShapeRef(CString("bytes8"), nullptr), nullptr);
    EXPECT_EQ(manager.sceneLoader->ResolvePhysicsShapeRef(CString("nothing"), nullptr), nullptr);
}

TEST_F(Y3DFilePhysicsTest, OrderOfPhysicsNodesDecidesTheirConstraints)
{
    const std::string bodies = R"(physics-node A
  shape a-box
  constraint a-to-b
box-shape a-box
  size 1 1 1
point a-to-b
  other B
physics-node B
  shape b-box
box-shape b-box
  size 1 1 1
physics-node empty
)";
    // Scene first-a builds A before B, so A's constraint finds no body named B; scene first-b
    // builds B first, so the constraint is made.
    Write("file order.y3d\nscene first-a\n  physics A B\nscene first-b\n  physics B A\n" + bodies);
    ASSERT_TRUE(manager.LoadScene(CString("first-a")));
    EXPECT_EQ(World().constraints.size(), 0u) << "B did not exist yet";
    manager.ReleaseScene();
    ASSERT_TRUE(manager.LoadScene(CString("first-b")));
    EXPECT_EQ(World().constraints.size(), 1u);

    // No cache: a second call makes a second body. No shape: an empty compound.
    EXPECT_TRUE(manager.sceneLoader->ResolvePhysicsNodeRef(CString("A")));
    // Resolving A again adds a third body to the two that first-b made.
    EXPECT_EQ(World().GetRigidBodyCount(), 3);
    EXPECT_TRUE(manager.sceneLoader->ResolvePhysicsNodeRef(CString("empty")));
    btRigidBody* empty = Body("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<btCompoundShape*>(empty->getCollisionShape())->getNumChildShapes(), 0);
}

// Two scenes of two files list the physics node "ball"; the second is loaded over the
// first without a release. The ball's node keeps its one body: the body the node follows
// is the one its name finds, which a script moves and reads.
TEST_F(Y3DFilePhysicsTest, ANodeWithABodyGetsNoSecondOne)
{
    Write(R"(file common.y3d
group ball
  position 0 0 1
physics-node ball
  shape ball-sphere
  constraint ball-hold
  attr int points 5
sphere-shape ball-sphere
  size 0.5
point ball-hold
  pivot 0 0 0
physics-node ghost
  shape ball-sphere
file a.y3d
scene a
  child ball
  physics ball ghost
file b.y3d
scene b
  child ball
  physics ball ghost
)");
    // Scene a makes ball and ghost, plus ball's point constraint to the world.
    ASSERT_TRUE(manager.LoadScene(CString("a")));
    std::string printed = Printed([&] { ASSERT_TRUE(manager.LoadScene(CString("b"))); });
    EXPECT_EQ(printed, "ERROR | y3d: record \"ball\": node \"ball\" has a body already; no "
                       "second one is made\n");
    // The body without a node is made again, as before.
    EXPECT_EQ(World().GetRigidBodyCount(), 3);
    EXPECT_EQ(World().constraints.size(), 1u) << "the refused body's constraint is not made";
    btRigidBody* ball = Body("ball");
    ASSERT_NE(ball, nullptr);
    auto* ballState = static_cast<PhysicsMotionState*>(ball->getMotionState());
    Group* node = manager.GetGroup(CString("ball"));
    // The node keeps the motion state of the body made in scene a.
    EXPECT_EQ(World().GetMotionStateOfNode(node), ballState);
    EXPECT_EQ(ballState->attributes.length, 1u);

    // Lifted to 5 m (its point pulls it back a little), the node follows the body its name
    // finds.
    const SMatrix lifted = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}};
    World().PlaceRigidBody(CString("ball"), lifted);
    ball->activate(true);
    World().Update(1.0f / 60.0f);
    // After one step, the node's local height matches the body's, and staying above 3 shows it
    // moved up with the body rather than staying at its start of 1.
    EXPECT_NEAR(node->GetLocal()[14], ball->getCenterOfMassPosition().z(), 1e-5f);
    EXPECT_GT(node->GetLocal()[14], 3.0f);
}

TEST_F(Y3DFilePhysicsTest, BrokenRecordsAreRefusedWithALine)
{
    struct Case
    {
        const char* name;
        const char* description;
        const char* printed;
        int bodies;
    };
    // Vertex and body values must lie within plus or minus 1e6. An index naming vertex 3 of 3
    // vertices (valid 0 to 2) is refused, and so are 2 indices, which make no triangle. A missing
    // constraint still leaves the body made, whereas a missing or refused shape, or a bad mass,
    // makes none.
    const Case cases[] = {
        {"missing shape", "physics-node n\n  shape gone\n",
         "\tERROR resolving physicsShape: gone\n", 0},
        {"missing constraint", "physics-node n\n  constraint gone\n",
         "\tERROR resolving constraint: gone\n", 1},
        {"index past the vertices",
         "physics-node n\n  shape m\ntrimesh-shape m\n  vertex 0 0 0\n  vertex 1 0 0\n"
         "  vertex 0 1 0\n  indices 0 1 3\n",
         "ERROR | y3d: record \"m\": index 2 names vertex 3 of 3\n"
         "\tERROR resolving physicsShape: m\n",
         0},
        {"no whole triangle",
         "physics-node n\n  shape m\nconvex-shape m\n  vertex 0 0 0\n  indices 0 0\n",
         "ERROR | y3d: record \"m\": 2 indices make no triangle\n"
         "\tERROR resolving physicsShape: m\n",
         0},
        {"mass not a number", "physics-node n\n  mass nan\n",
         "ERROR | y3d: record \"n\": body value 0 is not a number from -1e+06 to 1e+06\n"
         "\tERROR finding physicsNode: n\n",
         0},
        {"vertex far beyond the world",
         "physics-node n\n  shape m\nconvex-shape m\n  vertex -1e38 0 0\n  vertex 1 0 0\n"
         "  vertex 0 1 0\n  indices 0 1 2\n",
         "ERROR | y3d: record \"m\": vertex value 0 is not a number from -1e+06 to 1e+06\n"
         "\tERROR resolving physicsShape: m\n",
         0},
        // Bullet makes a body of negative mass, or on a shape of negative size, that falls
        // through what it lands on; the cylinder takes its sizes by their magnitudes.
        {"negative mass", "physics-node n\n  mass -1\n",
         "ERROR | y3d: record \"n\": mass -1 is below 0\n\tERROR finding physicsNode: n\n", 0},
        {"box of negative size", "physics-node n\n  shape b\nbox-shape b\n  size 1 -1 1\n",
         "ERROR | y3d: record \"b\": size value 1 is below 0\n\tERROR resolving physicsShape: b\n",
         0},
        {"sphere of negative size", "physics-node n\n  shape b\nsphere-shape b\n  size -1\n",
         "ERROR | y3d: record \"b\": size value 0 is below 0\n\tERROR resolving physicsShape: b\n",
         0},
        {"cone of negative size", "physics-node n\n  shape b\ncone-shape b\n  size 1 -2\n",
         "ERROR | y3d: record \"b\": size value 1 is below 0\n\tERROR resolving physicsShape: b\n",
         0},
        {"cylinder of negative size",
         "physics-node n\n  shape b\ncylinder-shape b\n  size -1 -1 -1\n", "", 1},
        // Bullet's hinge makes its bodies NaN for the rest of the run.
        {"hinge axis of no length", "physics-node n\n  constraint h\nhinge h\n  axis 0 0 0\n",
         "ERROR | y3d: record \"h\": axis has no direction\n\tERROR resolving constraint: h\n", 1},
        {"hinge axis too short to point",
         "physics-node n\n  constraint h\nhinge h\n  axis 1e-30 0 0\n",
         "ERROR | y3d: record \"h\": axis has no direction\n\tERROR resolving constraint: h\n", 1},
        {"unknown attribute type", "physics-node n\n  attr 99 odd\n",
         "\t[n] dynamic-attr: ERROR unsupported type[99]!\n", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case is written as broken.y3d with scene s listing node n, followed by that case's
        // records.
        Write(std::string("file broken.y3d\nscene s\n  physics n\n") + c.description);
        const std::string printed = Printed([&] { manager.LoadScene(CString("s")); });
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(World().GetRigidBodyCount(), c.bodies);
        // After a few steps, every body's position must stay finite, so a refused value that
        // reached Bullet as NaN or as a bad size would show here.
        for (int step = 0; step < 5; ++step)
            World().Update(1.0f / 60.0f);
        for (int index = 0; index < World().GetRigidBodyCount(); ++index)
        {
            const btVector3 origin = World().GetRigidBody(index)->getCenterOfMassPosition();
            EXPECT_TRUE(std::isfinite(origin.x() + origin.y() + origin.z())) << "body " << index;
        }
        // Releasing the scene empties the world so the next case's body count starts from zero.
        manager.ReleaseScene();
    }
}

// A hinge's axis is a direction. Bullet takes it as a unit vector: a plank hung from an
// anchor on an axis of length 0.01 along x would drop free, one of length 1e6 fly apart.
TEST_F(Y3DFilePhysicsTest, HingeAxesGiveTheirDirectionOnly)
{
    Write(R"(file hinges.y3d
scene hang
  physics anchor plank
physics-node anchor
  mass 0
  shape anchor-box
box-shape anchor-box
  size 0.2 0.2 0.2
physics-node plank
  shape plank-box
  constraint plank-hinge
box-shape plank-box
  position 1 0 0
  size 1 0.2 0.2
hinge plank-hinge
  other anchor
  pivot -1 0 0
  axis 0.01 0 0
scene swing
  physics anchor plank2
physics-node plank2
  shape plank-box
  constraint plank2-hinge
hinge plank2-hinge
  pivot -1 0 0
  axis 6e5 8e5 0
)");
    ASSERT_TRUE(manager.LoadScene(CString("hang")));
    auto* hinge = dynamic_cast<btHingeConstraint*>(World().constraints.at(0).get());
    ASSERT_NE(hinge, nullptr);
    // The plank is the hinge's body B, and its axis of length 0.01 becomes the unit x axis.
    EXPECT_EQ(hinge->getBFrame().getBasis().getColumn(2), btVector3(1, 0, 0));
    for (int step = 0; step < 120; ++step)
        World().Update(1.0f / 60.0f);
    // Turning about its own long x axis does not lower the plank's center, so it stays near height
    // 0.
    EXPECT_NEAR(Body("plank")->getCenterOfMassPosition().z(), 0.0f, 0.05f)
        << "an axis along the plank holds it where it hangs";
    manager.ReleaseScene();

    ASSERT_TRUE(manager.LoadScene(CString("swing")));
    for (int step = 0; step < 120; ++step)
        World().Update(1.0f / 60.0f);
    const btVector3 origin = Body("plank2")->getCenterOfMassPosition();
    // The axis (6e5, 8e5, 0) has length 1e6 and becomes (0.6, 0.8, 0). The hinge holds plank2 to
    // the world at pivot (-1, 0, 0) in its frame, one unit from its center, so the center stays
    // one unit from the world origin.
    EXPECT_NEAR(origin.distance(btVector3(0, 0, 0)), 1.0f, 0.05f)
        << "the plank swings about the pivot, " << origin.x() << " " << origin.y() << " "
        << origin.z();
}

// A scene may list one physics node any number of times. Past the world's room each
// listing is refused before anything of it is made: no triangle arrays or shapes kept
// by the world, and no constraint put on the body of that name that did fit.
TEST_F(Y3DFilePhysicsTest, ListingsPastTheWorldsRoomBuildNothing)
{
    // Three listings past the world's room must each be refused.
    const int listings = PhysicsWorld::kMaxBodies + 3;
    std::string scene = "file crowd.y3d\nscene crowd\n";
    for (int index = 0; index < listings; ++index)
        scene += "  physics slab\n";
    Write(scene + "physics-node slab\n"
                  "  mass 0\n"
                  "  shape slab-mesh\n"
                  "  constraint slab-hinge\n"
                  "trimesh-shape slab-mesh\n"
                  "  vertex -1 -1 0\n"
                  "  vertex 1 -1 0\n"
                  "  vertex 0 1 0\n"
                  "  indices 0 1 2\n"
                  "hinge slab-hinge\n"
                  "  pivot 0 0 0\n"
                  "  axis 0 0 1\n");
    const std::string printed = Printed([&] { manager.LoadScene(CString("crowd")); });
    std::string refusals;
    for (int index = PhysicsWorld::kMaxBodies; index < listings; ++index)
        refusals += "physics: ERROR no room for body \"slab\": the world holds at most 1023\n"
                    "\tERROR resolving constraint: slab-hinge\n";
    EXPECT_EQ(printed, refusals);
    EXPECT_EQ(World().GetRigidBodyCount(), PhysicsWorld::kMaxBodies);
    // Shapes, mesh interfaces and constraints each number one per accepted body, so the refused
    // listings left nothing behind.
    EXPECT_EQ(World().collisionShapes.size(), size_t(PhysicsWorld::kMaxBodies));
    EXPECT_EQ(World().meshInterfaces.size(), size_t(PhysicsWorld::kMaxBodies));
    EXPECT_EQ(World().constraints.size(), size_t(PhysicsWorld::kMaxBodies));
}

TEST_F(Y3DFilePhysicsTest, CountsThatPassTheEndAreRefusedBeforeReading)
{
    // A physics node claiming 200 shapes in a payload of a few bytes, and a triangle mesh
    // claiming a billion vertices: refused without reading or allocating for them.
    Y3DFileSpec file{"lies.y3d", {}};
    // The byte values give the record counts described above; the tests check only how these
    // counts are refused.
    TestSupport::Bytes node = {0, 0};
    for (int value = 0; value < 5; ++value)
        node.insert(node.end(), {0, 0, 0, 0});
    node.push_back(200);
    node.insert(node.end(), {'a', 0});
    file.records.push_back(TestSupport::RecordOf(kY3DPhysicsNode, "liar", node));
    TestSupport::Bytes mesh(48, 0);
    mesh.insert(mesh.end(), {0x00, 0xCA, 0x9A, 0x3B, 2, 3, 0, 0, 0});
    file.records.push_back(TestSupport::RecordOf(kY3DTriangleMeshShape, "huge", mesh));
    // Raw records go straight to the scene file, after which the media path is set so the loader
    // finds them.
    WriteScene(file);
    manager.SetMediaPath(CString(Dir().c_str()), false);
    std::string printed =
        Printed([&] { EXPECT_FALSE(manager.sceneLoader->ResolvePhysicsNodeRef(CString("liar"))); });
    EXPECT_EQ(printed,
              "ERROR | y3d: record \"liar\": 200 shape names pass the end of the record\n");
    printed = Printed([&] {
        // The same check refuses the mesh's vertex and index counts before any array is made for
        // them.
        EXPECT_EQ(manager.sceneLoader->ResolvePhysicsShapeRef(CString("huge"), nullptr), nullptr);
    });
    EXPECT_EQ(printed,
              "ERROR | y3d: record \"huge\": 1000000000 vertices and 3 indices pass the end of "
              "the record\n");
}

TEST_F(Y3DFilePhysicsTest, CrateComesToRestOnTheTriangleMeshAndItsNodeFollows)
{
    Write(TestSupport::kPhysicsLevel);
    ASSERT_TRUE(manager.LoadScene(CString("drop")));
    Group* crate = manager.GetGroup(CString("crate"));
    // 180 frames at 1/60 s is three seconds of simulation, enough for the crate to fall and
    // settle.
    for (int frame = 0; frame < 180; ++frame)
        World().Update(1.0f / 60.0f);
    // Half the crate's size above the floor, give or take Bullet's margins.
    EXPECT_NEAR(crate->GetLocal()[14], 0.5f, 0.05f);
    // It lands across the floor's diagonal edge, which nudges it a little sideways.
    EXPECT_NEAR(crate->GetLocal()[12], 0.0f, 0.3f);
    // Nearly zero speed shows the crate has come to rest rather than passing through the height
    // range.
    EXPECT_LT(Body("crate")->getLinearVelocity().length(), 0.05f);
    // The ball of the same level also settles 0.5 above the floor.
    EXPECT_NEAR(manager.GetGroup(CString("ball"))->GetLocal()[14], 0.5f, 0.05f);
}

} // namespace
} // namespace Mox
