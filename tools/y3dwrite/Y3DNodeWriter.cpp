/*
 * Encodes node, scene and dynamic attribute specs into record payloads with Y3DPayloadWriter. The
 * Y3DAttributeSpec factories set the type and the one value field that type carries.
 * Y3DWriteAttributes then writes only that field for each attribute. A node payload is its visible
 * byte, 12 matrix floats, label, child names and attributes, followed by kind-specific fields. A
 * scene payload is its child and physics node name lists. The load checks read these layouts back,
 * for example skipping the node's one visible byte before its matrix.
 */
#include "y3dwrite/Y3DNodeWriter.h"

#include "scene/SDynamicAttribute.h"
#include "scenefile/Y3DNodeRecords.h"
#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DPayloadWriter.h"

namespace Mox {

namespace {

Y3DAttributeSpec Named(uint16_t type, const std::string& name)
{
    Y3DAttributeSpec attribute;
    attribute.type = type;
    attribute.name = name;
    return attribute;
}

void WriteNames(Y3DPayloadWriter& out, const std::vector<std::string>& names)
{
    // The count is written as a u16, as the load checks read scene lists with Names(2, ...).
    out.U16(uint16_t(names.size()));
    for (const std::string& name : names)
        out.String(name);
}

} // namespace

Y3DAttributeSpec Y3DAttributeSpec::Int(const std::string& name, int32_t value)
{
    Y3DAttributeSpec attribute = Named(SDynamicAttribute::TypeInt, name);
    attribute.intValue = value;
    return attribute;
}

Y3DAttributeSpec Y3DAttributeSpec::Float(const std::string& name, float value)
{
    Y3DAttributeSpec attribute = Named(SDynamicAttribute::TypeFloat, name);
    attribute.floatValue = value;
    return attribute;
}

Y3DAttributeSpec Y3DAttributeSpec::Bool(const std::string& name, bool value)
{
    Y3DAttributeSpec attribute = Named(SDynamicAttribute::TypeBool, name);
    attribute.boolValue = value;
    return attribute;
}

Y3DAttributeSpec Y3DAttributeSpec::String(const std::string& name, const std::string& value)
{
    Y3DAttributeSpec attribute = Named(SDynamicAttribute::TypeString, name);
    attribute.text = value;
    return attribute;
}

Y3DAttributeSpec Y3DAttributeSpec::Blob(const std::string& name, const std::string& bytes)
{
    Y3DAttributeSpec attribute = Named(kY3DAttributeBlob, name);
    attribute.text = bytes;
    return attribute;
}

Y3DAttributeSpec Y3DAttributeSpec::Other(uint16_t type, const std::string& name)
{
    return Named(type, name);
}

void Y3DNodeSpec::SetPosition(float x, float y, float z)
{
    // Entries 3, 7 and 11 are the last column of each of the three rows: the translation.
    rows[3] = x;
    rows[7] = y;
    rows[11] = z;
}

void Y3DWriteAttributes(Y3DPayloadWriter& out, const std::vector<Y3DAttributeSpec>& attributes)
{
    // Each attribute is written as a u16 type and a name, followed by a value that depends on the
    // type.
    out.U16(uint16_t(attributes.size()));
    for (const Y3DAttributeSpec& attribute : attributes)
    {
        out.U16(attribute.type);
        out.String(attribute.name);
        switch (attribute.type)
        {
        case SDynamicAttribute::TypeInt:
            out.I32(attribute.intValue);
            break;
        case SDynamicAttribute::TypeFloat:
            out.F32(attribute.floatValue);
            break;
        case SDynamicAttribute::TypeBool:
            out.I8(attribute.boolValue ? 1 : 0);
            break;
        case SDynamicAttribute::TypeString:
            out.String(attribute.text);
            break;
        case kY3DAttributeBlob:
            // A blob is its length as a u32 followed by the raw bytes of `text`, which may contain
            // zero bytes.
            out.U32(uint32_t(attribute.text.size()));
            out.Bytes(attribute.text.data(), attribute.text.size());
            break;
        default:
            // An unknown type has nothing after its name.
            break;
        }
    }
}

std::vector<uint8_t> Y3DEncodeNode(uint16_t kind, const Y3DNodeSpec& node)
{
    Y3DPayloadWriter out;
    out.U8(node.visible ? 1 : 0);
    for (float value : node.rows)
        out.F32(value);
    out.String(node.label);
    WriteNames(out, node.children);
    Y3DWriteAttributes(out, node.attributes);
    // Only geometry nodes carry a mesh name and only camera nodes carry the projection; other node
    // kinds end after their attributes.
    if (kind == kY3DGeometryNode)
        out.String(node.mesh);
    else if (kind == kY3DCameraNode)
    {
        out.F32(node.fieldOfView);
        out.F32(node.nearPlane);
        out.F32(node.farPlane);
    }
    return out.bytes;
}

std::vector<uint8_t> Y3DEncodeScene(const Y3DSceneSpec& scene)
{
    Y3DPayloadWriter out;
    WriteNames(out, scene.children);
    // The physics node list comes after the children. Its order is the order the player makes the
    // bodies in, which Y3DDroppedConstraints relies on.
    WriteNames(out, scene.physicsNodes);
    return out.bytes;
}

} // namespace Mox
