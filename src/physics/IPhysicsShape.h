#pragma once
#include "foundation/Array.h"

#include <cstdint>
#include <memory>

class btCollisionShape;
class btConvexHullShape;
class btTriangleMesh;

namespace Mox {

class PhysicsWorld;

// A body's collision geometry as one or more Bullet shapes, the first being the one a
// body is built on. Until a body or a compound takes them, the shape object owns its
// Bullet shapes and frees them with itself; afterwards they belong to the taker.
class IPhysicsShape
{
public:
    IPhysicsShape() = default;
    virtual ~IPhysicsShape() = default;
    IPhysicsShape(const IPhysicsShape&) = delete;
    IPhysicsShape& operator=(const IPhysicsShape&) = delete;

    virtual btCollisionShape** GetCollisionShapes(unsigned int& count) = 0;
    // Called by whoever takes the Bullet shapes over: this object then leaves them alone.
    void HandOver() { handedOver_ = true; }

protected:
    bool handedOver_ = false;
};

// The shapes made of one Bullet shape.
class PhysicsSingleShape : public IPhysicsShape
{
public:
    ~PhysicsSingleShape() override;
    btCollisionShape** GetCollisionShapes(unsigned int& count) override;

    btCollisionShape* shape = nullptr;
};

// A box of full sizes x, y, z.
class PhysicsBoxShape : public PhysicsSingleShape
{
public:
    PhysicsBoxShape(float x, float y, float z);
};

// A sphere of the radius given (not halved).
class PhysicsSphereShape : public PhysicsSingleShape
{
public:
    explicit PhysicsSphereShape(float radius);
};

// A cylinder along Z of full sizes x, y, z: radius from x, half height from z. The sizes
// may come negated from a scene file; Bullet gets their magnitudes, since a negative
// half extent turns the bounding box inside out and the body never collides.
class PhysicsCylinderShape : public PhysicsSingleShape
{
public:
    PhysicsCylinderShape(float x, float y, float z);
};

// A cone along Z: radius a/2 and whole height b/2, centred on the origin.
class PhysicsConeShape : public PhysicsSingleShape
{
public:
    PhysicsConeShape(float a, float b);
};

// The convex hull of indexed triangles (tightly packed x, y, z triples, 16-bit indices,
// three per triangle; a trailing group of fewer than three is ignored), reduced once to
// a small point set. The arrays are copied; every index must name a vertex.
class PhysicsConvexShape : public PhysicsSingleShape
{
public:
    PhysicsConvexShape(const float* vertices, const uint16_t* indices, unsigned int indexCount);
};

// A static triangle mesh over the arrays given, which it passes, with the index and
// vertex array made over them, to `world`: they must live as long as its bodies. Every
// index must name one of the `vertexCount` vertices.
class PhysicsTriMeshShape : public PhysicsSingleShape
{
public:
    PhysicsTriMeshShape(std::unique_ptr<float[]> vertices, unsigned int vertexCount,
                        std::unique_ptr<uint16_t[]> indices, unsigned int indexCount,
                        PhysicsWorld* world);
};

// Shapes put together, each placed by a matrix: element 0 of `shapes` is the compound,
// the others its children in order of addition.
class PhysicsCompoundShape : public IPhysicsShape
{
public:
    PhysicsCompoundShape();
    ~PhysicsCompoundShape() override;
    btCollisionShape** GetCollisionShapes(unsigned int& count) override;

    // Places the child's first Bullet shape at `matrix` (16 floats, column-major) and
    // takes every Bullet shape of the child; the child object stays the caller's.
    void AddShape(IPhysicsShape* child, const float* matrix);

    Array<btCollisionShape*, false, true> shapes;
};

// The hull of the triangles, reduced once to a small point set; a new shape the caller owns.
btConvexHullShape* PhysicsReduceToHull(btTriangleMesh& triangles);

} // namespace Mox
