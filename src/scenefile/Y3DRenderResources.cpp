/*
 * Turns named records of the scene file into meshes, materials, textures and fonts, each by the
 * same path: the file's cache, then FindRecord for the record of that kind, then OpenPayload. The
 * payload is wrapped in a Y3DPayload bounded by the header's length, and a Y3DRead function builds
 * the raw record. The mesh reader resolves its materials, and the material reader its textures,
 * through lambdas over the methods below, so one call may load and cache several objects. Each
 * built object is named and added to its list, where later calls find it.
 */
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "render/IRenderManager.h"
#include "render/gl/GLStandardMaterial.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"
#include "scene/SMesh.h"
#include "scene/STexture.h"
#include "scenefile/SFontResource.h"
#include "scenefile/Y3DCache.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"
#include "scenefile/Y3DRenderRecords.h"

namespace Mox {

// Meshes, materials and textures are made by the render manager: a loader without one
// (an index-only loader) finds their records but builds none of them.

Mesh* Y3DFile::ResolveMeshRef(const CString& name)
{
    // Cache first, so a material or texture named by many records is built once and shared.
    if (Mesh* cached = Y3DFindCached(meshes, name))
        return cached;
    Y3DRecordRef at;
    if (!renderManager || !FindRecord(name, kY3DMesh, kY3DMesh, at))
        return nullptr;
    FileStream file;
    MemoryStream memory;
    Y3DRecordHeader header;
    IStream* stream = OpenPayload(at, file, memory, header, false);
    if (!stream)
        return nullptr;

    Y3DPayload payload(*stream, header.PayloadLength());
    Y3DMeshRecord record;
    // Materials resolved before the mesh read fails stay built and cached.
    const Y3DMaterialLookup lookupMaterial = [this](const CString& materialName) {
        return ResolveMaterialRef(materialName);
    };
    if (!Y3DReadMeshRecord(payload, name, lookupMaterial, record))
        return nullptr;

    // The sphere is taken from the raw records before CreateMesh takes them over, since afterwards
    // they are no longer the record's to read.
    const auto count = unsigned(record.records.size());
    const SSphere sphere = SMeshGetBS(record.records.data(), count);
    Mesh* mesh = renderManager->CreateMesh(record.records.data(), record.materials.data(), count,
                                           record.flag);
    // The submeshes own the raw records now, or CreateMesh freed those it left out.
    record.records.clear();
    // With the records already cleared, the record's destructor frees nothing CreateMesh handled;
    // a failed mesh is not cached, so a later call reads it again.
    if (!mesh)
        return nullptr;
    mesh->boundingSphere = sphere;
    mesh->name = name;
    meshes.Add(mesh);
    return mesh;
}

IMaterial* Y3DFile::ResolveMaterialRef(const CString& name)
{
    if (IMaterial* cached = Y3DFindCached(materials, name))
        return cached;
    Y3DRecordRef at;
    if (!renderManager || !FindRecord(name, kY3DMaterial, kY3DMaterial, at))
        return nullptr;
    FileStream file;
    MemoryStream memory;
    Y3DRecordHeader header;
    IStream* stream = OpenPayload(at, file, memory, header, false);
    if (!stream)
        return nullptr;

    Y3DPayload payload(*stream, header.PayloadLength());
    Y3DMaterialRecord record;
    const Y3DTextureLookup lookupTexture = [this](const CString& textureName) {
        return ResolveTextureRef(textureName);
    };
    if (!Y3DReadMaterialRecord(payload, lookupTexture, record))
        return nullptr;

    // A texture the record could not resolve is left null here; the material is still made and
    // cached.
    auto* material = new GLStandardMaterial;
    material->name = name;
    material->blendKind = record.blendKind;
    material->baseTexture = record.baseTexture;
    material->lightmapTexture = record.lightmapTexture;
    materials.Add(material);
    // The sky box's material draws in the background pass, behind everything else.
    renderManager->AddMaterial(material, name.IsEqual("skybox"));
    return material;
}

ITexture* Y3DFile::ResolveTextureRef(const CString& name)
{
    if (ITexture* cached = Y3DFindCached(textures, name))
        return cached;
    Y3DRecordRef at;
    if (!renderManager || !FindRecord(name, kY3DTexture, kY3DTexture, at))
        return nullptr;
    FileStream file;
    MemoryStream memory;
    Y3DRecordHeader header;
    IStream* stream = OpenPayload(at, file, memory, header, false);
    if (!stream)
        return nullptr;

    Y3DPayload payload(*stream, header.PayloadLength());
    STexture* record = Y3DReadTextureRecord(payload, name);
    if (!record)
        return nullptr;
    // Uploaded and freed by the render manager.
    ITexture* texture = renderManager->CreateTexture(&record);
    STextureRelease(&record);
    // Nothing is cached on failure, so the next lookup retries the record.
    if (!texture)
        return nullptr;
    texture->name = name;
    textures.Add(texture);
    return texture;
}

SFontResource* Y3DFile::ResolveFontResourceRef(const CString& name)
{
    // Neither cached nor gated on a render manager: each call reads the record again and returns a
    // new font for the caller to own.
    Y3DRecordRef at;
    if (!FindRecord(name, kY3DFont, kY3DFont, at))
        return nullptr;
    FileStream file;
    MemoryStream memory;
    Y3DRecordHeader header;
    IStream* stream = OpenPayload(at, file, memory, header, false);
    if (!stream)
        return nullptr;
    Y3DPayload payload(*stream, header.PayloadLength());
    return Y3DReadFontRecord(payload, name);
}

} // namespace Mox
