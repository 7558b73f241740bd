#include "y3dwrite/Y3DNameCheck.h"

#include "scenefile/Y3DRecordKinds.h"

#include <iterator>
#include <set>
#include <utility>

namespace Mox {

namespace {

bool KindFits(Y3DNameKind wanted, uint16_t kind)
{
    switch (wanted)
    {
    case Y3DNameKind::Node:
        return kind >= kY3DGroupNode && kind <= kY3DLastNode;
    case Y3DNameKind::Mesh:
        return kind == kY3DMesh;
    case Y3DNameKind::Material:
        return kind == kY3DMaterial;
    case Y3DNameKind::Texture:
        return kind == kY3DTexture;
    case Y3DNameKind::PhysicsNode:
        return kind == kY3DPhysicsNode;
    case Y3DNameKind::Shape:
        return kind >= kY3DBoxShape && kind <= kY3DTriangleMeshShape && (kind & 0xFF) == 0;
    case Y3DNameKind::Constraint:
        return kind == kY3DHingeConstraint || kind == kY3DPointConstraint;
    }
    return false;
}

// What each kind of use is called in a warning, in the enumeration's order.
constexpr const char* kKindWords[] = {
    "node", "mesh", "material", "texture", "physics node", "shape", "constraint",
};

} // namespace

std::vector<std::string> Y3DUndefinedNames(const Y3DFolderSpec& folder)
{
    std::set<std::pair<Y3DNameKind, std::string>> defined;
    for (const Y3DFileSpec& file : folder.files)
        for (const Y3DRecordSpec& record : file.records)
            for (size_t kind = 0; kind < std::size(kKindWords); ++kind)
                if (KindFits(Y3DNameKind(kind), record.kind))
                    defined.insert({Y3DNameKind(kind), record.name});

    std::vector<std::string> lines;
    for (const Y3DNameUse& use : folder.nameUses)
    {
        if (defined.count({use.kind, use.name}) != 0)
            continue;
        lines.push_back("line " + std::to_string(use.line) + ": \"" + use.user + "\" uses " +
                        kKindWords[size_t(use.kind)] + " \"" + use.name +
                        "\", which nothing in the description defines");
    }
    return lines;
}

} // namespace Mox
