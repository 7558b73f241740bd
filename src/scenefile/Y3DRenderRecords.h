#pragma once
#include "foundation/CString.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Mox {

class IMaterial;
class ITexture;
class Y3DPayload;
struct SFontResource;
struct SMesh;
struct STexture;

// Readers of the render resource payloads: they build raw records from the bytes and ask
// the callbacks for the resources a record names, at the point of the payload where it
// names them, so what gets resolved before a failure is the same whoever drives them.
// Every size is weighed against the payload before anything is allocated; a record that
// lies about one is refused with one line naming `name`. A payload that simply ends early
// is refused without a line.

// Finds a material or texture by name; null when there is none.
using Y3DMaterialLookup = std::function<IMaterial*(const CString& name)>;
using Y3DTextureLookup = std::function<ITexture*(const CString& name)>;

// The submeshes of a mesh record: one raw record and one material (null allowed) each.
struct Y3DMeshRecord
{
    Y3DMeshRecord() = default;
    // Frees the raw records still held.
    ~Y3DMeshRecord();
    Y3DMeshRecord(const Y3DMeshRecord&) = delete;
    Y3DMeshRecord& operator=(const Y3DMeshRecord&) = delete;

    bool flag = false;
    std::vector<SMesh*> records; // owned until handed over
    std::vector<IMaterial*> materials;
};

// Also refuses, with one line, a submesh whose indices name a vertex it does not have.
bool Y3DReadMeshRecord(Y3DPayload& payload, const CString& name,
                       const Y3DMaterialLookup& lookupMaterial, Y3DMeshRecord& out);

// What a material record makes of its material.
struct Y3DMaterialRecord
{
    int8_t blendKind = 0; // 0 opaque, 1 blended, 2 alpha-tested
    ITexture* baseTexture = nullptr;
    ITexture* lightmapTexture = nullptr;
};

// A texture that cannot be had is reported and left out; the record is still good.
bool Y3DReadMaterialRecord(Y3DPayload& payload, const Y3DTextureLookup& lookupTexture,
                           Y3DMaterialRecord& out);

// A new raw texture record, or null.
STexture* Y3DReadTextureRecord(Y3DPayload& payload, const CString& name);

// A new font record owned by the caller, or null.
SFontResource* Y3DReadFontRecord(Y3DPayload& payload, const CString& name);

} // namespace Mox
