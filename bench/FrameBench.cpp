#include "BenchContext.h"
#include "foundation/SSphere.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLStandardMaterial.h"
#include "scene/Camera.h"
#include "scene/FMesh.h"
#include "scene/FTexture.h"
#include "scene/Geometry.h"
#include "scene/Group.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {
namespace {

constexpr unsigned kPatchCells = 4; // a side: 25 vertices, 32 triangles per mesh

// A flat square patch two units a side, centred on the origin and facing +z: positions and
// 16-bit texture coordinates over the whole texture.
SMesh* MakePatchRecord()
{
    const SVtxFormat format[3] = {{0, kVtxPosition}, {12, kVtxUvShort}, {0, 0}};
    constexpr unsigned side = kPatchCells + 1;
    FMesh editor;
    editor.Create(format, side * side, 0x12, kPatchCells * kPatchCells * 6);
    for (unsigned row = 0; row < side; ++row)
    {
        for (unsigned column = 0; column < side; ++column)
        {
            const float u = float(column) / kPatchCells;
            const float v = float(row) / kPatchCells;
            const unsigned vertex = row * side + column;
            editor.SetPosition(vertex, u * 2 - 1, v * 2 - 1, 0);
            // Raw -1..1 is what the default texture matrix maps onto 0..1.
            editor.SetUv(vertex, u * 2 - 1, v * 2 - 1, 0);
        }
    }
    unsigned triangle = 0;
    for (unsigned row = 0; row < kPatchCells; ++row)
    {
        for (unsigned column = 0; column < kPatchCells; ++column)
        {
            const unsigned corner = row * side + column;
            editor.SetTriangle(triangle++, corner, corner + 1, corner + side);
            editor.SetTriangle(triangle++, corner + side, corner + 1, corner + side + 1);
        }
    }
    return editor.GetData();
}

// A 64×64 RGBA checkerboard of `colour` and white, with its mipmap chain.
STexture* MakeCheckerRecord(uint32_t colour)
{
    constexpr unsigned side = 64;
    FTexture editor;
    editor.Create(side, side, kPixelRGBA, true);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            editor.SetPixel(x, y, (x / 8 + y / 8) % 2 ? colour : 0xFFFFFFFFu);
    editor.CreateMipmaps();
    return editor.GetData();
}

// A root with a camera at the origin looking down -z and, 20 units in front of it, a wall of
// 20 × 15 textured patches filling the view, each a mesh of its own, sharing eight opaque
// standard materials. Members go in reverse: the render manager first, the textures (whose GL
// names need the context) before the context the caller holds.
struct TexturedWall
{
    static constexpr unsigned kColumns = 20;
    static constexpr unsigned kRows = 15;
    static constexpr unsigned kMaterialCount = 8;

    TexturedWall()
    {
        root.AddChild(&camera);
        camera.SetProjection(1.5707964f, 1.0f, 100.0f);
        const uint32_t colours[kMaterialCount] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu,
                                                  0xFFFF00FFu, 0xFF00FFFFu, 0x00FFFFFFu,
                                                  0x808080FFu, 0x804000FFu};
        for (uint32_t colour : colours)
        {
            STexture* record = MakeCheckerRecord(colour);
            textures.emplace_back(manager.CreateTexture(&record));
            auto material = std::make_unique<GLStandardMaterial>();
            material->baseTexture = textures.back().get();
            manager.AddMaterial(material.get(), false);
            materials.push_back(std::move(material));
        }
        for (unsigned row = 0; row < kRows; ++row)
        {
            for (unsigned column = 0; column < kColumns; ++column)
            {
                SMesh* record = MakePatchRecord();
                IMaterial* material = materials[(row * kColumns + column) % kMaterialCount].get();
                meshes.emplace_back(manager.CreateMesh(&record, &material, 1, false));
                meshes.back()->boundingSphere = SSphere(0, 0, 0, 1.5f);
                auto node = std::make_unique<Geometry>();
                node->mesh = meshes.back().get();
                float* local = node->GetLocal();
                local[12] = (float(column) - (kColumns - 1) / 2.0f) * 2.5f;
                local[13] = (float(row) - (kRows - 1) / 2.0f) * 2.5f;
                local[14] = -20.0f;
                root.AddChild(node.get());
                nodes.push_back(std::move(node));
            }
        }
        manager.SetRoot(&root);
        manager.SetCamera(&camera);
    }

    Group root;
    Camera camera;
    std::vector<std::unique_ptr<ITexture>> textures;
    std::vector<std::unique_ptr<GLStandardMaterial>> materials;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Geometry>> nodes;
    GLRenderManager manager;
};

// One whole frame as the host draws it: clear, both updates, culling, the four passes, and the
// wait until its pixels can be read back, since the driver draws only once it must. Items
// processed are frames.
void BM_GLFrame(benchmark::State& state)
{
    std::unique_ptr<HeadlessGLContext> gl = CreateBenchContext(state);
    if (!gl)
        return;
    TexturedWall wall;
    for (auto _ : state)
    {
        gl->BindFramebuffer();
        ClearForFrame();
        wall.manager.Render(1.0f / 60.0f);
        benchmark::DoNotOptimize(gl->PixelAt(0, 0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GLFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Mox
