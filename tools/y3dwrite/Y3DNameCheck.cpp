#include "y3dwrite/Y3DNameCheck.h"

#include "scenefile/Y3DRecordKinds.h"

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
        return kind >= kY3DBoxShape && kind <= kY3DTriangleMeshShape;
    case Y3DNameKind::Constraint:
        return kind == kY3DHingeConstraint || kind == kY3DPointConstraint;
    }
    return false;
}

const char* KindWord(Y3DNameKind kind)
{
    switch (kind)
    {
    case Y3DNameKind::Node:
        return "node";
    case Y3DNameKind::Mesh:
        return "mesh";
    case Y3DNameKind::Material:
        return "material";
    case Y3DNameKind::Texture:
        return "texture";
    case Y3DNameKind::PhysicsNode:
        return "physics node";
    case Y3DNameKind::Shape:
        return "shape";
    case Y3DNameKind::Constraint:
        return "constraint";
    }
    return "record";
}

} // namespace

std::vector<std::string> Y3DUndefinedNames(const Y3DFolderSpec& folder)
{
    std::set<std::pair<Y3DNameKind, std::string>> defined;
    constexpr Y3DNameKind kKinds[] = {
        Y3DNameKind::Node,        Y3DNameKind::Mesh,  Y3DNameKind::Material,   Y3DNameKind::Texture,
        Y3DNameKind::PhysicsNode, Y3DNameKind::Shape, Y3DNameKind::Constraint,
    };
    for (const Y3DFileSpec& file : folder.files)
        for (const Y3DRecordSpec& record : file.records)
            for (Y3DNameKind kind : kKinds)
                if (KindFits(kind, record.kind))
                    defined.insert({kind, record.name});

    std::vector<std::string> lines;
    for (const Y3DNameUse& use : folder.nameUses)
    {
        if (defined.count({use.kind, use.name}) != 0)
            continue;
        lines.push_back("line " + std::to_string(use.line) + ": \"" + use.user + "\" uses " +
                        KindWord(use.kind) + " \"" + use.name +
                        "\", which nothing in the description defines");
    }
    return lines;
}

} // namespace Mox
