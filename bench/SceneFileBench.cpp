#include "BenchContext.h"
#include "render/gl/GLRenderManager.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/TempFolder.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"
#include "y3dwrite/Y3DWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {
namespace {

// A media folder written once per run with the fixture writer and removed at exit. Its scene
// "level" holds a camera and 20 groups of 10 geometry nodes drawing 20 quad meshes that share
// 8 textured materials; the textures are stored compressed, so loading inflates them too.
class WrittenLevel
{
public:
    static const WrittenLevel& Get()
    {
        static const WrittenLevel level;
        return level;
    }

    // Empty when the folder could not be written; Error() then says why.
    const std::string& Folder() const { return folder_; }
    const std::string& Error() const { return error_; }

private:
    static constexpr unsigned kTextureCount = 8;
    static constexpr unsigned kMeshCount = 20;
    static constexpr unsigned kGroupCount = 20;
    static constexpr unsigned kNodesPerGroup = 10;

    WrittenLevel()
    {
        if (scratch_.Path().empty())
        {
            error_ = "cannot make a scratch folder";
            return;
        }
        Y3DFolderSpec plan;
        if (MakeLevel(plan.files.emplace_back()) &&
            Y3DWriter().WriteFolder(plan, scratch_.Path(), error_))
            folder_ = scratch_.Path();
    }

    bool MakeLevel(Y3DFileSpec& file)
    {
        file.name = "level.y3d";
        for (unsigned index = 0; index < kTextureCount; ++index)
        {
            Y3DTextureSpec texture;
            const uint32_t colour = (0x10u + index * 0x20u) << 24 | 0xFFu; // reds, each its own
            if (!Y3DCheckerTexture(2, 64, 64, true, colour, 0xFFFFFFFFu, 8, texture, error_))
                return false;
            Add(file, Mox::kY3DTexture, "texture " + std::to_string(index),
                Y3DEncodeTexture(texture), Y3DStorage::Compressed);
            Y3DMaterialSpec material;
            material.SetOpaque();
            material.texture = "texture " + std::to_string(index);
            Add(file, Mox::kY3DMaterial, "material " + std::to_string(index),
                Y3DEncodeMaterial(material));
        }
        for (unsigned index = 0; index < kMeshCount; ++index)
        {
            Y3DMeshSpec mesh;
            mesh.submeshes.push_back(Y3DQuadSubmesh(
                "material " + std::to_string(index % kTextureCount), -1, -1, 1, 1, 0));
            Add(file, Mox::kY3DMesh, "mesh " + std::to_string(index), Y3DEncodeMesh(mesh));
        }
        Y3DSceneSpec scene;
        scene.children.push_back("camera");
        Add(file, Mox::kY3DCameraNode, "camera", Y3DEncodeNode(Mox::kY3DCameraNode, Y3DNodeSpec()));
        for (unsigned groupIndex = 0; groupIndex < kGroupCount; ++groupIndex)
        {
            const std::string groupName = "group " + std::to_string(groupIndex);
            Y3DNodeSpec group;
            group.SetPosition(float(groupIndex % 5) * 5 - 10, float(groupIndex / 5) * 5 - 7.5f,
                              -30);
            for (unsigned nodeIndex = 0; nodeIndex < kNodesPerGroup; ++nodeIndex)
            {
                const std::string nodeName = groupName + " node " + std::to_string(nodeIndex);
                Y3DNodeSpec node;
                node.mesh = "mesh " + std::to_string((groupIndex + nodeIndex) % kMeshCount);
                node.SetPosition(float(nodeIndex % 5) - 2, float(nodeIndex / 5) - 0.5f, 0);
                Add(file, Mox::kY3DGeometryNode, nodeName,
                    Y3DEncodeNode(Mox::kY3DGeometryNode, node));
                group.children.push_back(nodeName);
            }
            Add(file, Mox::kY3DGroupNode, groupName, Y3DEncodeNode(Mox::kY3DGroupNode, group));
            scene.children.push_back(groupName);
        }
        Add(file, Mox::kY3DScene, "level", Y3DEncodeScene(scene));
        return true;
    }

    static void Add(Y3DFileSpec& file, uint16_t kind, const std::string& name,
                    std::vector<uint8_t> payload, Y3DStorage storage = Y3DStorage::Plain)
    {
        file.records.push_back({kind, name, std::move(payload), storage});
    }

    TempFolder scratch_{"mox-bench"};
    // The scratch folder's path once the level is all written there.
    std::string folder_;
    std::string error_;
};

// Indexing the media folder: the record headers of its scene file walked once. An index-only
// loader, as no resource is made.
void BM_Y3DFileIndex(benchmark::State& state)
{
    const WrittenLevel& level = WrittenLevel::Get();
    if (level.Folder().empty())
    {
        state.SkipWithError(level.Error().c_str());
        return;
    }
    Y3DFile loader(nullptr);
    for (auto _ : state)
        loader.SetMediaPath(CString(level.Folder().c_str()), false);
}
BENCHMARK(BM_Y3DFileIndex);

// Loading the scene through the loader with every node, mesh, material and texture made by the
// GL render manager. Releasing it between loads is not timed.
void BM_Y3DFileLoadScene(benchmark::State& state)
{
    const WrittenLevel& level = WrittenLevel::Get();
    if (level.Folder().empty())
    {
        state.SkipWithError(level.Error().c_str());
        return;
    }
    std::unique_ptr<HeadlessGLContext> gl = CreateBenchContext(state);
    if (!gl)
        return;
    GLRenderManager manager;
    manager.SetMediaPath(CString(level.Folder().c_str()), false);
    for (auto _ : state)
    {
        if (!manager.sceneLoader->LoadScene("level"))
        {
            state.SkipWithError("the written scene did not load");
            break;
        }
        state.PauseTiming();
        // The manager's release, not the loader's: it also takes the materials out of the passes.
        manager.ReleaseScene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Y3DFileLoadScene)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Mox
