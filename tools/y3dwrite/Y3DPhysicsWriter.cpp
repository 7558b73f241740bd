/*
 * Turns physics node, shape and constraint specs into record payloads. Each one writes its fields
 * in a fixed order through a Y3DPayloadWriter and returns the bytes. Counts are not checked here;
 * the typed-record blocks keep lists within their fields before encoding.
 */
#include "y3dwrite/Y3DPhysicsWriter.h"

#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DPayloadWriter.h"

namespace Mox {

namespace {

void WriteShortNames(Y3DPayloadWriter& out, const std::vector<std::string>& names)
{
    // The count takes one byte, so lists are kept to 255 names before this is called.
    out.U8(uint8_t(names.size()));
    for (const std::string& name : names)
        out.String(name);
}

} // namespace

std::vector<uint8_t> Y3DEncodePhysicsNode(const Y3DPhysicsNodeSpec& node)
{
    Y3DPayloadWriter out;
    out.I8(node.noContactResponse ? 1 : 0);
    out.I8(node.neverSleep ? 1 : 0);
    out.F32(node.mass);
    out.F32(node.friction);
    out.F32(node.restitution);
    out.F32(node.linearDamping);
    out.F32(node.angularDamping);
    WriteShortNames(out, node.shapes);
    WriteShortNames(out, node.constraints);
    Y3DWriteAttributes(out, node.attributes);
    return out.bytes;
}

void Y3DShapeSpec::SetPosition(float x, float y, float z)
{
    // The 12 floats are three rows of four, and the last float of each row (indices 3, 7, 11) is
    // the translation.
    rows[3] = x;
    rows[7] = y;
    rows[11] = z;
}

std::vector<uint8_t> Y3DEncodeShape(const Y3DShapeSpec& shape)
{
    Y3DPayloadWriter out;
    for (float value : shape.rows)
        out.F32(value);
    if (shape.kind == kY3DConvexShape || shape.kind == kY3DTriangleMeshShape)
    {
        // Vertices are stored as flat x, y, z floats, so 9 floats give a count of 3. Indices are
        // always written 16 bits wide, whatever indexByte says.
        out.U32(uint32_t(shape.vertices.size() / 3));
        out.U8(shape.indexByte);
        out.U32(uint32_t(shape.indices.size()));
        for (float value : shape.vertices)
            out.F32(value);
        for (uint16_t index : shape.indices)
            out.U16(index);
    }
    else
    {
        for (float value : shape.sizes)
            out.F32(value);
    }
    return out.bytes;
}

std::vector<uint8_t> Y3DEncodeConstraint(const Y3DConstraintSpec& constraint)
{
    Y3DPayloadWriter out;
    out.String(constraint.other);
    for (float value : constraint.pivot)
        out.F32(value);
    // Point constraints carry no axis, so their payload ends after the pivot.
    if (constraint.kind != kY3DPointConstraint)
    {
        for (float value : constraint.axis)
            out.F32(value);
    }
    return out.bytes;
}

} // namespace Mox
