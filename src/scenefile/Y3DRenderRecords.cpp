/*
 * Turns the payloads of mesh, material, texture and font records into scene objects, reading from
 * a bounded Y3DPayload. Each reader takes its fixed fields first. It then checks with Holds, or by
 * the same division, that declared counts fit in the bytes left before allocating for them. Next
 * it fills blocks made by the FMesh or FTexture editors, or by hand for fonts. On failure it
 * releases what it made and returns null or false, naming the reason through Y3DRecordError where
 * the record is present but unusable. Material and texture names go through the lookups the caller
 * passes in.
 */
#include "scenefile/Y3DRenderRecords.h"

#include "scene/FMesh.h"
#include "scene/FTexture.h"
#include "scene/RecordLimits.h"
#include "scene/SFontResource.h"
#include "scene/SMesh.h"
#include "scene/STexture.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// One submesh after its material name: layout, counts, then the vertex and index blocks.
SMesh* ReadSubmesh(Y3DPayload& payload, const CString& name, unsigned int submesh)
{
    // One byte counts the layout pairs, so a submesh has at most 255 before the terminator.
    uint8_t pairCount;
    if (!payload.ReadU8(pairCount))
        return nullptr;
    // The file leaves out the terminating pair; the zeroed last element is it.
    std::vector<SVtxFormat> format(size_t(pairCount) + 1, SVtxFormat{0, 0});
    for (unsigned int pair = 0; pair < pairCount; ++pair)
    {
        if (!payload.ReadI8(format[pair].offset) || !payload.ReadI8(format[pair].type))
            return nullptr;
    }
    uint32_t vertexCount;
    int8_t indexByte;
    uint32_t indexCount;
    if (!payload.ReadU32(vertexCount) || !payload.ReadI8(indexByte) || !payload.ReadU32(indexCount))
        return nullptr;

    unsigned int stride;
    unsigned int components;
    // Stride and component count are derived from the layout just read, before any count from the
    // file is trusted.
    GetVtxStride(format.data(), stride, components);
    const unsigned int indexWidth = GetIndexSize(uint8_t(indexByte));
    // Checked before anything is allocated: 100 vertices of stride 32 need 3200 bytes left, else
    // the record is refused.
    if (!payload.Holds(vertexCount, stride))
    {
        Y3DRecordError(name, "submesh %u: %u vertices of %u bytes pass the end of the record",
                       submesh, vertexCount, stride);
        return nullptr;
    }
    // Holds has just shown that vertexCount times stride fits in Left(), so this product cannot
    // wrap or exceed it.
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    // Indices are weighed against what remains after the vertices, by division as Holds does. For
    // example, 1000 bytes left, 800 of them vertices, width 2: at most 100 indices.
    if (indexWidth != 0 && indexCount > (payload.Left() - vertexBytes) / indexWidth)
    {
        Y3DRecordError(name, "submesh %u: %u indices of %u bytes pass the end of the record",
                       submesh, indexCount, indexWidth);
        return nullptr;
    }

    // From here the record belongs to this function and is released on every later failure.
    FMesh editor;
    editor.Create(format.data(), vertexCount, char(indexByte), indexCount);
    SMesh* record = editor.GetData();
    if (!record)
        return nullptr;
    // These read exactly the byte counts the checks above allowed for, so a failure here comes
    // from the stream rather than the record's bounds.
    if (!payload.ReadBytes(record->vertices, vertexBytes) ||
        !payload.ReadBytes(record->indices, uint64_t(indexCount) * indexWidth))
    {
        SMeshRelease(&record);
        return nullptr;
    }
    // GL would read past the vertex block at such an index.
    uint32_t badPosition;
    uint32_t badValue;
    // Every index must name one of the vertexCount vertices; the first offender's position and
    // value come back for the message.
    if (!SMeshIndicesNameVertices(*record, badPosition, badValue))
    {
        Y3DRecordError(name, "submesh %u: index %u names vertex %u of %u", submesh, badPosition,
                       badValue, vertexCount);
        SMeshRelease(&record);
        return nullptr;
    }
    // GLES 1.1 draws 8- and 16-bit indices only: such a submesh loads and draws nothing.
    if (IndexWidthCode(uint8_t(indexByte)) == kIndexWidth32)
        Y3DRecordError(name, "submesh %u: 32-bit indices are not drawn", submesh);
    return record;
}

} // namespace

Y3DMeshRecord::~Y3DMeshRecord()
{
    // Every submesh pushed is released here, including those of a mesh whose reading failed part
    // way.
    for (SMesh*& record : records)
        SMeshRelease(&record);
}

bool Y3DReadMeshRecord(Y3DPayload& payload, const CString& name,
                       const Y3DMaterialLookup& lookupMaterial, Y3DMeshRecord& out)
{
    // Any nonzero flag byte counts as set; one byte caps the submeshes at 255.
    uint8_t flag;
    uint8_t submeshCount;
    if (!payload.ReadU8(flag) || !payload.ReadU8(submeshCount))
        return false;
    out.flag = flag != 0;
    for (unsigned int submesh = 0; submesh < submeshCount; ++submesh)
    {
        CString materialName;
        // A name whose terminator is not inside the payload stops the mesh, and `out` keeps the
        // submeshes already read.
        if (!payload.ReadString(materialName))
            return false;
        // Resolved before the rest of the submesh is read: a material stays cached even
        // when the mesh fails further on.
        out.materials.push_back(lookupMaterial(materialName));
        SMesh* record = ReadSubmesh(payload, name, submesh);
        if (!record)
            return false;
        // Materials and records are pushed in step, so index i of each is submesh i. A submesh
        // that fails leaves one more material than records.
        out.records.push_back(record);
    }
    return true;
}

bool Y3DReadMaterialRecord(Y3DPayload& payload, const Y3DTextureLookup& lookupTexture,
                           Y3DMaterialRecord& out)
{
    // Five bytes are read to step past them all; only indices 1 and 2 are used below.
    int8_t bytes[5];
    for (int8_t& byte : bytes)
    {
        if (!payload.ReadI8(byte))
            return false;
    }
    // Byte 3 says whether the material is transparent at all, byte 2 how.
    const bool transparent = bytes[2] != 0;
    const bool alphaTested = bytes[1] != 0;
    // 0 when bytes[2] is zero. Otherwise 2 when bytes[1] is also nonzero, else 1; bytes[2]=1 and
    // bytes[1]=0 give 1.
    out.blendKind = !transparent ? 0 : alphaTested ? 2 : 1;

    CString textureName;
    if (!payload.ReadString(textureName))
        return false;
    // A texture that is not found is reported but does not fail the material.
    out.baseTexture = lookupTexture(textureName);
    if (!out.baseTexture)
        Y3DPrintTextureNotFound(textureName);

    CString lightmapName;
    if (!payload.ReadString(lightmapName))
        return false;
    // An empty lightmap name means none: no lookup and no message, and lightmapTexture is left
    // untouched.
    if (lightmapName.Length() == 0)
        return true;
    out.lightmapTexture = lookupTexture(lightmapName);
    if (!out.lightmapTexture)
        Y3DPrintLightmapNotFound(lightmapName);
    return true;
}

STexture* Y3DReadTextureRecord(Y3DPayload& payload, const CString& name)
{
    int8_t type;
    uint16_t width;
    uint16_t height;
    int8_t mipmaps;
    if (!payload.ReadI8(type) || !payload.ReadU16(width) || !payload.ReadU16(height) ||
        !payload.ReadI8(mipmaps))
        return nullptr;
    // Measured on a record without pixels, so a lie costs no allocation. Larger sides
    // are refused by the editor below.
    if (std::max(width, height) <= MaxTextureSide)
    {
        // The probe carries no pixel pointer; it only lets FTexture compute the byte size for
        // these sides, type and mipmaps.
        STexture probe = {uint8_t(type), width, height, mipmaps != 0, nullptr};
        const unsigned int dataSize = FTexture(&probe).GetTextureDataSize();
        if (!payload.Holds(dataSize, 1))
        {
            Y3DRecordError(name, "%u pixel bytes pass the end of the record", dataSize);
            return nullptr;
        }
    }
    FTexture editor;
    editor.Create(width, height, char(type), mipmaps != 0);
    STexture* record = editor.GetData();
    if (!record)
        return nullptr;
    // The read size comes from the editor's own record, so it matches the block just made even
    // when the check above was skipped.
    if (!payload.ReadBytes(record->pixels, editor.GetTextureDataSize()))
    {
        STextureRelease(&record);
        return nullptr;
    }
    return record;
}

SFontResource* Y3DReadFontRecord(Y3DPayload& payload, const CString& name)
{
    // Code, width, height, advance and both offsets: the least a glyph takes.
    constexpr uint64_t kGlyphHeaderBytes = 12;
    // Made before any read, so every failure below leaves through SFontResourceRelease.
    auto* font = new SFontResource;
    uint16_t glyphCount;
    if (!payload.ReadU16(font->lineHeight) || !payload.ReadU16(glyphCount))
    {
        SFontResourceRelease(&font);
        return nullptr;
    }
    // Each glyph takes at least 12 header bytes, so 1000 glyphs need 12000 bytes left before the
    // six arrays are allocated.
    if (!payload.Holds(glyphCount, kGlyphHeaderBytes))
    {
        Y3DRecordError(name, "%u glyphs pass the end of the record", glyphCount);
        SFontResourceRelease(&font);
        return nullptr;
    }
    font->codes = new uint16_t[glyphCount];
    font->widths = new uint16_t[glyphCount];
    font->heights = new uint16_t[glyphCount];
    font->advances = new int16_t[glyphCount];
    font->xOffsets = new int16_t[glyphCount];
    font->yOffsets = new int16_t[glyphCount];
    // Zeroed, so a release after a failure frees only the bitmaps already read.
    font->pixels = new uint8_t*[glyphCount]();
    // The count is set before the loop, so a release after a partial read covers every array and
    // the zeroed bitmap slots.
    font->count = glyphCount;

    for (unsigned int glyph = 0; glyph < glyphCount; ++glyph)
    {
        if (!payload.ReadU16(font->codes[glyph]) || !payload.ReadU16(font->widths[glyph]) ||
            !payload.ReadU16(font->heights[glyph]) || !payload.ReadI16(font->advances[glyph]) ||
            !payload.ReadI16(font->xOffsets[glyph]) || !payload.ReadI16(font->yOffsets[glyph]))
        {
            SFontResourceRelease(&font);
            return nullptr;
        }
        // At most 65535 x 65535, which fits in 64 bits even times 4; a 16 x 16 glyph takes 1024
        // bytes.
        const uint64_t pixelCount = uint64_t(font->widths[glyph]) * font->heights[glyph];
        if (!payload.Holds(pixelCount, 4))
        {
            Y3DRecordError(name, "glyph %u of %u x %u pixels passes the end of the record", glyph,
                           font->widths[glyph], font->heights[glyph]);
            SFontResourceRelease(&font);
            return nullptr;
        }
        // The bitmap is allocated only after Holds has confirmed its bytes are there.
        font->pixels[glyph] = new uint8_t[pixelCount * 4];
        if (!payload.ReadBytes(font->pixels[glyph], pixelCount * 4))
        {
            SFontResourceRelease(&font);
            return nullptr;
        }
    }
    return font;
}

} // namespace Mox
