#pragma once
#include <cstdint>

#include "foundation/SSphere.h"

namespace Mox {

// One component of an interleaved vertex layout: where it sits in a vertex and
// what it holds. A layout is an array of these ended by a pair whose type has
// no size (normally type 0). Offsets are read as unsigned bytes; 0xFF (-1)
// marks a component the vertices do not carry.
struct SVtxFormat
{
    int8_t offset;
    int8_t type;
};

// The component types the engine reads. Every other type with a size in
// GetVtxComponentSize is laid out and copied like these but read by nothing.
enum VtxComponentType : int8_t
{
    kVtxPosition = 1, // three floats x, y, z
    kVtxNormal = 2,   // three floats
    kVtxColor = 3,    // four unsigned bytes R, G, B, A
    kVtxUvFloat = 7,  // texture coordinates: two floats
    kVtxUvByte = 11,  // texture coordinates: two signed bytes holding value x 127
    kVtxUvShort = 15, // texture coordinates: two signed 16-bit values holding value x 32767
};

// The offset byte of a component the vertices do not carry.
constexpr uint8_t kVtxNotCarried = 0xFF;

// Whether `type` is one of the texture-coordinate encodings.
constexpr bool IsVtxUv(int8_t type)
{
    return type == kVtxUvFloat || type == kVtxUvByte || type == kVtxUvShort;
}

// Raw geometry: one interleaved vertex block, its index block and its layout,
// read straight from scene files and handed to GL as is. All three blocks are
// allocated with new[] and the record with new; SMeshRelease frees them.
struct SMesh
{
    SVtxFormat* format;
    uint32_t vtxCount;
    uint32_t stride;
    // Low four bits: index width code (1, 2, 3 = 8, 16, 32 bits; other codes
    // have no index bytes). High four bits: primitive code (1 triangles,
    // 2 strip, 3 points).
    uint8_t indxKind;
    uint32_t indxCount;
    uint8_t* vertices;
    uint8_t* indices;
};

// Bytes of one vertex component of `type`, the one table of component sizes; 0
// for the types that end a layout.
unsigned int GetVtxComponentSize(char type);

// Counts the pairs of `format` before its terminator and derives the stride
// from the last of them. A null or empty layout gives 0 and 0.
void GetVtxStride(const SVtxFormat* format, unsigned int& stride, unsigned int& count);

// The codes of SMesh::indxKind: the index width in its low four bits, the primitive in its
// high four bits.
constexpr uint8_t kIndexWidth8 = 1;
constexpr uint8_t kIndexWidth16 = 2;
constexpr uint8_t kIndexWidth32 = 3;
constexpr uint8_t kPrimitiveTriangles = 1;
constexpr uint8_t kPrimitiveTriangleStrip = 2;
constexpr uint8_t kPrimitivePoints = 3;
constexpr uint8_t IndexWidthCode(uint8_t indxKind)
{
    return indxKind & 0x0F;
}
constexpr uint8_t PrimitiveCode(uint8_t indxKind)
{
    return indxKind >> 4;
}
constexpr uint8_t MakeIndexKind(uint8_t primitive, uint8_t width)
{
    return uint8_t(primitive << 4 | width);
}

// Bytes of one index for the width code of `indxKind`; 0 for a code without index bytes.
unsigned int GetIndexSize(uint8_t indxKind);

// Offset of `pair`'s component inside a vertex of `stride` bytes, or -1 when
// the vertices do not carry it (offset 0xFF) or it does not fit inside the
// vertex: a layout out of order would otherwise reach past the vertex block.
int VtxComponentOffset(const SVtxFormat& pair, unsigned int stride);

// Offset of the `nth` component of `type` (counted from 0) in layout order,
// or -1 when there is none or VtxComponentOffset refuses it.
int FindVtxComponent(const SVtxFormat* format, unsigned int stride, char type, unsigned int nth);

// Whether every index of `mesh` names one of its vertices, as a draw of it needs; a
// record without index bytes passes. On false, `position` and `vertex` tell the first
// index that does not.
bool SMeshIndicesNameVertices(const SMesh& mesh, uint32_t& position, uint32_t& vertex);

// Axis-aligned bounds of the positions. A mesh without vertices or without a
// position component leaves the outputs untouched.
void SMeshGetABB(const SMesh* mesh, float& minX, float& minY, float& minZ, float& maxX, float& maxY,
                 float& maxZ);

// A sphere around every position of every mesh. Each mesh's positions are
// added to the centre so far and the sum is divided by that mesh's own vertex
// count, so with several meshes the centre is not the overall mean; the radius
// still reaches the farthest position. Meshes without positions are skipped.
SSphere SMeshGetBS(const SMesh* const* meshes, unsigned int count);

// Frees the blocks and the record when *mesh is set; *mesh becomes null.
void SMeshRelease(SMesh** mesh);

} // namespace Mox
