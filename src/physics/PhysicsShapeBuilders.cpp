/*
 * Builds world bodies straight from scene meshes. Sphere, cylinder and cone sizes come from the
 * meshes' bounding boxes through MeshExtent. The convex and static triangle bodies read each
 * mesh's positions and 16-bit indices once ReadablePositions has vetted the mesh. Dynamic shapes
 * go through AddBuiltBody, which hands the shape to the world, checks for room and adds a body
 * that follows the node, while the static mesh gets a fixed body over an interface pointing into
 * the meshes' own blocks.
 */
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "scene/SMesh.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// The largest corner of the meshes' boxes, axis by axis: each mesh is taken as centred
// on its node, so that corner is already the half size.
btVector3 MeshExtent(SMesh** meshes, unsigned int count)
{
    // Starts far below any real coordinate so the first mesh's corner always wins; with count 0
    // the result stays at this value.
    float extent[3] = {-1000000000.0f, -1000000000.0f, -1000000000.0f};
    for (unsigned int index = 0; index < count; ++index)
    {
        float low[3] = {0, 0, 0};
        float high[3] = {extent[0], extent[1], extent[2]};
        SMeshGetABB(meshes[index], low[0], low[1], low[2], high[0], high[1], high[2]);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (high[axis] > extent[axis])
                extent[axis] = high[axis];
        }
    }
    return btVector3(extent[0], extent[1], extent[2]);
}

// The position offset of a mesh whose 16-bit triangles can be read safely, or -1. The
// other index widths are reported as the engine never supported them; a mesh without
// positions, or with an index naming no vertex, is passed over with its own line, since
// reading it would run before or past its vertex block.
int ReadablePositions(const SMesh& mesh)
{
    switch (IndexWidthCode(mesh.indxKind))
    {
    case kIndexWidth16:
        break;
    case kIndexWidth8:
        std::printf("physics error - ubyte-indx not supported!\n");
        return -1;
    case kIndexWidth32:
        std::printf("physics error - uint-indx not supported!\n");
        return -1;
    default:
        return -1;
    }
    const int offset =
        mesh.vertices ? FindVtxComponent(mesh.format, mesh.stride, kVtxPosition, 0) : -1;
    if (offset < 0)
    {
        std::printf("physics error - mesh without positions left out\n");
        return -1;
    }
    if (mesh.indxCount > 0 && !mesh.indices)
    {
        std::printf("physics error - mesh without index block left out\n");
        return -1;
    }
    uint32_t position;
    uint32_t vertex;
    if (!SMeshIndicesNameVertices(mesh, position, vertex))
    {
        std::printf("physics error - index %u names vertex %u of %u, mesh left out\n", position,
                    vertex, mesh.vtxCount);
        return -1;
    }
    return offset;
}

btVector3 PositionOf(const SMesh& mesh, int offset, uint16_t vertex)
{
    float xyz[3];
    // memcpy reads the three floats wherever the stride puts them, aligned or not: stride 32,
    // offset 0 and vertex 5 read bytes 160 to 171.
    std::memcpy(xyz, mesh.vertices + size_t(vertex) * mesh.stride + size_t(offset), sizeof(xyz));
    return btVector3(xyz[0], xyz[1], xyz[2]);
}

uint16_t IndexAt(const SMesh& mesh, uint32_t position)
{
    uint16_t vertex;
    // Indices are 2 bytes each, read without regard to alignment: position 7 reads bytes 14 and
    // 15.
    std::memcpy(&vertex, mesh.indices + 2 * size_t(position), sizeof(vertex));
    return vertex;
}

} // namespace

PhysicsMotionState* PhysicsWorld::AddBuiltBody(btCollisionShape* shape, float mass, Group* node)
{
    // The world takes the shape before the room check, so the shape is freed with the world even
    // when no body is made and null is returned.
    collisionShapes.emplace_back(shape);
    if (!HasRoomFor(node->name))
        return nullptr;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (mass != 0.0f)
        shape->calculateLocalInertia(mass, inertia);
    // A null matrix is fine because the start pose comes from the node; node must not be null, as
    // its name is read above.
    auto* motionState = new PhysicsMotionState(node, nullptr, node->name);
    auto* body = new btRigidBody(
        btRigidBody::btRigidBodyConstructionInfo(mass, motionState, shape, inertia));
    dynamicsWorld->addRigidBody(body);
    rigidBodies.push_back(body);
    return motionState;
}

void PhysicsWorld::AddBox(float x, float y, float z, float mass, Group* node)
{
    AddBuiltBody(new btBoxShape(btVector3(0.5f * x, 0.5f * y, 0.5f * z)), mass, node);
}

void PhysicsWorld::AddSphere(SMesh** meshes, unsigned int count, float mass, Group* node)
{
    const btVector3 extent = MeshExtent(meshes, count);
    // The radius is the largest half size: extents (1, 2, 0.5) give a radius of 2.
    AddBuiltBody(new btSphereShape(extent[extent.maxAxis()]), mass, node);
}

void PhysicsWorld::AddCylinder(SMesh** meshes, unsigned int count, float mass, Group* node)
{
    AddBuiltBody(new btCylinderShapeZ(MeshExtent(meshes, count)), mass, node);
}

void PhysicsWorld::AddCone(SMesh** meshes, unsigned int count, float mass, Group* node)
{
    const btVector3 extent = MeshExtent(meshes, count);
    // The cone gets the x extent as its radius and the z extent as its height along Z.
    AddBuiltBody(new btConeShapeZ(extent.x(), extent.z()), mass, node);
}

void PhysicsWorld::AddConvex(SMesh** meshes, unsigned int count, float mass, Group* node)
{
    // Bullet's triangle store with 32-bit indices and four-component vertices; it only feeds the
    // hull and is freed on return.
    btTriangleMesh triangles(true, true);
    unsigned int vertexTotal = 0;
    for (unsigned int index = 0; index < count; ++index)
    {
        const SMesh& mesh = *meshes[index];
        vertexTotal += mesh.vtxCount;
        const int offset = ReadablePositions(mesh);
        if (offset < 0)
            continue;
        // Whole triangles only: with 7 indices, triangles start at 0 and 3, and index 6 is left
        // over.
        for (uint32_t first = 0; first + 2 < mesh.indxCount; first += 3)
            triangles.addTriangle(PositionOf(mesh, offset, IndexAt(mesh, first)),
                                  PositionOf(mesh, offset, IndexAt(mesh, first + 1)),
                                  PositionOf(mesh, offset, IndexAt(mesh, first + 2)), false);
    }
    // No triangle, no hull: a body on an empty point set would have no extent at all.
    if (triangles.getNumTriangles() == 0)
        return;
    btConvexHullShape* hull = PhysicsReduceToHull(triangles);
    std::printf("physics: convex-mesh: %u -> %i\n", vertexTotal, hull->getNumVertices());
    AddBuiltBody(hull, mass, node);
}

void PhysicsWorld::AddStaticTriangleMesh(SMesh** meshes, unsigned int count, Group* node)
{
    auto array = std::make_unique<btTriangleIndexVertexArray>();
    for (unsigned int index = 0; index < count; ++index)
    {
        const SMesh& mesh = *meshes[index];
        const int offset = ReadablePositions(mesh);
        // A mesh with fewer than 3 indices has no whole triangle, so it adds no part.
        if (offset < 0 || mesh.indxCount < 3)
            continue;
        btIndexedMesh part;
        part.m_numTriangles = int(mesh.indxCount / 3);
        part.m_triangleIndexBase = mesh.indices;
        part.m_triangleIndexStride = 3 * sizeof(uint16_t);
        part.m_numVertices = int(mesh.vtxCount);
        // Nothing is copied: Bullet reads positions in place from the mesh's interleaved vertex
        // block, starting at the position offset and stepping by the vertex stride, so those
        // blocks must last as long as the body.
        part.m_vertexBase = mesh.vertices + offset;
        part.m_vertexStride = int(mesh.stride);
        part.m_indexType = PHY_SHORT;
        part.m_vertexType = PHY_FLOAT;
        array->addIndexedMesh(part, PHY_SHORT);
    }
    // Without a part the tree would be built over nothing.
    if (array->getNumSubParts() == 0 || !HasRoomFor(node->name))
        return;
    // The shape keeps only the array's pointer, and the array object stays where it is when its
    // owner moves into meshInterfaces below.
    auto* shape = new btBvhTriangleMeshShape(array.get(), true, true);
    collisionShapes.emplace_back(shape);
    // Mass 0 and no motion state give a static body whose pose is set once from the node and does
    // not follow the node afterwards.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    auto* body = new btRigidBody(info);
    body->setWorldTransform(PhysicsMatrixToTransform(node->GetLocal()));
    dynamicsWorld->addRigidBody(body);
    meshInterfaces.push_back(std::move(array));
    rigidBodies.push_back(body);
}

} // namespace Mox
