/*
 * Checks names across a folder spec and reports problems as text lines. Y3DDoubleDefinitions flags
 * records whose names collide within one loader lookup, and Y3DUndefinedNames flags name uses that
 * no record of the right kind defines. KindFits maps each Y3DNameKind to the record kinds that
 * lookup accepts. kKindWords gives that kind's wording, indexed by the enumeration's value, so the
 * two must stay in the same order.
 */
#include "y3dwrite/Y3DNameCheck.h"

#include "scenefile/Y3DRecordKinds.h"

#include <iterator>
#include <map>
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
    // Reached only for a Y3DNameKind value outside the listed cases.
    return false;
}

// What each kind of use is called in a warning, in the enumeration's order.
constexpr const char* kKindWords[] = {
    "node", "mesh", "material", "texture", "physics node", "shape", "constraint",
};

// The records one lookup of the loader chooses among share a word; other kinds stand alone.
std::string LookupWord(uint16_t kind)
{
    // The first fitting lookup gives the word, so all node kinds share "node". Hinge and point
    // constraints share "constraint".
    for (size_t wanted = 0; wanted < std::size(kKindWords); ++wanted)
        if (KindFits(Y3DNameKind(wanted), kind))
            return kKindWords[wanted];
    switch (kind)
    {
    case kY3DScene:
        return "scene";
    case kY3DFont:
        return "font";
    case kY3DScriptChunk:
        return "script";
    }
    return "record of kind " + std::to_string(kind);
}

} // namespace

std::vector<std::string> Y3DDoubleDefinitions(const Y3DFolderSpec& folder)
{
    // Where each name of each lookup was defined before: the first is the record the
    // loader takes, except for scripts, where the last one read wins.
    std::map<std::pair<std::string, std::string>, std::string> before;
    std::vector<std::string> lines;
    for (const Y3DFileSpec& file : folder.files)
        for (const Y3DRecordSpec& record : file.records)
        {
            const std::string word = LookupWord(record.kind);
            const bool script = record.kind == kY3DScriptChunk;
            // The key is the lookup word and the name, so a node and a mesh may share a name
            // without being reported.
            const auto [at, isNew] = before.try_emplace({word, record.name}, file.name);
            if (isNew)
                continue;
            // Example: node "floor" in a.y3d and then in b.y3d gives "in a.y3d and again in
            // b.y3d".
            const std::string where = at->second == file.name
                                          ? "twice in " + file.name
                                          : "in " + at->second + " and again in " + file.name;
            lines.push_back(Y3DPlace(record.source, record.line) + word + " \"" + record.name +
                            "\" is defined " + where +
                            (script ? "; the player runs the later one"
                                    : "; the player uses the first for both"));
            // For scripts, the stored file moves to the latest definition, so a third script is
            // compared with the second and not the first.
            if (script)
                at->second = file.name;
        }
    return lines;
}

std::vector<std::string> Y3DUndefinedNames(const Y3DFolderSpec& folder)
{
    std::set<std::pair<Y3DNameKind, std::string>> defined;
    // A record is entered under every name kind it fits, so one record can define a name for
    // several kinds.
    for (const Y3DFileSpec& file : folder.files)
        for (const Y3DRecordSpec& record : file.records)
            for (size_t kind = 0; kind < std::size(kKindWords); ++kind)
                if (KindFits(Y3DNameKind(kind), record.kind))
                    defined.insert({Y3DNameKind(kind), record.name});

    std::vector<std::string> lines;
    for (const Y3DNameUse& use : folder.nameUses)
    {
        // Uses are reported in nameUses order; a name used several times without a definition
        // gives a line for each use.
        if (defined.count({use.kind, use.name}) != 0)
            continue;
        lines.push_back(Y3DPlace(use.source, use.line) + "\"" + use.user + "\" uses " +
                        kKindWords[size_t(use.kind)] + " \"" + use.name +
                        "\", which nothing in the description defines");
    }
    return lines;
}

} // namespace Mox
