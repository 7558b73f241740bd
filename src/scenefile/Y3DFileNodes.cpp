#include "render/IRenderManager.h"
#include "render/SkyBox.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/Group.h"
#include "scenefile/Y3DCache.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DNodeRecords.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordError.h"
#include "scenefile/Y3DRecordKinds.h"

#include <algorithm>
#include <cstdio>

namespace Mox {

namespace {

// Each nested node holds its scene file open and a stack frame while its children are
// read; a chain of nodes deeper than any scene needs is refused before it exhausts either.
constexpr size_t kMaxNodeNesting = 128;

Group* MakeNode(uint16_t kind, const CString& name)
{
    if (kind == kY3DGeometryNode)
    {
        // Only this exact name draws as the sky box, centred on the viewer behind all else.
        if (name.IsEqual("skybox"))
            return new SkyBox;
        return new Geometry;
    }
    if (kind == kY3DCameraNode)
        return new Camera;
    return new Group;
}

} // namespace

Group* Y3DFile::ResolveGroupRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (Group* cached = nodesByName_.Find(name))
        return cached;
    Y3DRecordRef at;
    if (!FindRecord(name, kY3DGroupNode, kY3DLastNode, at))
        return nullptr;
    if (resolving_.size() >= kMaxNodeNesting)
    {
        Y3DRecordError(name, "nodes nested deeper than %zu", kMaxNodeNesting);
        return nullptr;
    }

    const uint16_t kind = files.data[at.file]->kinds.data[at.record];
    Group* node = MakeNode(kind, name);
    // Cached before its record is read, so the name met again below resolves to it (and
    // is then refused as a child) instead of making a second node.
    nodes.Add(node);
    resolving_.push_back(node);
    const bool read = ReadNode(*node, name, kind, at);
    resolving_.pop_back();
    return read ? node : nullptr;
}

bool Y3DFile::ReadNode(Group& node, const CString& name, uint16_t madeKind, const Y3DRecordRef& at)
{
    Y3DOpenedPayload opened;
    bool headerRead = false;
    const bool payloadOpened = OpenPayload(at, opened, false, &headerRead);
    // The node is cached by the name its record gives, also when the payload cannot be had.
    if (headerRead)
    {
        node.name = opened.header.name;
        // Found again by the name it was asked for, even where "out.indx" names the record
        // otherwise than its header does: found by the header's name, such a node would be
        // read anew at every mention, and a node mentioning itself twice would double the
        // graph at every level.
        nodesByName_.Enter(name, &node);
    }
    if (!payloadOpened)
        return false;

    Y3DPayload& payload = opened.payload;
    const Y3DRecordHeader& header = opened.header;
    Y3DNodeExtras extras;
    const Y3DChildVisitor visitChild = [this, &node](const CString& childName) {
        AdoptChild(node, childName);
    };
    if (!Y3DReadNodeRecord(payload, header.kind, node, visitChild, extras))
        return false;

    // The record's own kind says what follows; the node was made by the index's kind. An
    // index that disagrees with its file leaves the tail read but not applied.
    if (header.kind == kY3DGeometryNode)
    {
        Mesh* mesh = ResolveMeshRef(extras.meshName);
        if (madeKind == kY3DGeometryNode)
            static_cast<Geometry&>(node).mesh = mesh;
    }
    else if (header.kind == kY3DCameraNode && madeKind == kY3DCameraNode)
    {
        auto& camera = static_cast<Camera&>(node);
        camera.SetProjection(extras.fieldOfView, extras.nearPlane, extras.farPlane);
        // Whichever camera is read last is the one the scene is seen from.
        if (renderManager)
            renderManager->SetCamera(&camera);
    }
    return true;
}

void Y3DFile::AdoptChild(Group& node, const CString& childName)
{
    Group* child = ResolveGroupRef(childName);
    // A node whose record is still being read has no parent yet; taking it, or the node
    // itself, as a child would make it its own ancestor.
    const bool closesLoop =
        child && std::find(resolving_.begin(), resolving_.end(), child) != resolving_.end();
    if (!child || closesLoop)
    {
        Y3DPrintChildNotFound(childName);
        return;
    }
    node.AddChild(child);
}

} // namespace Mox
