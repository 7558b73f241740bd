/*
 * Decodes node records from a scene payload: a visibility byte, the top three rows of the local
 * matrix, the child names, the dynamic attributes, and a tail that depends on the node kind.
 * ReadAttributeValue decodes attributes one at a time. It turns known types into SDynamicAttribute
 * objects and skips blob bytes. Any short read stops the record with false, and whatever was
 * already written to the node stays.
 */
#include "scenefile/Y3DNodeRecords.h"

#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordError.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstdio>

namespace Mox {

namespace {

// Reads one attribute's value; false when it passes the end of the payload. `made` stays
// null for a type that makes no attribute.
bool ReadAttributeValue(Y3DPayload& payload, uint16_t type, const CString& name,
                        const CString& owner, SDynamicAttribute*& made, bool& known)
{
    // Set first, so every case except default reports a known type.
    known = true;
    switch (type)
    {
    case SDynamicAttribute::TypeInt:
    {
        int32_t value;
        if (!payload.ReadI32(value))
            return false;
        made = SDynamicAttribute::MakeInt(name.Data(), value);
        return true;
    }
    case SDynamicAttribute::TypeFloat:
    {
        float value;
        if (!payload.ReadF32(value))
            return false;
        made = SDynamicAttribute::MakeFloat(name.Data(), value);
        return true;
    }
    case SDynamicAttribute::TypeBool:
    {
        int8_t value;
        if (!payload.ReadI8(value))
            return false;
        made = SDynamicAttribute::MakeBool(name.Data(), value != 0);
        return true;
    }
    case SDynamicAttribute::TypeString:
    {
        CString value;
        if (!payload.ReadString(value))
            return false;
        made = SDynamicAttribute::MakeString(name.Data(), value.Data());
        return true;
    }
    case kY3DAttributeBlob:
    {
        uint32_t length;
        if (!payload.ReadU32(length))
            return false;
        // The blob length is checked against the payload before skipping, so an oversized blob is
        // reported by attribute name rather than failing without a line.
        if (!payload.Holds(length, 1))
        {
            Y3DRecordError(owner, "attribute \"%s\" of %u bytes passes the end of the record",
                           name.Data(), length);
            return false;
        }
        return payload.Skip(length);
    }
    default:
        // An unknown type carries no value this reader can size, so nothing is consumed and the
        // next attribute's type is read right after this name.
        known = false;
        return true;
    }
}

} // namespace

bool Y3DReadAttributes(Y3DPayload& payload, uint16_t count, Group& node)
{
    return Y3DReadAttributes(payload, count, node.name, &node.attributes);
}

bool Y3DReadAttributes(Y3DPayload& payload, uint16_t count, const CString& owner,
                       Array<SDynamicAttribute*, true, true>* into)
{
    for (unsigned int index = 0; index < count; ++index)
    {
        uint16_t type;
        CString name;
        if (!payload.ReadU16(type) || !payload.ReadString(name))
            return false;
        SDynamicAttribute* made = nullptr;
        bool known;
        if (!ReadAttributeValue(payload, type, name, owner, made, known))
            return false;
        if (!known)
            std::printf("\t[%s] dynamic-attr: ERROR unsupported type[%u]!\n", owner.Data(),
                        unsigned(type));
        // With no list, every attribute made is deleted, so the attributes are parsed only to move
        // past them.
        if (made && into)
            into->Add(made);
        else
            delete made;
    }
    return true;
}

bool Y3DReadNodeRecord(Y3DPayload& payload, uint16_t kind, Group& node,
                       const Y3DChildVisitor& visitChild, Y3DNodeExtras& extras)
{
    uint8_t visible;
    if (!payload.ReadU8(visible))
        return false;
    node.visible = visible != 0;

    // The file gives the top three rows of the transform, row by row; the matrix is
    // column-major, so file float k lands at column k % 4, row k / 4. The bottom row keeps
    // what the node was made with.
    float* local = node.GetLocal();
    // For example, file float 5 is row 1, column 1, at index 4*1+1 = 5. File float 3 is row 0,
    // column 3, at index 12.
    for (unsigned int k = 0; k < 12; ++k)
    {
        if (!payload.ReadF32(local[4 * (k % 4) + k / 4]))
            return false;
    }

    uint16_t childCount;
    // The string after the matrix is skipped unread.
    if (!payload.SkipString() || !payload.ReadU16(childCount))
        return false;
    CString childName;
    for (unsigned int child = 0; child < childCount; ++child)
    {
        if (!payload.ReadString(childName))
            return false;
        // One childName buffer is reused for every child, so a visitor that keeps the name must
        // copy it before the next read overwrites it.
        visitChild(childName);
    }

    uint16_t attributeCount;
    if (!payload.ReadU16(attributeCount) || !Y3DReadAttributes(payload, attributeCount, node))
        return false;

    // Only geometry and camera nodes have a tail; every other kind ends after its attributes.
    if (kind == kY3DGeometryNode)
        return payload.ReadString(extras.meshName);
    if (kind == kY3DCameraNode)
        return payload.ReadF32(extras.fieldOfView) && payload.ReadF32(extras.nearPlane) &&
               payload.ReadF32(extras.farPlane);
    return true;
}

} // namespace Mox
