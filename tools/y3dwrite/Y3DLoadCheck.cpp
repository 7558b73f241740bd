/*
 * Reads the encoded payloads of a folder spec back with the loader's own payload reader and
 * reports, one text line each, what the player would load and then leave out. The four checks
 * cover constraints, submeshes, shape positions and physics nodes listed by two scenes. Each walks
 * the files and records in order, decodes only the leading fields it needs, and skips a record
 * whose bytes run short. FirstRecord stands in for the loader's name lookup by taking the first
 * record of a name among the fitting kinds. LineOfUse prefixes a report with the description line
 * that made the name use, or with nothing when no use matches.
 */
#include "y3dwrite/Y3DLoadCheck.h"

#include "foundation/MemoryStream.h"
#include "scene/SMesh.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordKinds.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace Mox {

namespace {

// A record's payload read with the loader's own reader.
class RecordReader
{
public:
    // The payload reads from memory_, starting at position 0 and bounded by the byte count.
    explicit RecordReader(const std::vector<uint8_t>& bytes)
    {
        // An empty payload writes nothing, so every read on it fails instead of finding stray
        // data.
        if (!bytes.empty())
        {
            memory_.Write(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()));
            // Write leaves the position at the end, so it is rewound before any read.
            memory_.SetPosition(0);
        }
        payload_ = Y3DPayload(static_cast<IStream&>(memory_), bytes.size());
    }

    Y3DPayload& Payload() { return payload_; }

    bool Name(std::string& out)
    {
        CString name;
        if (!payload_.ReadString(name))
            return false;
        out = name.Data();
        return true;
    }

    // A count of `countBytes` (1 or 2) and that many names.
    bool Names(unsigned int countBytes, std::vector<std::string>& out)
    {
        // The count is one or two bytes wide. Scene lists use 2 and physics node lists use 1,
        // matching the widths read below.
        unsigned int count = 0;
        uint8_t small;
        uint16_t large;
        if (countBytes == 1 ? !payload_.ReadU8(small) : !payload_.ReadU16(large))
            return false;
        count = countBytes == 1 ? small : large;
        // On a failed name, `out` keeps its full size, with the names after the failure left
        // empty.
        out.resize(count);
        for (std::string& name : out)
        {
            if (!Name(name))
                return false;
        }
        return true;
    }

private:
    MemoryStream memory_;
    Y3DPayload payload_;
};

bool IsConstraintKind(uint16_t kind)
{
    return kind >= kY3DHingeConstraint && kind <= kY3DPointConstraint;
}

// The loader takes the first record of a name among the kinds it looks for.
const Y3DRecordSpec* FirstRecord(const Y3DFolderSpec& folder, const std::string& name,
                                 bool (*fits)(uint16_t))
{
    // Files are searched in folder order and records in file order, so an earlier file's record of
    // a name hides a later one.
    for (const Y3DFileSpec& file : folder.files)
        for (const Y3DRecordSpec& record : file.records)
            if (record.name == name && fits(record.kind))
                return &record;
    return nullptr;
}

bool IsPhysicsNodeKind(uint16_t kind)
{
    return kind == kY3DPhysicsNode;
}

bool IsNodeKind(uint16_t kind)
{
    return kind >= kY3DGroupNode && kind <= kY3DLastNode;
}

bool IsShapeKind(uint16_t kind)
{
    // Only kinds in the shape range whose low byte is zero count as shapes.
    return kind >= kY3DBoxShape && kind <= kY3DTriangleMeshShape && (kind & 0xFF) == 0;
}

// The shape names of a physics node record; false when it cannot be read so far.
bool ReadShapeNames(const Y3DRecordSpec& physicsNode, std::vector<std::string>& shapes)
{
    RecordReader reader(physicsNode.payload);
    int8_t flag;
    float value;
    // These skip the layout before the shape list: two i8 fields, then five f32 fields.
    // Y3DDroppedConstraints skips the same way before reading constraints.
    bool read = reader.Payload().ReadI8(flag) && reader.Payload().ReadI8(flag);
    for (int index = 0; read && index < 5; ++index)
        read = reader.Payload().ReadF32(value);
    return read && reader.Names(1, shapes);
}

// The 12 matrix floats of a record, after `skip` bytes.
bool ReadMatrixRows(const Y3DRecordSpec& record, unsigned int skip, float (&rows)[12])
{
    RecordReader reader(record.payload);
    if (!reader.Payload().Skip(skip))
        return false;
    for (float& value : rows)
        if (!reader.Payload().ReadF32(value))
            return false;
    return true;
}

std::string PositionText(const float (&rows)[12])
{
    char text[96];
    // Entries 3, 7 and 11 are the translation column, the same ones Y3DNodeSpec::SetPosition sets.
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", double(rows[3]), double(rows[7]),
                  double(rows[11]));
    return text;
}

// "line N: " of the first use by `user` of `name` as a name of that kind, or nothing.
std::string LineOfUse(const Y3DFolderSpec& folder, const std::string& user, Y3DNameKind kind,
                      const std::string& name, unsigned int occurrence = 0)
{
    for (const Y3DNameUse& use : folder.nameUses)
    {
        // An empty `name` matches any name, so a caller can count the uses of one kind in order.
        if (use.user != user || use.kind != kind || (!name.empty() && use.name != name))
            continue;
        // Returns the use with index `occurrence` among the matching uses; for example, 2 picks
        // the third match.
        if (occurrence-- == 0)
            return Y3DPlace(use.source, use.line);
    }
    return std::string();
}

} // namespace

std::vector<std::string> Y3DDroppedConstraints(const Y3DFolderSpec& folder)
{
    std::vector<std::string> lines;
    for (const Y3DFileSpec& file : folder.files)
    {
        for (const Y3DRecordSpec& scene : file.records)
        {
            if (scene.kind != kY3DScene)
                continue;
            RecordReader reader(scene.payload);
            std::vector<std::string> children;
            std::vector<std::string> bodies;
            // A scene payload is its child names and then its physics node names, each list with a
            // u16 count, as Y3DEncodeScene writes them.
            if (!reader.Names(2, children) || !reader.Names(2, bodies))
                continue;
            // Where each body is first made.
            std::map<std::string, size_t> madeAt;
            for (size_t position = 0; position < bodies.size(); ++position)
                madeAt.insert({bodies[position], position});

            for (size_t position = 0; position < bodies.size(); ++position)
            {
                const std::string& body = bodies[position];
                // A repeated listing is skipped, so each body is checked once, at the place where
                // it is made.
                if (madeAt[body] != position)
                    continue;
                const Y3DRecordSpec* node = FirstRecord(folder, body, IsPhysicsNodeKind);
                if (!node)
                    continue;
                RecordReader nodeReader(node->payload);
                int8_t flag;
                float value;
                std::vector<std::string> shapes;
                std::vector<std::string> constraints;
                bool read = nodeReader.Payload().ReadI8(flag) && nodeReader.Payload().ReadI8(flag);
                for (int index = 0; read && index < 5; ++index)
                    read = nodeReader.Payload().ReadF32(value);
                if (!read || !nodeReader.Names(1, shapes) || !nodeReader.Names(1, constraints))
                    continue;
                for (const std::string& constraintName : constraints)
                {
                    const Y3DRecordSpec* constraint =
                        FirstRecord(folder, constraintName, IsConstraintKind);
                    std::string other;
                    if (!constraint || !RecordReader(constraint->payload).Name(other) ||
                        other.empty())
                        continue;
                    const auto otherAt = madeAt.find(other);
                    // The other body is fine if it is made at this position or earlier. Example:
                    // on the line "a b", a constraint of a to b finds b at 1, which is after 0,
                    // and is reported. A constraint of b to a finds a at 0 and passes.
                    if (otherAt != madeAt.end() && otherAt->second <= position)
                        continue;
                    const std::string where =
                        otherAt == madeAt.end()
                            ? "is not on the physics line of scene \"" + scene.name + "\""
                            : "comes after \"" + body + "\" on the physics line of scene \"" +
                                  scene.name + "\"";
                    // The line number comes from the constraint's use of `other` as a physics
                    // node.
                    lines.push_back(
                        LineOfUse(folder, constraintName, Y3DNameKind::PhysicsNode, other) +
                        "constraint \"" + constraintName + "\" of physics node \"" + body +
                        "\" joins it to \"" + other + "\", which " + where +
                        ": the player makes no constraint");
                }
            }
        }
    }
    return lines;
}

std::vector<std::string> Y3DUndrawnSubmeshes(const Y3DFolderSpec& folder)
{
    std::vector<std::string> lines;
    for (const Y3DFileSpec& file : folder.files)
    {
        for (const Y3DRecordSpec& mesh : file.records)
        {
            if (mesh.kind != kY3DMesh)
                continue;
            RecordReader reader(mesh.payload);
            Y3DPayload& payload = reader.Payload();
            uint8_t flag;
            uint8_t submeshCount;
            // The first byte is skipped unread; the second is the submesh count.
            if (!payload.ReadU8(flag) || !payload.ReadU8(submeshCount))
                continue;
            for (unsigned int submesh = 0; submesh < submeshCount; ++submesh)
            {
                std::string material;
                uint8_t pairCount;
                // A short read stops this mesh's submeshes only; the next mesh is still checked.
                if (!reader.Name(material) || !payload.ReadU8(pairCount))
                    break;
                // The list holds one more entry than the pairs read, and that last entry stays {0,
                // 0}.
                std::vector<SVtxFormat> format(size_t(pairCount) + 1, SVtxFormat{0, 0});
                bool read = true;
                for (unsigned int pair = 0; read && pair < pairCount; ++pair)
                    read = payload.ReadI8(format[pair].offset) && payload.ReadI8(format[pair].type);
                uint32_t vertexCount;
                int8_t indexByte;
                uint32_t indexCount;
                if (!read || !payload.ReadU32(vertexCount) || !payload.ReadI8(indexByte) ||
                    !payload.ReadU32(indexCount))
                    break;
                // The report's line is the submesh-th material use by this mesh, so submesh 2 is
                // placed at the mesh's third material line.
                if (IndexWidthCode(uint8_t(indexByte)) == kIndexWidth32)
                    lines.push_back(LineOfUse(folder, mesh.name, Y3DNameKind::Material,
                                              std::string(), submesh) +
                                    "mesh \"" + mesh.name + "\" submesh " +
                                    std::to_string(submesh) +
                                    " has 32-bit indices, which the player loads and never "
                                    "draws (it draws 8- and 16-bit indices)");
                unsigned int stride;
                unsigned int components;
                GetVtxStride(format.data(), stride, components);
                // The products are taken in 64 bits so a large count cannot wrap before the skip.
                // The skips move the reader to the next submesh.
                if (!payload.Skip(uint64_t(vertexCount) * stride) ||
                    !payload.Skip(uint64_t(indexCount) * GetIndexSize(uint8_t(indexByte))))
                    break;
            }
        }
    }
    return lines;
}

std::vector<std::string> Y3DDroppedShapePositions(const Y3DFolderSpec& folder)
{
    std::vector<std::string> lines;
    for (const Y3DFileSpec& file : folder.files)
    {
        for (const Y3DRecordSpec& body : file.records)
        {
            // Only the first physics node record of a name is checked, since that is the one the
            // loader takes.
            if (body.kind != kY3DPhysicsNode ||
                FirstRecord(folder, body.name, IsPhysicsNodeKind) != &body)
                continue;
            const Y3DRecordSpec* node = FirstRecord(folder, body.name, IsNodeKind);
            std::vector<std::string> shapes;
            if (!node || !ReadShapeNames(body, shapes) || shapes.empty())
                continue;
            const Y3DRecordSpec* shape = FirstRecord(folder, shapes[0], IsShapeKind);
            float nodeRows[12];
            float shapeRows[12];
            // The visible byte comes before a node's matrix. A shape given no position (the
            // identity), or the node's own, loses nothing.
            constexpr float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            // A node's matrix is read after its one visible byte, and a shape's from the start of
            // its payload. Exact float equality decides whether the two matrices match.
            if (!shape || !ReadMatrixRows(*node, 1, nodeRows) ||
                !ReadMatrixRows(*shape, 0, shapeRows) ||
                std::equal(std::begin(nodeRows), std::end(nodeRows), std::begin(shapeRows)) ||
                std::equal(std::begin(kIdentityRows), std::end(kIdentityRows),
                           std::begin(shapeRows)))
                continue;
            lines.push_back(LineOfUse(folder, body.name, Y3DNameKind::Shape, shapes[0]) +
                            "physics node \"" + body.name + "\" starts where node \"" + node->name +
                            "\" is, at " + PositionText(nodeRows) + ": the position " +
                            PositionText(shapeRows) + " of its first shape \"" + shapes[0] +
                            "\" is dropped" +
                            (shapes.size() > 1 ? ", and its other shapes are placed relative to "
                                                 "the body"
                                               : ""));
        }
    }
    return lines;
}

std::vector<std::string> Y3DPhysicsNodesOfTwoScenes(const Y3DFolderSpec& folder)
{
    struct Lister
    {
        std::string scene;
        std::string file;
    };
    // The scene that first lists each physics node.
    std::map<std::string, Lister> listedBy;
    std::vector<std::string> lines;
    for (const Y3DFileSpec& file : folder.files)
    {
        for (const Y3DRecordSpec& scene : file.records)
        {
            if (scene.kind != kY3DScene)
                continue;
            RecordReader reader(scene.payload);
            std::vector<std::string> children;
            std::vector<std::string> bodies;
            if (!reader.Names(2, children) || !reader.Names(2, bodies))
                continue;
            std::set<std::string> seen;
            for (const std::string& body : bodies)
            {
                // A body listed twice by the same scene is reported at most once for it.
                if (!seen.insert(body).second)
                    continue;
                const auto [at, isNew] = listedBy.try_emplace(body, Lister{scene.name, file.name});
                // A second scene record with the same scene name as the first lister is not
                // reported.
                if (isNew || at->second.scene == scene.name)
                    continue;
                // The wording depends on whether a node record of the body's name exists.
                const bool hasNode = FirstRecord(folder, body, IsNodeKind) != nullptr;
                lines.push_back(
                    LineOfUse(folder, scene.name, Y3DNameKind::PhysicsNode, body) +
                    "physics node \"" + body + "\" is listed by scene \"" + at->second.scene +
                    "\" in " + at->second.file + " and again by scene \"" + scene.name + "\" in " +
                    file.name + ": loaded one over the other without a release, " +
                    (hasNode
                         ? "the second makes no body, and node \"" + body + "\" keeps the first's"
                         : "each makes a body of that name, and only the first is found "
                           "by it"));
            }
        }
    }
    return lines;
}

} // namespace Mox
