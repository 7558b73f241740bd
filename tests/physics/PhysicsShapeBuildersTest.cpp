/*
 * Tests the world's builders that turn a box size or a list of mesh records into a rigid body.
 * Each builder reads vertex positions at the byte offset the vertex format gives, sizes or builds
 * a Bullet shape from them, and places the body by the node's local matrix. MeshRecord creates a
 * mesh through the editor and releases it when destroyed. The fixture names the node and moves it
 * to x 5 before each test. Meshes that cannot be read are reported on standard output and left
 * out. A static triangle mesh keeps the transform it was made with.
 */
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "scene/FMesh.h"
#include "scene/Group.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Mox {
namespace {

const SVtxFormat kPositionOnly[] = {{0, kVtxPosition}, {0, 0}};
// A normal first, so the position sits at offset 12.
const SVtxFormat kNormalThenPosition[] = {{0, kVtxNormal}, {12, kVtxPosition}, {0, 0}};

// A mesh record with the given corners as vertices and one triangle per three of them.
struct MeshRecord
{
    // The index count is the vertex count rounded down to whole triangles: 9 floats give 3
    // vertices and 3 indices, and 4 vertices would also give 3 indices.
    MeshRecord(const SVtxFormat* format, char indexKind, const std::vector<float>& corners)
    {
        const unsigned int vertices = unsigned(corners.size() / 3);
        editor.Create(format, vertices, indexKind, vertices - vertices % 3);
        for (unsigned int vertex = 0; vertex < vertices; ++vertex)
            editor.SetPosition(vertex, corners[3 * vertex], corners[3 * vertex + 1],
                               corners[3 * vertex + 2]);
        for (unsigned int triangle = 0; triangle < vertices / 3; ++triangle)
            editor.SetTriangle(triangle, 3 * triangle, 3 * triangle + 1, 3 * triangle + 2);
        record = editor.GetData();
    }
    // The destructor releases the record, so each MeshRecord must outlive every builder call that
    // reads it.
    ~MeshRecord() { SMeshRelease(&record); }

    FMesh editor;
    SMesh* record = nullptr;
};

class PhysicsShapeBuildersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Initialize();
        node.name = CString("thing");
        node.GetLocalDirty()[12] = 5;
    }

    // Each builder call adds one body, so the last index is the body made by the latest call.
    btRigidBody* Last() { return world.GetRigidBody(world.GetRigidBodyCount() - 1); }

    Group node; // outlives the world's motion states
    PhysicsWorld world;
};

TEST_F(PhysicsShapeBuildersTest, BoxIsHalvedNamedAndPlacedByItsNode)
{
    // A box of size 2 x 4 x 6 with mass 1 gives half extents 1, 2, 3 and an inverse mass of 1; the
    // x of 5 set in SetUp becomes the body's centre.
    world.AddBox(2, 4, 6, 1, &node);
    btRigidBody* body = world.GetRigidBody(CString("thing"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(static_cast<btBoxShape*>(body->getCollisionShape())->getHalfExtentsWithMargin(),
              btVector3(1, 2, 3));
    EXPECT_EQ(body->getInvMass(), 1.0f);
    EXPECT_EQ(body->getFriction(), 0.5f);
    EXPECT_EQ(body->getCenterOfMassPosition(), btVector3(5, 0, 0));
    EXPECT_EQ(static_cast<PhysicsMotionState*>(body->getMotionState())->getVisibleNode(), &node);
}

TEST_F(PhysicsShapeBuildersTest, MeshExtentSizesSphereCylinderAndCone)
{
    // The corners span -1..1, -2..2 and -0.5..0.5. The largest half extent, 2, becomes the
    // sphere's radius; the cylinder keeps all three; the cone takes radius 1 from x and height 0.5
    // from z.
    MeshRecord mesh(kPositionOnly, 0x12, {-1, -2, -0.5f, 1, 2, 0.5f, 0, 0, 0});
    SMesh* meshes[] = {mesh.record};
    // Mass 0 makes the sphere a static body.
    world.AddSphere(meshes, 1, 0, &node);
    EXPECT_EQ(static_cast<btSphereShape*>(Last()->getCollisionShape())->getRadius(), 2.0f);
    EXPECT_TRUE(Last()->isStaticObject());
    world.AddCylinder(meshes, 1, 1, &node);
    EXPECT_EQ(
        static_cast<btCylinderShapeZ*>(Last()->getCollisionShape())->getHalfExtentsWithMargin(),
        btVector3(1, 2, 0.5f));
    world.AddCone(meshes, 1, 1, &node);
    auto* cone = static_cast<btConeShapeZ*>(Last()->getCollisionShape());
    EXPECT_EQ(cone->getRadius(), 1.0f);
    EXPECT_EQ(cone->getHeight(), 0.5f);

    // Two meshes: the largest corner axis by axis.
    MeshRecord first(kPositionOnly, 0x12, {0, 0, 0, 1, 0, 3, 0, 0, 0});
    // The first mesh reaches 1 in x and 3 in z, the second 2 in x and 1 in y, so the largest per
    // axis is (2, 1, 3).
    MeshRecord second(kPositionOnly, 0x12, {0, 0, 0, 2, 1, 0, 0, 0, 0});
    SMesh* both[] = {first.record, second.record};
    world.AddCylinder(both, 2, 1, &node);
    EXPECT_EQ(
        static_cast<btCylinderShapeZ*>(Last()->getCollisionShape())->getHalfExtentsWithMargin(),
        btVector3(2, 1, 3));
}

TEST_F(PhysicsShapeBuildersTest, ConvexReadsPositionsWhereverTheLayoutPutsThem)
{
    MeshRecord plain(kPositionOnly, 0x12, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The shifted mesh's positions come after a normal, at byte 12. The 0x11 mesh uses 8-bit
    // indices, which the builder refuses with a printed error.
    MeshRecord shifted(kNormalThenPosition, 0x12, {0, 0, 0, 1, 0, 0, 0, 0, 1});
    MeshRecord bytes(kPositionOnly, 0x11, {5, 5, 5, 6, 6, 6, 7, 7, 7});
    SMesh* meshes[] = {plain.record, bytes.record, shifted.record};
    // The builder reports refusals and the hull size on standard output, so the output is captured
    // to compare.
    testing::internal::CaptureStdout();
    world.AddConvex(meshes, 3, 1, &node);
    const std::string printed = testing::internal::GetCapturedStdout();
    auto* hull = static_cast<btConvexHullShape*>(Last()->getCollisionShape());
    EXPECT_EQ(printed, "physics error - ubyte-indx not supported!\n"
                       "physics: convex-mesh: 9 -> " +
                           std::to_string(hull->getNumVertices()) + "\n");
    // The hull spans the four corners of the two 16-bit meshes, not the 8-bit one's.
    btVector3 low, high;
    hull->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.z(), 1.0f, 0.2f) << "the bounds carry the hull's margin";
    // Staying under 2 in x shows that the refused mesh's corners, at 5 to 7, never entered the
    // hull.
    EXPECT_LT(high.x(), 2.0f);
}

TEST_F(PhysicsShapeBuildersTest, MeshesThatCannotBeReadAreLeftOut)
{
    // Positions not carried (offset 0xFF): reading them would start before the block.
    const SVtxFormat notCarried[] = {{0, kVtxNormal}, {int8_t(0xFF), kVtxPosition}, {0, 0}};
    // Each of the three fails in one way: positions not carried, 32-bit indices (0x13), and an
    // index past the vertex count.
    MeshRecord hidden(notCarried, 0x12, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    MeshRecord wide(kPositionOnly, 0x13, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    MeshRecord lying(kPositionOnly, 0x12, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The record was taken before this edit, and the expected error shows that the change still
    // reaches what the builders read.
    lying.editor.SetTriangle(0, 0, 1, 7); // names a vertex past the three
    SMesh* meshes[] = {hidden.record, wide.record, lying.record};
    testing::internal::CaptureStdout();
    // Both builders check meshes the same way, so the same three errors print twice, in mesh
    // order.
    world.AddStaticTriangleMesh(meshes, 3, &node);
    world.AddConvex(meshes, 3, 1, &node);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "physics error - mesh without positions left out\n"
              "physics error - uint-indx not supported!\n"
              "physics error - index 2 names vertex 7 of 3, mesh left out\n"
              "physics error - mesh without positions left out\n"
              "physics error - uint-indx not supported!\n"
              "physics error - index 2 names vertex 7 of 3, mesh left out\n");
    EXPECT_EQ(world.GetRigidBodyCount(), 0) << "nothing readable, no body";
}

TEST_F(PhysicsShapeBuildersTest, StaticTriangleMeshStaysWhereItWasMade)
{
    MeshRecord floor(kPositionOnly, 0x12, {-5, -5, 0, 5, -5, 0, 5, 5, 0});
    SMesh* meshes[] = {floor.record};
    // A static triangle mesh body has no motion state, so it takes the node's matrix once, at
    // creation. Moving the node to x 50 later leaves the body at x 5.
    world.AddStaticTriangleMesh(meshes, 1, &node);
    ASSERT_EQ(world.GetRigidBodyCount(), 1);
    btRigidBody* body = world.GetRigidBody(0);
    EXPECT_EQ(body->getMotionState(), nullptr);
    EXPECT_EQ(world.GetRigidBody(CString("thing")), nullptr) << "it has no name";
    node.GetLocalDirty()[12] = 50;
    world.Update(1.0f / 60.0f);
    EXPECT_EQ(body->getWorldTransform().getOrigin(), btVector3(5, 0, 0));
}

} // namespace
} // namespace Mox
