#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "render/IRenderManager.h"
#include "scene/Group.h"
#include "scene/SMesh.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DNodeRecords.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordError.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Mox {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kLargestValue = 1000000.0f;
// A hinge axis is a direction: shorter than this it has none, and Bullet's hinge then
// turns its bodies into NaN, or drops them.
constexpr double kShortestAxis = 1e-6;

bool IsShapeKind(uint16_t kind)
{
    return kind >= kY3DBoxShape && kind <= kY3DTriangleMeshShape && (kind & 0xFF) == 0;
}

// Reads `count` floats. A value that is not finite, or beyond a hundred times the world's
// extent, is refused with the record's line: Bullet turns such values into bounds and
// contact searches that are no numbers, and some of those read outside its arrays.
bool ReadFloats(Y3DPayload& payload, const CString& record, const char* what, float* out,
                unsigned int count)
{
    for (unsigned int index = 0; index < count; ++index)
    {
        if (!payload.ReadF32(out[index]))
            return false;
        if (!(std::fabs(out[index]) <= kLargestValue))
        {
            Y3DRecordError(record, "%s value %u is not a number from -%g to %g", what, index,
                           double(kLargestValue), double(kLargestValue));
            return false;
        }
    }
    return true;
}

// Sizes of a box, sphere or cone: Bullet builds a shape of a negative size that other
// bodies fall through.
bool ReadSizes(Y3DPayload& payload, const CString& record, float* out, unsigned int count)
{
    if (!ReadFloats(payload, record, "size", out, count))
        return false;
    for (unsigned int index = 0; index < count; ++index)
    {
        if (out[index] < 0.0f)
        {
            Y3DRecordError(record, "size value %u is below 0", index);
            return false;
        }
    }
    return true;
}

// A name count is only believed when the payload still holds a byte for each name.
bool CountFits(const Y3DPayload& payload, const CString& record, const char* what,
               unsigned int count, unsigned int leastBytes)
{
    if (payload.Holds(count, leastBytes))
        return true;
    Y3DRecordError(record, "%u %s pass the end of the record", count, what);
    return false;
}

// The mesh data of a convex or triangle-mesh shape: counts checked against the bytes
// left before anything is allocated, every index against the vertex count.
bool ReadMeshData(Y3DPayload& payload, const CString& record, std::unique_ptr<float[]>& vertices,
                  uint32_t& vertexCount, std::unique_ptr<uint16_t[]>& indices, uint32_t& indexCount)
{
    int8_t indexByte;
    if (!payload.ReadU32(vertexCount) || !payload.ReadI8(indexByte) || !payload.ReadU32(indexCount))
        return false;
    // 16-bit indices are the only width a shape is read with.
    if (IndexWidthCode(uint8_t(indexByte)) != kIndexWidth16)
        return false;
    if (!payload.Holds(uint64_t(vertexCount) * 3, sizeof(float)) ||
        !payload.Holds(uint64_t(vertexCount) * 3 * sizeof(float) + uint64_t(indexCount) * 2, 1))
    {
        Y3DRecordError(record, "%u vertices and %u indices pass the end of the record", vertexCount,
                       indexCount);
        return false;
    }
    // Fewer than three indices make no triangle: Bullet would build a shape of nothing.
    if (indexCount < 3)
    {
        Y3DRecordError(record, "%u indices make no triangle", indexCount);
        return false;
    }
    vertices.reset(new float[size_t(vertexCount) * 3]);
    indices.reset(new uint16_t[indexCount]);
    if (!ReadFloats(payload, record, "vertex", vertices.get(), vertexCount * 3))
        return false;
    for (uint32_t position = 0; position < indexCount; ++position)
    {
        if (!payload.ReadU16(indices[position]))
            return false;
        if (indices[position] >= vertexCount)
        {
            Y3DRecordError(record, "index %u names vertex %u of %u", position,
                           unsigned(indices[position]), vertexCount);
            return false;
        }
    }
    return true;
}

// Reads the rest of the record of a body that is not made, so that nothing of it is made.
// Its constraints are refused with their line when the world has no room for the body;
// when the body is there already, its constraints are too, and nothing is said of them.
bool SkipRefusedPhysicsNode(Y3DPayload& payload, const CString& name, uint8_t shapeCount,
                            bool sayConstraints)
{
    CString skipped;
    for (unsigned int index = 0; index < shapeCount; ++index)
    {
        if (!payload.ReadString(skipped))
            return false;
    }
    uint8_t constraintCount;
    if (!payload.ReadU8(constraintCount) ||
        !CountFits(payload, name, "constraint names", constraintCount, 1))
        return false;
    for (unsigned int index = 0; index < constraintCount; ++index)
    {
        if (!payload.ReadString(skipped))
            return false;
        if (sayConstraints)
            Y3DPrintConstraintNotResolved(skipped);
    }
    uint16_t attributeCount;
    return payload.ReadU16(attributeCount) &&
           CountFits(payload, name, "attributes", attributeCount, 3) &&
           Y3DReadAttributes(payload, attributeCount, name, nullptr);
}

} // namespace

bool Y3DFile::ResolvePhysicsNodeRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    Y3DOpenedPayload opened;
    if (!renderManager || !OpenNamedPayload(name, kY3DPhysicsNode, opened))
        return false;
    Y3DPayload& payload = opened.payload;

    int8_t noContactResponse;
    int8_t neverSleep;
    // Mass, friction, restitution, linear damping, angular damping.
    float values[5];
    uint8_t shapeCount;
    if (!payload.ReadI8(noContactResponse) || !payload.ReadI8(neverSleep) ||
        !ReadFloats(payload, name, "body", values, 5) || !payload.ReadU8(shapeCount) ||
        !CountFits(payload, name, "shape names", shapeCount, 1))
        return false;
    // Bullet takes a negative mass for a body that falls through what it lands on.
    if (values[0] < 0.0f)
    {
        Y3DRecordError(name, "mass %g is below 0", double(values[0]));
        return false;
    }

    PhysicsWorld* world = renderManager->GetPhysicsWorld();
    // Asked before anything is built: a refused body makes no node, shape or constraint,
    // and a scene listing one body thousands of times costs no more than the bodies
    // that fit.
    if (!world->HasRoomFor(name))
        return SkipRefusedPhysicsNode(payload, name, shapeCount, true);
    // The node first, then the shapes: a node's lines come before a shape's. A node that
    // moves with a body already (two loaded scenes list its physics node) gets no second:
    // it would follow one body while its handle moved the other.
    Group* node = ResolveGroupRef(name);
    if (node && world->GetMotionStateOfNode(node))
    {
        Y3DRecordError(name, "node \"%s\" has a body already; no second one is made",
                       node->name.Data());
        return SkipRefusedPhysicsNode(payload, name, shapeCount, false);
    }
    float bodyMatrix[16];
    std::copy(kIdentity, kIdentity + 16, bodyMatrix);
    PhysicsMotionState* motionState = nullptr;
    const auto makeBody = [&](IPhysicsShape* shape) {
        motionState =
            world->CreateRigidBody(noContactResponse != 0, neverSleep != 0, values[0], values[1],
                                   values[2], values[3], values[4], node, shape, bodyMatrix, name);
    };

    if (shapeCount == 1)
    {
        CString shapeName;
        if (!payload.ReadString(shapeName))
            return false;
        std::unique_ptr<IPhysicsShape> shape(ResolvePhysicsShapeRef(shapeName, bodyMatrix));
        if (shape)
            makeBody(shape.get());
        else
            Y3DPrintPhysicsShapeNotResolved(shapeName);
    }
    else
    {
        // The first shape places the body and sits at its origin; the later ones keep
        // their own matrices, relative to the body.
        auto compound = std::make_unique<PhysicsCompoundShape>();
        for (unsigned int index = 0; index < shapeCount; ++index)
        {
            CString shapeName;
            if (!payload.ReadString(shapeName))
                return false;
            float ownMatrix[16];
            std::unique_ptr<IPhysicsShape> shape(
                ResolvePhysicsShapeRef(shapeName, index == 0 ? bodyMatrix : ownMatrix));
            if (!shape)
            {
                Y3DPrintPhysicsShapeNotResolved(shapeName);
                continue;
            }
            compound->AddShape(shape.get(), index == 0 ? kIdentity : ownMatrix);
        }
        makeBody(compound.get());
    }

    uint8_t constraintCount;
    if (!payload.ReadU8(constraintCount) ||
        !CountFits(payload, name, "constraint names", constraintCount, 1))
        return false;
    for (unsigned int index = 0; index < constraintCount; ++index)
    {
        CString constraintName;
        if (!payload.ReadString(constraintName))
            return false;
        if (!ResolvePhysicsConstraint(constraintName, name))
            Y3DPrintConstraintNotResolved(constraintName);
    }

    // Each attribute takes at least its type and a name's terminator. Without a body they
    // are read and dropped.
    uint16_t attributeCount;
    return payload.ReadU16(attributeCount) &&
           CountFits(payload, name, "attributes", attributeCount, 3) &&
           Y3DReadAttributes(payload, attributeCount, name,
                             motionState ? &motionState->attributes : nullptr);
}

IPhysicsShape* Y3DFile::ResolvePhysicsShapeRef(const CString& name, float* matrix)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (!renderManager)
        return nullptr;
    // The first record of the name in the shape range whose header kind is a shape kind;
    // another kind of the range is passed over.
    std::unique_ptr<Y3DOpenedPayload> opened;
    for (Y3DRecordRef at; FindRecord(name, kY3DBoxShape, kY3DTriangleMeshShape, at); ++at.record)
    {
        auto candidate = std::make_unique<Y3DOpenedPayload>();
        if (OpenPayload(at, *candidate, false) && IsShapeKind(candidate->header.kind))
        {
            opened = std::move(candidate);
            break;
        }
    }
    if (!opened)
        return nullptr;
    Y3DPayload& payload = opened->payload;
    const uint16_t kind = opened->header.kind;

    float rows[12];
    if (!ReadFloats(payload, name, "matrix", rows, 12))
        return nullptr;
    if (matrix)
    {
        // Rows in the file, columns in memory, as for a node record.
        std::copy(kIdentity, kIdentity + 16, matrix);
        for (unsigned int k = 0; k < 12; ++k)
            matrix[4 * (k % 4) + k / 4] = rows[k];
    }

    float sizes[3];
    switch (kind)
    {
    case kY3DBoxShape:
        if (!ReadSizes(payload, name, sizes, 3))
            return nullptr;
        return new PhysicsBoxShape(sizes[0], sizes[1], sizes[2]);
    case kY3DSphereShape:
        if (!ReadSizes(payload, name, sizes, 1))
            return nullptr;
        return new PhysicsSphereShape(sizes[0]);
    case kY3DCylinderShape:
        // The file stores the first value negated, and Bullet takes the cylinder's sizes
        // by their magnitudes, so either sign stands.
        if (!ReadFloats(payload, name, "size", sizes, 3))
            return nullptr;
        return new PhysicsCylinderShape(-sizes[0], sizes[1], sizes[2]);
    case kY3DConeShape:
        if (!ReadSizes(payload, name, sizes, 2))
            return nullptr;
        return new PhysicsConeShape(sizes[0], sizes[1]);
    default:
        break;
    }

    std::unique_ptr<float[]> vertices;
    std::unique_ptr<uint16_t[]> indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    if (!ReadMeshData(payload, name, vertices, vertexCount, indices, indexCount))
        return nullptr;
    if (kind == kY3DConvexShape)
        return new PhysicsConvexShape(vertices.get(), indices.get(), indexCount);
    // The arrays go with the shape to the world, which keeps them as long as its bodies.
    return new PhysicsTriMeshShape(std::move(vertices), vertexCount, std::move(indices), indexCount,
                                   renderManager->GetPhysicsWorld());
}

bool Y3DFile::ResolvePhysicsConstraint(const CString& constraintName, const CString& nodeName)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (!renderManager)
        return false;
    Y3DRecordRef at;
    if (!FindRecord(constraintName, kY3DHingeConstraint, kY3DPointConstraint, at))
        return false;
    Y3DOpenedPayload opened;
    if (!OpenPayload(at, opened, false))
        return false;
    Y3DPayload& payload = opened.payload;

    CString other;
    float pivot[3];
    if (!payload.ReadString(other) || !ReadFloats(payload, constraintName, "pivot", pivot, 3))
        return false;
    PhysicsWorld* world = renderManager->GetPhysicsWorld();
    const SVector3 pivotVector(pivot[0], pivot[1], pivot[2]);
    if (opened.header.kind == kY3DPointConstraint)
    {
        if (other.Length() > 0)
            world->AddPointConstraint(other, nodeName, pivotVector);
        else
            world->AddPointConstraint(nodeName, pivotVector);
        return true;
    }
    float axis[3];
    if (!ReadFloats(payload, constraintName, "axis", axis, 3))
        return false;
    // Bullet's hinge takes its axis as a unit vector: one far from length 1 holds nothing
    // or flies apart, so only the direction is passed on.
    const double length = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] +
                                    double(axis[2]) * axis[2]);
    if (length < kShortestAxis)
    {
        Y3DRecordError(constraintName, "axis has no direction");
        return false;
    }
    const SVector3 axisVector(float(axis[0] / length), float(axis[1] / length),
                              float(axis[2] / length));
    if (other.Length() > 0)
        world->AddHingeConstraint(other, nodeName, pivotVector, axisVector);
    else
        world->AddHingeConstraint(nodeName, pivotVector, axisVector);
    return true;
}

} // namespace Mox
