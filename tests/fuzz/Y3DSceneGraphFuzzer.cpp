// Loads every scene of a fuzzed scene file, with or without a fuzzed "out.indx" beside
// it, then walks the graph as a frame does: updates from the root, marked and forced, and
// culls against a camera. An input is the scene file, then optionally the index marker
// and the index file's bytes. Beyond what the sanitizers see, a graph deeper than the
// engine's bound, a child whose parent link disagrees, or a tree of more nodes than the
// files hold node records (a node cache that misses) stops the run.
#include "FuzzMediaFolder.h"
#include "support/RecordKeepingRenderManager.h"

#include "scene/Camera.h"
#include "scene/Group.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string workFolder;

// Checks the tree below `root` without recursion, so a graph deep enough to break the
// engine's own walks is reported rather than crashing here first.
void CheckTree(Mox::Group* root, uint32_t nodeLimit)
{
    uint32_t visited = 0;
    std::vector<std::pair<Mox::Group*, uint32_t>> open = {{root, 1u}};
    while (!open.empty())
    {
        const auto [node, level] = open.back();
        open.pop_back();
        if (level > Mox::Group::kMaxDepth || ++visited > nodeLimit)
            __builtin_trap();
        for (uint32_t index = 0; index < node->children.length; ++index)
        {
            Mox::Group* child = node->children.data[index];
            if (child->parent != node)
                __builtin_trap();
            open.push_back({child, level + 1});
        }
    }
}

void WalkFrame(Mox::TestSupport::RecordKeepingRenderManager& manager, Mox::Camera& viewer,
               uint32_t nodeLimit)
{
    Mox::Group* root = manager.GetRoot();
    if (!root)
        return;
    CheckTree(root, nodeLimit);
    root->Update(false);
    root->Update(false);
    root->Update(true);
    root->Cull(&viewer);
    if (Mox::Camera* camera = manager.GetCamera())
        root->Cull(camera);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workFolder = MoxFuzz::MakeWorkFolder("y3dscenegraph");
    // A projection needs the screen's shape, which no device gives the fuzzer.
    Mox::IRenderManager::aspect = 320.0f / 480.0f;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char kMarker[] = MOX_FUZZ_INDEX_MARKER;
    const size_t markerLength = sizeof kMarker - 1;
    const uint8_t* marker = static_cast<const uint8_t*>(memmem(data, size, kMarker, markerLength));
    const size_t sceneBytes = marker ? size_t(marker - data) : size;
    MoxFuzz::WriteWhole(workFolder + "/level.y3d", data, sceneBytes);
    const std::string indexPath = workFolder + "/out.indx";
    if (marker)
        MoxFuzz::WriteWhole(indexPath, marker + markerLength, size - sceneBytes - markerLength);
    else
        unlink(indexPath.c_str());

    Mox::TestSupport::RecordKeepingRenderManager manager;
    manager.SetMediaPath(Mox::CString(workFolder.c_str()), false);
    std::vector<Mox::CString> scenes;
    uint32_t nodeRecords = 0;
    for (const MoxFuzz::IndexedRecord& record : MoxFuzz::ListIndexedRecords(*manager.sceneLoader))
    {
        if (record.kind == Mox::kY3DScene)
            scenes.push_back(record.name);
        else if (record.kind >= Mox::kY3DGroupNode && record.kind <= Mox::kY3DLastNode)
            ++nodeRecords;
    }

    Mox::Camera viewer;
    viewer.SetProjection(1.0f, 0.5f, 200.0f);
    viewer.Update(true);
    for (const Mox::CString& scene : scenes)
    {
        manager.LoadScene(scene);
        // A node record makes one node of the tree however often it is named, so the
        // tree holds the scene and at most one node per record; a node cache that misses
        // reads a node anew at each mention and grows the tree past that.
        WalkFrame(manager, viewer, nodeRecords + 1);
        // A script moves a node between frames: only its path is walked again.
        if (Mox::Group* root = manager.GetRoot())
        {
            if (root->children.length > 0)
                root->children.data[0]->GetLocalDirty();
            root->Update(false);
        }
    }
    manager.ReleaseScene();
    return 0;
}
