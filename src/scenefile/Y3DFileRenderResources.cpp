/*
 * Resolves meshes, materials, textures and fonts by name from the scene file's records. Each
 * method except the font one first asks its by-name cache, then opens the named record, reads it
 * with a record reader and has the render manager build the object. A mesh pulls its materials
 * through a lookup that calls ResolveMaterialRef, and a material pulls its textures through
 * ResolveTextureRef, so one mesh read can open nested records while each call holds its own
 * openFiles_ scope. Each built object is added to its owning list and entered in its cache, so
 * later mentions share it.
 */
#include "render/IRenderManager.h"
#include "render/gl/GLStandardMaterial.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"
#include "scene/SFontResource.h"
#include "scene/SMesh.h"
#include "scene/STexture.h"
#include "scenefile/Y3DCache.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordKinds.h"
#include "scenefile/Y3DRenderRecords.h"

namespace Mox {

// Meshes, materials and textures are made by the render manager: a loader without one
// (an index-only loader) finds their records but builds none of them.

Mesh* Y3DFile::ResolveMeshRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    // A hit returns without opening any record; a failed resolution enters nothing, so each later
    // mention tries the record again.
    if (Mesh* cached = meshesByName_.Find(name))
        return cached;
    Y3DOpenedPayload opened;
    if (!renderManager || !OpenNamedPayload(name, kY3DMesh, opened))
        return nullptr;

    Y3DMeshRecord record;
    const Y3DMaterialLookup lookupMaterial = [this](const CString& materialName) {
        return ResolveMaterialRef(materialName);
    };
    if (!Y3DReadMeshRecord(opened.payload, name, lookupMaterial, record))
        return nullptr;

    const auto count = unsigned(record.records.size());
    // The bounding sphere is taken from the raw records now, because they are cleared once
    // CreateMesh has them.
    const SSphere sphere = SMeshGetBS(record.records.data(), count);
    Mesh* mesh = renderManager->CreateMesh(record.records.data(), record.materials.data(), count,
                                           record.flag);
    // The submeshes own the raw records now, or CreateMesh freed those it left out.
    record.records.clear();
    if (!mesh)
        return nullptr;
    mesh->boundingSphere = sphere;
    mesh->name = name;
    meshes.Add(mesh);
    meshesByName_.Enter(name, mesh);
    return mesh;
}

IMaterial* Y3DFile::ResolveMaterialRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (IMaterial* cached = materialsByName_.Find(name))
        return cached;
    Y3DOpenedPayload opened;
    if (!renderManager || !OpenNamedPayload(name, kY3DMaterial, opened))
        return nullptr;

    Y3DMaterialRecord record;
    const Y3DTextureLookup lookupTexture = [this](const CString& textureName) {
        return ResolveTextureRef(textureName);
    };
    if (!Y3DReadMaterialRecord(opened.payload, lookupTexture, record))
        return nullptr;

    // The material is made and cached even when neither texture resolved; then both stay null.
    auto* material = new GLStandardMaterial;
    material->name = name;
    material->blendKind = record.blendKind;
    material->baseTexture = record.baseTexture;
    material->lightmapTexture = record.lightmapTexture;
    materials.Add(material);
    materialsByName_.Enter(name, material);
    // The sky box's material draws in the background pass, behind everything else.
    renderManager->AddMaterial(material, name.IsEqual("skybox"));
    return material;
}

ITexture* Y3DFile::ResolveTextureRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (ITexture* cached = texturesByName_.Find(name))
        return cached;
    Y3DOpenedPayload opened;
    if (!renderManager || !OpenNamedPayload(name, kY3DTexture, opened))
        return nullptr;

    STexture* record = Y3DReadTextureRecord(opened.payload, name);
    if (!record)
        return nullptr;
    // Uploaded and freed by the render manager.
    ITexture* texture = renderManager->CreateTexture(&record);
    // The read record is released whether or not CreateTexture made a texture.
    STextureRelease(&record);
    if (!texture)
        return nullptr;
    texture->name = name;
    textures.Add(texture);
    texturesByName_.Enter(name, texture);
    return texture;
}

SFontResource* Y3DFile::ResolveFontResourceRef(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    Y3DOpenedPayload opened;
    // Fonts are not cached and need no render manager, so every call reads the record anew.
    if (!OpenNamedPayload(name, kY3DFont, opened))
        return nullptr;
    return Y3DReadFontRecord(opened.payload, name);
}

} // namespace Mox
