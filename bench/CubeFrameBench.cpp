#include "BenchContext.h"
#include "app/GLFixedState.h"
#include "foundation/SSphere.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLSubmesh.h"
#include "render/gl/GLTexture.h"
#include "scene/Camera.h"
#include "scene/FMesh.h"
#include "scene/FTexture.h"
#include "scene/Geometry.h"
#include "scene/Group.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"
#include "scene/SMesh.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {
namespace {

// 1,000 textured cubes drawn by the engine beside the same cubes drawn by a bare GLES 1.1
// loop in the same context: the loop sets its arrays, texture and projection and then only
// loads each cube's matrix and draws it. Both frames clear first and end by reading a pixel
// back, since the driver draws only once it must. They run alternately, so the ratio is
// measured in one run and drifts of the machine hit both alike.

constexpr unsigned kSide = 10; // cubes along each axis
constexpr float kSpacing = 3.0f;
constexpr float kDistance = 60.0f;

// A cube two units a side about the origin: eight corners, twelve triangles facing out,
// 16-bit texture coordinates spread over the whole texture.
SMesh* MakeCubeRecord()
{
    const SVtxFormat format[3] = {{0, kVtxPosition}, {12, kVtxUvShort}, {0, 0}};
    FMesh editor;
    editor.Create(format, 8, 0x12, 36);
    for (unsigned corner = 0; corner < 8; ++corner)
    {
        const float x = (corner & 1) ? 1.0f : -1.0f;
        const float y = (corner & 2) ? 1.0f : -1.0f;
        const float z = (corner & 4) ? 1.0f : -1.0f;
        editor.SetPosition(corner, x, y, z);
        editor.SetUv(corner, x * z, y, 0);
    }
    // Counter-clockwise seen from outside.
    const unsigned faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    unsigned triangle = 0;
    for (const auto& face : faces)
    {
        editor.SetTriangle(triangle++, face[0], face[1], face[2]);
        editor.SetTriangle(triangle++, face[0], face[2], face[3]);
    }
    return editor.GetData();
}

// A 64×64 RGBA checkerboard with its mipmap chain.
STexture* MakeCheckerRecord()
{
    constexpr unsigned side = 64;
    FTexture editor;
    editor.Create(side, side, kPixelRGBA, true);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            editor.SetPixel(x, y, (x / 8 + y / 8) % 2 ? 0x3080C0FFu : 0xFFFFFFFFu);
    editor.CreateMipmaps();
    return editor.GetData();
}

// The scene: a camera at the origin looking down -z and, in front of it, a 10 × 10 × 10
// block of cubes sharing one mesh and one opaque material. Members go in reverse: the render
// manager first, the texture (whose GL name needs the context) before the caller's context.
struct CubeBlock
{
    CubeBlock()
    {
        root.AddChild(&camera);
        camera.SetProjection(1.5707964f, 1.0f, 100.0f);
        STexture* textureRecord = MakeCheckerRecord();
        texture.reset(manager.CreateTexture(&textureRecord));
        material.baseTexture = texture.get();
        manager.AddMaterial(&material, false);
        SMesh* record = MakeCubeRecord();
        IMaterial* materials[1] = {&material};
        mesh.reset(manager.CreateMesh(&record, materials, 1, false));
        mesh->boundingSphere = SSphere(0, 0, 0, 1.8f);
        const float centre = (kSide - 1) / 2.0f;
        for (unsigned index = 0; index < kSide * kSide * kSide; ++index)
        {
            auto node = std::make_unique<Geometry>();
            node->mesh = mesh.get();
            float* local = node->GetLocal();
            local[12] = (float(index % kSide) - centre) * kSpacing;
            local[13] = (float(index / kSide % kSide) - centre) * kSpacing;
            local[14] = -kDistance + (float(index / (kSide * kSide)) - centre) * kSpacing;
            root.AddChild(node.get());
            cubes.push_back(std::move(node));
        }
        manager.SetRoot(&root);
        manager.SetCamera(&camera);
    }

    ~CubeBlock() { manager.SetRoot(nullptr); }

    const SMesh& Record() const { return *static_cast<GLSubmesh*>(mesh->submeshes.data[0])->mesh; }

    Group root;
    Camera camera;
    std::unique_ptr<ITexture> texture;
    GLStandardMaterial material;
    std::unique_ptr<Mesh> mesh;
    std::vector<std::unique_ptr<Geometry>> cubes;
    GLRenderManager manager;
};

// The bare loop's set-up, once: what the engine's material and submesh set for the cubes.
void SetUpBareLoop(const CubeBlock& block)
{
    const SMesh& record = block.Record();
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLTexture*>(block.texture.get())->textureName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, GLsizei(record.stride), record.vertices);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_SHORT, GLsizei(record.stride), record.vertices + 12);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_CULL_FACE);
}

void DrawBareFrame(const CubeBlock& block)
{
    const SMesh& record = block.Record();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(block.camera.projection.m);
    glMatrixMode(GL_MODELVIEW);
    for (const std::unique_ptr<Geometry>& cube : block.cubes)
    {
        // The camera sits at the origin unturned: a cube's model-view is its world matrix.
        glLoadMatrixf(cube->GetWorld());
        glDrawElements(GL_TRIANGLES, GLsizei(record.indxCount), GL_UNSIGNED_SHORT, record.indices);
    }
}

template <typename Draw> double TimeFrame(HeadlessGLContext& gl, Draw draw)
{
    const auto start = std::chrono::steady_clock::now();
    gl.BindFramebuffer();
    ClearForFrame();
    draw();
    benchmark::DoNotOptimize(gl.PixelAt(0, 0));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The iteration time is the engine's frame; the counters give both frames and their ratio.
void BM_CubeFrameVsBareGL(benchmark::State& state)
{
    std::unique_ptr<HeadlessGLContext> gl = CreateBenchContext(state);
    if (!gl)
        return;
    CubeBlock block;
    // One engine frame first: it uploads nothing more, and sets the world matrices the
    // bare loop draws with.
    TimeFrame(*gl, [&] { block.manager.Render(1.0f / 60.0f); });
    double engineSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        const double engine = TimeFrame(*gl, [&] { block.manager.Render(1.0f / 60.0f); });
        SetUpBareLoop(block);
        bareSeconds += TimeFrame(*gl, [&] { DrawBareFrame(block); });
        engineSeconds += engine;
        state.SetIterationTime(engine);
    }
    const double frames = double(state.iterations());
    state.counters["engine_ms"] = engineSeconds / frames * 1e3;
    state.counters["bare_ms"] = bareSeconds / frames * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
}
BENCHMARK(BM_CubeFrameVsBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Mox
