#include "BenchContext.h"
#include "render/gl/GLRenderManager.h"
#include "scene/STexture.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/TempFolder.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"
#include "y3dwrite/Y3DWriter.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Mox {
namespace {

// Scene loading beside the same records inflated by bare zlib, and start-up of a large
// scene beside a small one per node. Each pair runs alternately in one benchmark, and
// its counters give both sides and their ratio.

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AddRecord(Y3DFileSpec& file, uint16_t kind, const std::string& name,
               std::vector<uint8_t> payload)
{
    file.records.push_back({kind, name, std::move(payload), Y3DStorage::Compressed});
}

// A folder written once with the fixture writer, removed at exit; `Written` is false, with
// the reason in `error`, when it could not be.
struct WrittenFolder
{
    TempFolder scratch{"mox-bench"};
    Y3DIndexEntry index;
    std::string error;
    bool written = false;

    bool Write(Y3DFileSpec file)
    {
        if (scratch.Path().empty())
        {
            error = "cannot make a scratch folder";
            return false;
        }
        std::vector<uint8_t> bytes;
        written = Y3DWriter().EncodeFile(file, bytes, &index) &&
                  Y3DWriter::WriteBytes(scratch.File(file.name), bytes, error);
        return written;
    }
};

// A level of the load comparison, every record stored compressed: 8 textures of `side`
// pixels square with their mipmaps, 8 materials, 40 quad meshes, and `groups` groups of 10
// geometry nodes.
WrittenFolder* WriteLoadLevel(uint16_t side, unsigned groups)
{
    auto* folder = new WrittenFolder;
    Y3DFileSpec file;
    file.name = "level.y3d";
    for (unsigned index = 0; index < 8; ++index)
    {
        Y3DTextureSpec texture;
        if (!Y3DCheckerTexture(2, side, side, true, (0x10u + index * 0x20u) << 24 | 0xFFu,
                               0xFFFFFFFFu, 8, texture, folder->error))
            return folder;
        AddRecord(file, kY3DTexture, "texture " + std::to_string(index), Y3DEncodeTexture(texture));
        Y3DMaterialSpec material;
        material.SetOpaque();
        material.texture = "texture " + std::to_string(index);
        AddRecord(file, kY3DMaterial, "material " + std::to_string(index),
                  Y3DEncodeMaterial(material));
    }
    for (unsigned index = 0; index < 40; ++index)
    {
        Y3DMeshSpec mesh;
        mesh.submeshes.push_back(
            Y3DQuadSubmesh("material " + std::to_string(index % 8), -1, -1, 1, 1, 0));
        AddRecord(file, kY3DMesh, "mesh " + std::to_string(index), Y3DEncodeMesh(mesh));
    }
    Y3DSceneSpec scene;
    for (unsigned groupIndex = 0; groupIndex < groups; ++groupIndex)
    {
        const std::string groupName = "group " + std::to_string(groupIndex);
        Y3DNodeSpec group;
        for (unsigned nodeIndex = 0; nodeIndex < 10; ++nodeIndex)
        {
            const std::string nodeName = groupName + " node " + std::to_string(nodeIndex);
            Y3DNodeSpec node;
            node.mesh = "mesh " + std::to_string((groupIndex + nodeIndex) % 40);
            node.SetPosition(float(nodeIndex), float(groupIndex), -30);
            AddRecord(file, kY3DGeometryNode, nodeName, Y3DEncodeNode(kY3DGeometryNode, node));
            group.children.push_back(nodeName);
        }
        AddRecord(file, kY3DGroupNode, groupName, Y3DEncodeNode(kY3DGroupNode, group));
        scene.children.push_back(groupName);
    }
    AddRecord(file, kY3DScene, "level", Y3DEncodeScene(scene));
    folder->Write(file);
    return folder;
}

// A texture payload (pixel type, width, height, mipmap flag, then every level's RGBA pixels
// from the largest down) handed to GL as a bare program would: one texture object, one
// glTexImage2D per level. Only RGBA is written by the levels here.
bool UploadTexture(const std::vector<uint8_t>& payload, std::vector<GLuint>& textureNames)
{
    if (payload.size() < 6 || payload[0] != kPixelRGBA)
        return false;
    uint32_t width = uint32_t(payload[1]) | uint32_t(payload[2]) << 8;
    uint32_t height = uint32_t(payload[3]) | uint32_t(payload[4]) << 8;
    const bool mipmaps = payload[5] != 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    textureNames.push_back(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    size_t offset = 6;
    for (GLint level = 0;; ++level)
    {
        const size_t levelBytes = size_t(width) * height * 4;
        if (offset + levelBytes > payload.size())
            return false;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, payload.data() + offset);
        offset += levelBytes;
        if (!mipmaps || (width == 1 && height == 1))
            return true;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

// Every record of the file read from its offset and inflated with zlib's uncompress, as
// the load reads each once, and, with `upload`, every texture uploaded as the load's render
// manager does: the bare work under the load. The texture names are left for the caller to
// delete, untimed, as the load's textures go in its untimed release.
bool InflateEveryRecord(const WrittenFolder& folder, bool upload, std::vector<uint8_t>& stored,
                        std::vector<uint8_t>& plain, std::vector<GLuint>& textureNames)
{
    FILE* file = std::fopen(folder.scratch.File("level.y3d").c_str(), "rb");
    if (!file)
        return false;
    bool ok = true;
    for (const Y3DIndexRecord& record : folder.index.records)
    {
        uint8_t header[10];
        if (std::fseek(file, long(record.offset), SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof(header), file) != sizeof(header))
        {
            ok = false;
            break;
        }
        const uint32_t size = uint32_t(header[2]) | uint32_t(header[3]) << 8 |
                              uint32_t(header[4]) << 16 | uint32_t(header[5]) << 24;
        const uint32_t compressedSize = uint32_t(header[6]) | uint32_t(header[7]) << 8 |
                                        uint32_t(header[8]) << 16 | uint32_t(header[9]) << 24;
        const size_t headerLength = 11 + record.name.size();
        stored.resize(compressedSize - headerLength);
        plain.resize(size - headerLength);
        uLongf plainLength = uLongf(plain.size());
        if (std::fseek(file, long(record.offset + headerLength), SEEK_SET) != 0 ||
            std::fread(stored.data(), 1, stored.size(), file) != stored.size() ||
            uncompress(plain.data(), &plainLength, stored.data(), uLong(stored.size())) != Z_OK ||
            (upload && record.kind == kY3DTexture && !UploadTexture(plain, textureNames)))
        {
            ok = false;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// The whole load, every node, mesh, material and texture made by the GL render manager,
// against reading and inflating the same records and uploading the same textures with
// bare GL calls: both sides upload, so the ratio weighs the loader and not the driver.
// Releasing the scene and deleting the bare textures is not timed. Arguments: the textures'
// side, the number of groups of 10 nodes; the first level's bytes are mostly textures, the
// second's are many small records.
void BM_SceneLoadVsBareUncompress(benchmark::State& state)
{
    const std::unique_ptr<WrittenFolder> written(
        WriteLoadLevel(uint16_t(state.range(0)), unsigned(state.range(1))));
    const WrittenFolder& level = *written;
    if (!level.written)
    {
        state.SkipWithError(level.error.c_str());
        return;
    }
    std::unique_ptr<HeadlessGLContext> gl = CreateBenchContext(state);
    if (!gl)
        return;
    GLRenderManager manager;
    manager.SetMediaPath(CString(level.scratch.Path().c_str()), false);
    std::vector<uint8_t> stored;
    std::vector<uint8_t> plain;
    std::vector<GLuint> textureNames;
    double engineSeconds = 0;
    double bareSeconds = 0;
    double uncompressSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const bool loaded = manager.sceneLoader->LoadScene("level") != nullptr;
        const double engine = Seconds(start);
        manager.ReleaseScene();
        start = std::chrono::steady_clock::now();
        const bool inflated = InflateEveryRecord(level, true, stored, plain, textureNames);
        bareSeconds += Seconds(start);
        glDeleteTextures(GLsizei(textureNames.size()), textureNames.data());
        textureNames.clear();
        start = std::chrono::steady_clock::now();
        const bool inflatedAlone = InflateEveryRecord(level, false, stored, plain, textureNames);
        uncompressSeconds += Seconds(start);
        if (!loaded || !inflated || !inflatedAlone)
        {
            state.SkipWithError("the written scene did not load");
            return;
        }
        engineSeconds += engine;
        state.SetIterationTime(engine);
    }
    state.counters["engine_ms"] = engineSeconds / double(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bareSeconds / double(state.iterations()) * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
    // Beside uncompress alone, without the uploads both sides make.
    state.counters["uncompress_ms"] = uncompressSeconds / double(state.iterations()) * 1e3;
    state.counters["ratio_to_uncompress"] =
        uncompressSeconds > 0 ? engineSeconds / uncompressSeconds : 0;
}
BENCHMARK(BM_SceneLoadVsBareUncompress)
    ->ArgNames({"texture_side", "groups"})
    ->Args({256, 20})
    ->Args({64, 40})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A scene of `count` top-level nodes, plain groups or geometry nodes naming a mesh each of
// their own (one quad, sharing one material and texture), stored plain.
WrittenFolder* WriteNodeScene(unsigned count, bool meshEach)
{
    auto* folder = new WrittenFolder;
    Y3DFileSpec file;
    file.name = "level.y3d";
    Y3DSceneSpec scene;
    if (meshEach)
    {
        Y3DTextureSpec texture;
        if (!Y3DCheckerTexture(2, 8, 8, false, 0xFF0000FFu, 0xFFFFFFFFu, 4, texture, folder->error))
            return folder;
        file.records.push_back({kY3DTexture, "texture", Y3DEncodeTexture(texture)});
        Y3DMaterialSpec material;
        material.SetOpaque();
        material.texture = "texture";
        file.records.push_back({kY3DMaterial, "material", Y3DEncodeMaterial(material)});
    }
    for (unsigned index = 0; index < count; ++index)
    {
        const std::string name = "node " + std::to_string(index);
        const uint16_t kind = meshEach ? kY3DGeometryNode : kY3DGroupNode;
        Y3DNodeSpec node;
        if (meshEach)
        {
            node.mesh = "mesh " + std::to_string(index);
            Y3DMeshSpec mesh;
            mesh.submeshes.push_back(Y3DQuadSubmesh("material", -1, -1, 1, 1, 0));
            file.records.push_back({kY3DMesh, node.mesh, Y3DEncodeMesh(mesh)});
        }
        file.records.push_back({kind, name, Y3DEncodeNode(kind, node)});
        scene.children.push_back(name);
    }
    file.records.push_back({kY3DScene, "level", Y3DEncodeScene(scene)});
    folder->Write(file);
    return folder;
}

// Start-up as the player does it: index the folder, check for duplicate names, load the
// scene (and release it, untimed). Meshes need the GL render manager; plain nodes use an
// index-only loader.
double TimeStartUp(const WrittenFolder& folder, bool meshEach, bool& loaded)
{
    if (meshEach)
    {
        GLRenderManager manager;
        const auto start = std::chrono::steady_clock::now();
        manager.SetMediaPath(CString(folder.scratch.Path().c_str()), false);
        loaded = manager.sceneLoader->LoadScene("level") != nullptr;
        const double seconds = Seconds(start);
        manager.ReleaseScene();
        return seconds;
    }
    Y3DFile loader(nullptr);
    const auto start = std::chrono::steady_clock::now();
    loader.SetMediaPath(CString(folder.scratch.Path().c_str()), false);
    loader.CheckResourceCollisions();
    loaded = loader.LoadScene("level") != nullptr;
    const double seconds = Seconds(start);
    loader.ReleaseScene();
    return seconds;
}

// Start-up of 16,000 nodes against 1,000, per node: 1 when start-up grows linearly.
void StartUpPerNode(benchmark::State& state, bool meshEach)
{
    constexpr unsigned kSmall = 1000;
    constexpr unsigned kLarge = 16000;
    std::unique_ptr<HeadlessGLContext> gl;
    if (meshEach && !(gl = CreateBenchContext(state)))
        return;
    const std::unique_ptr<WrittenFolder> small(WriteNodeScene(kSmall, meshEach));
    const std::unique_ptr<WrittenFolder> large(WriteNodeScene(kLarge, meshEach));
    if (!small->written || !large->written)
    {
        state.SkipWithError((small->error + large->error).c_str());
        return;
    }
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state)
    {
        bool smallLoaded = false;
        bool largeLoaded = false;
        smallSeconds += TimeStartUp(*small, meshEach, smallLoaded);
        const double largeRun = TimeStartUp(*large, meshEach, largeLoaded);
        if (!smallLoaded || !largeLoaded)
        {
            state.SkipWithError("the written scene did not load");
            return;
        }
        largeSeconds += largeRun;
        state.SetIterationTime(largeRun);
    }
    const double smallPerNode = smallSeconds / double(state.iterations()) / kSmall;
    const double largePerNode = largeSeconds / double(state.iterations()) / kLarge;
    state.counters["us_per_node_1000"] = smallPerNode * 1e6;
    state.counters["us_per_node_16000"] = largePerNode * 1e6;
    state.counters["ratio"] = smallPerNode > 0 ? largePerNode / smallPerNode : 0;
}

void BM_StartUp16000Vs1000Nodes(benchmark::State& state)
{
    StartUpPerNode(state, false);
}
BENCHMARK(BM_StartUp16000Vs1000Nodes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp16000Vs1000NodesWithMeshes(benchmark::State& state)
{
    StartUpPerNode(state, true);
}
BENCHMARK(BM_StartUp16000Vs1000NodesWithMeshes)->UseManualTime()->Unit(benchmark::kMillisecond);

// The player run as a whole process on a game folder whose script loads `level` at
// start-up, for one headless frame, its output discarded: the seconds until it exits, or
// a negative number when it could not be run or failed. MOX_BENCH_PLAYER names another
// build's player, to compare two builds with one benchmark.
double TimePlayerRun(const WrittenFolder& game)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* chosen = std::getenv("MOX_BENCH_PLAYER");
    std::string player = chosen && *chosen ? chosen : MOX_PLAYER_PATH;
    std::string folder = game.scratch.Path();
    char headless[] = "--headless";
    char frames[] = "--frames";
    char one[] = "1";
    char* arguments[] = {player.data(), headless, frames, one, folder.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool spawned =
        posix_spawn(&child, player.c_str(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Whole-process start-up of the player on a level of 16,000 nodes with meshes against one
// of 1,000, per node. A run on an empty level is taken off both, so what is compared is
// what the nodes cost, not the process and GL set-up every run pays once.
void BM_PlayerStartUp16000Vs1000NodesWithMeshes(benchmark::State& state)
{
    constexpr unsigned kSmall = 1000;
    constexpr unsigned kLarge = 16000;
    const std::unique_ptr<WrittenFolder> empty(WriteNodeScene(0, true));
    const std::unique_ptr<WrittenFolder> small(WriteNodeScene(kSmall, true));
    const std::unique_ptr<WrittenFolder> large(WriteNodeScene(kLarge, true));
    for (WrittenFolder* game : {empty.get(), small.get(), large.get()})
    {
        std::ofstream script(game->scratch.File("game.lua"));
        // The level is hidden once loaded: its nodes all lie at one place, and drawing them
        // over one another would weigh the rasteriser, not the start-up.
        script << "function init() Mox:LoadScene(\"level\") Mox:GetRoot():SetVisible(false) end\n"
                  "function update() end\nfunction release() end\n";
        if (!game->written || !script)
        {
            state.SkipWithError(("cannot write the game folders " + game->error).c_str());
            return;
        }
    }
    // Medians of runs taken in turn: a process run is at the mercy of the whole machine.
    std::vector<double> emptyRuns, smallRuns, largeRuns;
    for (auto _ : state)
    {
        emptyRuns.push_back(TimePlayerRun(*empty));
        smallRuns.push_back(TimePlayerRun(*small));
        largeRuns.push_back(TimePlayerRun(*large));
        if (emptyRuns.back() < 0 || smallRuns.back() < 0 || largeRuns.back() < 0)
        {
            state.SkipWithError("the player did not run to its end");
            return;
        }
        state.SetIterationTime(largeRuns.back());
    }
    const double emptySeconds = Median(emptyRuns);
    const double smallPerNode = (Median(smallRuns) - emptySeconds) / kSmall;
    const double largePerNode = (Median(largeRuns) - emptySeconds) / kLarge;
    state.counters["empty_ms"] = emptySeconds * 1e3;
    state.counters["us_per_node_1000"] = smallPerNode * 1e6;
    state.counters["us_per_node_16000"] = largePerNode * 1e6;
    state.counters["ratio"] = smallPerNode > 0 ? largePerNode / smallPerNode : 0;
}
BENCHMARK(BM_PlayerStartUp16000Vs1000NodesWithMeshes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

} // namespace
} // namespace Mox
