#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <cstdint>
#include <functional>

namespace Mox {

class Group;
struct SDynamicAttribute;
class Y3DPayload;

// The attribute type of a node record whose value is a length and bytes that no part of the
// engine reads; the other types are those of SDynamicAttribute.
constexpr uint16_t kY3DAttributeBlob = 0x2000;

// What a node record carries beyond what goes straight into the node: the mesh of a
// geometry node and the projection of a camera node, for the loader to apply.
struct Y3DNodeExtras
{
    CString meshName;
    float fieldOfView = 0;
    float nearPlane = 0;
    float farPlane = 0;
};

// Called with each child name where the record lists it, so children are resolved depth
// first while the parent's record is still being read.
using Y3DChildVisitor = std::function<void(const CString& childName)>;

// Reads the payload of a node record of `kind` (18 to 23) into `node`: visibility, local
// matrix, children (through `visitChild`), dynamic attributes, and the kind's own tail
// into `extras`. False when the payload ends early or an attribute's value passes its end;
// the node keeps what was read. `node.name` names it in the lines printed.
bool Y3DReadNodeRecord(Y3DPayload& payload, uint16_t kind, Group& node,
                       const Y3DChildVisitor& visitChild, Y3DNodeExtras& extras);

// Reads `count` dynamic attributes and appends those of a known type to `node`. An
// unknown type is reported and the next attribute is read right after its name.
bool Y3DReadAttributes(Y3DPayload& payload, uint16_t count, Group& node);
// The same for an owner other than a node, named `owner` in the lines printed; with no
// list to append to, the attributes are read and dropped.
bool Y3DReadAttributes(Y3DPayload& payload, uint16_t count, const CString& owner,
                       Array<SDynamicAttribute*, true, true>* into);

} // namespace Mox
