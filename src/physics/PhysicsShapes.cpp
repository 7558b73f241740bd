/*
 * Wraps Bullet collision shapes for the engine's shape interface. A single shape holds one Bullet
 * shape, while a compound holds its own compound first, followed by every shape of the children
 * added to it. GetCollisionShapes exposes the owned shapes, and HandOver passes their freeing to
 * whoever took them, the world or a parent compound, so each shape is freed once.
 * PhysicsReduceToHull turns a triangle mesh into a hull of reduced points, both here and for the
 * mesh builders.
 */
#include "physics/IPhysicsShape.h"

#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btConvexTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>

namespace Mox {

PhysicsSingleShape::~PhysicsSingleShape()
{
    if (!handedOver_)
        delete shape;
}

btCollisionShape** PhysicsSingleShape::GetCollisionShapes(unsigned int& count)
{
    count = 1;
    // The address of the member itself, valid only while this object lives.
    return &shape;
}

PhysicsBoxShape::PhysicsBoxShape(float x, float y, float z)
{
    // Sizes are full lengths and Bullet wants half extents: 2, 4 and 6 give 1, 2 and 3.
    shape = new btBoxShape(btVector3(0.5f * x, 0.5f * y, 0.5f * z));
}

PhysicsSphereShape::PhysicsSphereShape(float radius)
{
    shape = new btSphereShape(radius);
}

PhysicsCylinderShape::PhysicsCylinderShape(float x, float y, float z)
{
    shape = new btCylinderShapeZ(
        btVector3(std::fabs(0.5f * x), std::fabs(0.5f * y), std::fabs(0.5f * z)));
}

PhysicsConeShape::PhysicsConeShape(float a, float b)
{
    // Both values are halved: 2 and 4 give radius 1 and height 2.
    shape = new btConeShapeZ(0.5f * a, 0.5f * b);
}

btConvexHullShape* PhysicsReduceToHull(btTriangleMesh& triangles)
{
    // The triangle shape only feeds the hull builder; the body gets the reduced points.
    btConvexTriangleMeshShape convex(&triangles, true);
    btShapeHull hull(&convex);
    // Built with the convex shape's margin; the hull shape returned is new, and the caller owns
    // it.
    hull.buildHull(convex.getMargin());
    auto* reduced = new btConvexHullShape();
    for (int index = 0; index < hull.numVertices(); ++index)
        reduced->addPoint(hull.getVertexPointer()[index], false);
    reduced->recalcLocalAabb();
    return reduced;
}

PhysicsConvexShape::PhysicsConvexShape(const float* vertices, const uint16_t* indices,
                                       unsigned int indexCount)
{
    btTriangleMesh triangles(true, true);
    for (unsigned int first = 0; first + 2 < indexCount; first += 3)
    {
        // Vertices are packed three floats each: index 4 starts at float 12.
        const float* a = vertices + 3 * indices[first];
        const float* b = vertices + 3 * indices[first + 1];
        const float* c = vertices + 3 * indices[first + 2];
        triangles.addTriangle(btVector3(a[0], a[1], a[2]), btVector3(b[0], b[1], b[2]),
                              btVector3(c[0], c[1], c[2]), false);
    }
    shape = PhysicsReduceToHull(triangles);
}

PhysicsTriMeshShape::PhysicsTriMeshShape(std::unique_ptr<float[]> vertices,
                                         unsigned int vertexCount,
                                         std::unique_ptr<uint16_t[]> indices,
                                         unsigned int indexCount, PhysicsWorld* world)
{
    auto array = std::make_unique<btTriangleIndexVertexArray>();
    btIndexedMesh part;
    // 7 indices give 2 triangles; each triangle steps 6 bytes of 16-bit indices and each packed
    // vertex 12 bytes.
    part.m_numTriangles = int(indexCount / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.get());
    part.m_triangleIndexStride = 3 * sizeof(uint16_t);
    part.m_numVertices = int(vertexCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.get());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    array->addIndexedMesh(part, PHY_SHORT);
    shape = new btBvhTriangleMeshShape(array.get(), true, true);
    // The world keeps the mesh interface and both blocks alive, since the shape reads them in
    // place.
    world->AddTriMesh(std::move(array), std::move(vertices), std::move(indices));
}

PhysicsCompoundShape::PhysicsCompoundShape()
{
    // The compound is always at index 0, so it is the shape a body gets and the first one freed.
    shapes.Add(new btCompoundShape(true));
}

PhysicsCompoundShape::~PhysicsCompoundShape()
{
    if (handedOver_)
        return;
    // The compound refers to its children: it goes first.
    for (uint32_t index = 0; index < shapes.length; ++index)
        delete shapes.data[index];
}

btCollisionShape** PhysicsCompoundShape::GetCollisionShapes(unsigned int& count)
{
    count = shapes.length;
    return shapes.data;
}

void PhysicsCompoundShape::AddShape(IPhysicsShape* child, const float* matrix)
{
    unsigned int count = 0;
    btCollisionShape** childShapes = child->GetCollisionShapes(count);
    if (count == 0)
        return;
    // A child compound brings its own children: all of them are ours to free now.
    for (unsigned int index = 0; index < count; ++index)
        shapes.Add(childShapes[index]);
    child->HandOver();
    // Only the child's first shape is attached, at the matrix's pose; for a child compound that is
    // its own compound, which already holds its children.
    static_cast<btCompoundShape*>(shapes.data[0])
        ->addChildShape(PhysicsMatrixToTransform(matrix), childShapes[0]);
}

} // namespace Mox
