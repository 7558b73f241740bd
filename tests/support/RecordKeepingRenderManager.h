#pragma once
#include "render/IRenderManager.h"
#include "scene/ISubmesh.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"
#include "scene/SMesh.h"
#include "scene/STexture.h"

#include <utility>
#include <vector>

namespace Mox::TestSupport {

// A submesh that keeps its raw record for the test to look at and draws nothing.
class RecordSubmesh : public Mox::ISubmesh
{
public:
    explicit RecordSubmesh(Mox::SMesh* kept) : record(kept) {}
    ~RecordSubmesh() override { Mox::SMeshRelease(&record); }
    void Render() override {}
    unsigned int GetTriangleCount() const override { return record->indxCount / 3; }

    Mox::SMesh* record;
};

// A texture that keeps its raw record instead of uploading it.
class RecordTexture : public Mox::ITexture
{
public:
    explicit RecordTexture(Mox::STexture* kept) : record(kept) {}
    ~RecordTexture() override { Mox::STextureRelease(&record); }

    Mox::STexture* record;
};

// A render manager without GL, for the scene loader: meshes and textures keep their raw
// records, and it notes the materials it was given (with their background flag) and every
// camera it was handed. Shared by the loader tests and the record fuzzer.
class RecordKeepingRenderManager : public Mox::IRenderManager
{
public:
    void Render(float) override {}
    Mox::Mesh* CreateMesh(Mox::SMesh** records, Mox::IMaterial** materials, unsigned int count,
                          bool flag) override
    {
        auto* mesh = new Mox::Mesh;
        for (unsigned int index = 0; index < count; ++index)
        {
            auto* submesh = new RecordSubmesh(records[index]);
            submesh->SetMaterial(materials[index]);
            mesh->AddSubmesh(submesh);
        }
        meshFlags.push_back(flag);
        return mesh;
    }
    Mox::ITexture* CreateTexture(Mox::STexture** record) override
    {
        auto* texture = new RecordTexture(*record);
        *record = nullptr;
        ++texturesMade;
        return texture;
    }
    void AddMaterial(Mox::IMaterial* material, bool background) override
    {
        addedMaterials.emplace_back(material, background);
    }
    void SetCamera(Mox::Camera* newCamera) override
    {
        IRenderManager::SetCamera(newCamera);
        cameras.push_back(newCamera);
    }
    void EnableFog() override {}
    void DisableFog() override {}
    void SetFogColor(uint32_t) override {}
    void SetFogStart(float) override {}
    void SetFogEnd(float) override {}
    void SetClearColor(uint32_t) override {}
    bool GetScreenCoords(Mox::Group*, float*) override { return false; }
    void PausePhysics() override {}
    void ResumePhysics() override {}
    void OpenURL(const char*) override {}

    std::vector<bool> meshFlags;
    int texturesMade = 0;
    std::vector<std::pair<Mox::IMaterial*, bool>> addedMaterials;
    std::vector<Mox::Camera*> cameras;
};

} // namespace Mox::TestSupport
