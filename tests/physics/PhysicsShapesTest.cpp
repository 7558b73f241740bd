/*
 * Tests the shape wrappers that own Bullet collision shapes. Each wrapper answers
 * GetCollisionShapes with its shapes, and Only checks that there is exactly one and casts it.
 * Simple shapes take full sizes and give Bullet halves. The compound lists its own Bullet shape
 * first, then its children's. The convex hull and the triangle mesh use indices only in whole
 * triangles, and the triangle mesh registers its index array with the given world.
 */
#include "physics/IPhysicsShape.h"

#include "physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <gtest/gtest.h>

#include <memory>

namespace Mox {
namespace {

// The cast is static, so the caller's T must match the shape type the wrapper builds.
template <typename T> T* Only(IPhysicsShape& shape)
{
    unsigned int count = 0;
    btCollisionShape** shapes = shape.GetCollisionShapes(count);
    EXPECT_EQ(count, 1u);
    return static_cast<T*>(shapes[0]);
}

TEST(PhysicsShapes, SizesOfTheSimpleShapes)
{
    PhysicsBoxShape box(2, 4, 6);
    EXPECT_EQ(Only<btBoxShape>(box)->getHalfExtentsWithMargin(), btVector3(1, 2, 3));
    PhysicsSphereShape sphere(1.5f);
    EXPECT_EQ(Only<btSphereShape>(sphere)->getRadius(), 1.5f);
    // Cylinder sizes 2, 2, 6 give radius 1 and half height 3 along z; the cone's 2 and 6 give
    // radius 1 and height 3.
    PhysicsCylinderShape cylinder(2, 2, 6);
    EXPECT_EQ(Only<btCylinderShapeZ>(cylinder)->getRadius(), 1.0f);
    EXPECT_EQ(Only<btCylinderShapeZ>(cylinder)->getHalfExtentsWithMargin().z(), 3.0f);
    PhysicsConeShape cone(2, 6);
    EXPECT_EQ(Only<btConeShapeZ>(cone)->getRadius(), 1.0f);
    EXPECT_EQ(Only<btConeShapeZ>(cone)->getHeight(), 3.0f);
}

TEST(PhysicsShapes, NegatedCylinderSizesGiveBulletTheirMagnitudes)
{
    // A scene file negates the first cylinder value; an inside-out box never collides.
    PhysicsCylinderShape cylinder(-2, 3, 4);
    btCylinderShapeZ* shape = Only<btCylinderShapeZ>(cylinder);
    // Bullet is given halved magnitudes: -2, 3, 4 become 1, 1.5, 2.
    EXPECT_EQ(shape->getHalfExtentsWithMargin(), btVector3(1, 1.5f, 2));
    btVector3 low, high;
    shape->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_LT(low.x(), high.x());
}

TEST(PhysicsShapes, CompoundAnswersItselfThenItsChildren)
{
    PhysicsCompoundShape compound;
    PhysicsSphereShape ball(1);
    PhysicsBoxShape box(2, 2, 2);
    // The Bullet pointers are read before adding, so the test can check afterwards that the
    // compound lists these same children.
    btCollisionShape* ballShape = ball.shape;
    btCollisionShape* boxShape = box.shape;
    // A translation by 5 in x, which the child's transform inside the compound must carry.
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    compound.AddShape(&ball, at);
    compound.AddShape(&box, at);
    unsigned int count = 0;
    btCollisionShape** shapes = compound.GetCollisionShapes(count);
    // Three entries: the Bullet compound first, then the ball and the box in the order they were
    // added.
    ASSERT_EQ(count, 3u);
    auto* bullet = static_cast<btCompoundShape*>(shapes[0]);
    EXPECT_EQ(shapes[1], ballShape);
    EXPECT_EQ(shapes[2], boxShape);
    ASSERT_EQ(bullet->getNumChildShapes(), 2);
    EXPECT_EQ(bullet->getChildTransform(1).getOrigin(), btVector3(5, 0, 0));
    // The compound, never given to a body, frees all three; the children free nothing.
}

TEST(PhysicsShapes, ConvexHullUsesWholeTrianglesOnly)
{
    // A unit cube's corners; seven indices make two triangles, the seventh is ignored.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    // Seven indices give 7 / 3 = 2 whole triangles, which use corners 0 to 3 only.
    const uint16_t indices[] = {0, 1, 2, 0, 1, 3, 4};
    PhysicsConvexShape convex(vertices, indices, 7);
    auto* hull = Only<btConvexHullShape>(convex);
    ASSERT_GT(hull->getNumPoints(), 0);
    // The far corner (1, 1, 1), named only by the seventh index, is not in the hull: the
    // farthest point towards it lies on the plane x + y + z = 1 (plus the margin).
    const btVector3 towards(1, 1, 1);
    // A hull that held (1, 1, 1) would reach 3 along this direction, far past the bound of 1.5.
    const float reach = hull->localGetSupportingVertex(towards).dot(towards);
    EXPECT_GT(reach, 0.9f);
    EXPECT_LT(reach, 1.5f);
}

TEST(PhysicsShapes, TriangleMeshCountsWholeTrianglesAndGoesToTheWorld)
{
    PhysicsWorld world;
    world.Initialize();
    auto vertices = std::unique_ptr<float[]>(new float[12]{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    // Ten indices make 10 / 3 = 3 whole triangles; the tenth index is dropped.
    auto indices = std::unique_ptr<uint16_t[]>(new uint16_t[10]{0, 1, 2, 1, 3, 2, 0, 1, 3, 0});
    PhysicsTriMeshShape mesh(std::move(vertices), 4, std::move(indices), 10, &world);
    // Building the mesh adds its index array to the world's list before any body uses it.
    ASSERT_EQ(world.meshInterfaces.size(), 1u);
    const btIndexedMesh& part = world.meshInterfaces[0]->getIndexedMeshArray()[0];
    EXPECT_EQ(part.m_numTriangles, 3);
    EXPECT_EQ(part.m_numVertices, 4);
    // 16-bit indices are described to Bullet as PHY_SHORT.
    EXPECT_EQ(part.m_indexType, PHY_SHORT);
    EXPECT_NE(Only<btBvhTriangleMeshShape>(mesh), nullptr);
}

} // namespace
} // namespace Mox
