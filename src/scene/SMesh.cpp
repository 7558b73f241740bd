/*
 * Helpers for raw interleaved mesh records. The component size table drives layout walking, stride
 * derivation and component lookup, and vertex positions are read by copying bytes at the offset
 * found. Index checking, axis-aligned bounds and bounding spheres all build on these lookups, and
 * SMeshRelease frees the three blocks and the record.
 */
#include "scene/SMesh.h"

#include <cmath>
#include <cstring>

namespace Mox {

unsigned int GetVtxComponentSize(char type)
{
    // The types without a name are carried and copied by size only.
    switch (static_cast<unsigned char>(type))
    {
    case 10:
    case 23:
        return 1;
    case kVtxUvByte:
    case 14:
    case 24:
        return 2;
    case 12:
    case 25:
        return 3;
    case kVtxColor:
    case kVtxUvShort:
    case 6:
    case 13:
    case 18:
    case 19:
    case 26:
        return 4;
    case 16:
        return 6;
    case kVtxUvFloat:
    case 17:
    case 20:
        return 8;
    case kVtxPosition:
    case kVtxNormal:
    case 4:
    case 5:
    case 8:
    case 21:
        return 12;
    case 9:
    case 22:
        return 16;
    default:
        return 0;
    }
}

void GetVtxStride(const SVtxFormat* format, unsigned int& stride, unsigned int& count)
{
    stride = 0;
    count = 0;
    if (!format)
        return;
    // Example: pairs (0, position), (12, normal), (24, UV float) and then a terminator give count
    // 3 and stride 24 + 8 = 32; the stride comes from whichever pair is last.
    for (; GetVtxComponentSize(format[count].type) != 0; ++count)
        stride =
            static_cast<uint8_t>(format[count].offset) + GetVtxComponentSize(format[count].type);
}

unsigned int GetIndexSize(uint8_t indxKind)
{
    // Example: indxKind 0x12 is triangles with width code 2, so each index takes 2 bytes.
    switch (IndexWidthCode(indxKind))
    {
    case kIndexWidth8:
        return 1;
    case kIndexWidth16:
        return 2;
    case kIndexWidth32:
        return 4;
    default:
        return 0;
    }
}

int VtxComponentOffset(const SVtxFormat& pair, unsigned int stride)
{
    const unsigned int offset = static_cast<uint8_t>(pair.offset);
    // Example: a 12-byte position at offset 24 in a 32-byte vertex ends at 36, past the stride, so
    // it is refused.
    if (offset == kVtxNotCarried || offset + GetVtxComponentSize(pair.type) > stride)
        return -1;
    return static_cast<int>(offset);
}

int FindVtxComponent(const SVtxFormat* format, unsigned int stride, char type, unsigned int nth)
{
    if (!format)
        return -1;
    for (const SVtxFormat* pair = format; GetVtxComponentSize(pair->type) != 0; ++pair)
    {
        if (static_cast<uint8_t>(pair->type) != static_cast<unsigned char>(type))
            continue;
        // nth counts only pairs of the wanted type, so nth 1 finds the second UV set of the same
        // encoding.
        if (nth == 0)
            return VtxComponentOffset(*pair, stride);
        --nth;
    }
    return -1;
}

bool SMeshIndicesNameVertices(const SMesh& mesh, uint32_t& position, uint32_t& vertex)
{
    const unsigned int width = GetIndexSize(mesh.indxKind);
    // A width code without index bytes, or a missing index block, leaves nothing to check.
    if (width == 0 || !mesh.indices)
        return true;
    for (uint32_t at = 0; at < mesh.indxCount; ++at)
    {
        // The byte position is formed in 64 bits so a large index count cannot wrap it.
        const uint8_t* index = mesh.indices + uint64_t(at) * width;
        uint32_t value = 0;
        // Each width is copied out with memcpy, because the index block need not be aligned for
        // the wider types.
        if (width == 1)
            value = index[0];
        else if (width == 2)
        {
            uint16_t wide;
            std::memcpy(&wide, index, sizeof(wide));
            value = wide;
        }
        else
            std::memcpy(&value, index, sizeof(value));
        if (value >= mesh.vtxCount)
        {
            position = at;
            vertex = value;
            return false;
        }
    }
    return true;
}

namespace {

// Positions are three floats at an unaligned offset: copy, don't cast.
void ReadPosition(const SMesh& mesh, int offset, uint32_t vertex, float* xyz)
{
    // size_t keeps vertex times stride from wrapping in 32 bits.
    std::memcpy(xyz, mesh.vertices + size_t(vertex) * mesh.stride + offset, 3 * sizeof(float));
}

int PositionOffset(const SMesh& mesh)
{
    if (!mesh.vertices)
        return -1;
    return FindVtxComponent(mesh.format, mesh.stride, kVtxPosition, 0);
}

} // namespace

void SMeshGetABB(const SMesh* mesh, float& minX, float& minY, float& minZ, float& maxX, float& maxY,
                 float& maxZ)
{
    const int offset = PositionOffset(*mesh);
    if (offset < 0 || mesh->vtxCount == 0)
        return;
    float position[3];
    // Seeding from the first vertex keeps the bounds on real positions rather than on an arbitrary
    // starting value.
    ReadPosition(*mesh, offset, 0, position);
    float lowest[3] = {position[0], position[1], position[2]};
    float highest[3] = {position[0], position[1], position[2]};
    for (uint32_t vertex = 0; vertex < mesh->vtxCount; ++vertex)
    {
        ReadPosition(*mesh, offset, vertex, position);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (position[axis] < lowest[axis])
                lowest[axis] = position[axis];
            if (position[axis] > highest[axis])
                highest[axis] = position[axis];
        }
    }
    minX = lowest[0];
    minY = lowest[1];
    minZ = lowest[2];
    maxX = highest[0];
    maxY = highest[1];
    maxZ = highest[2];
}

SSphere SMeshGetBS(const SMesh* const* meshes, unsigned int count)
{
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int index = 0; index < count; ++index)
    {
        const SMesh& mesh = *meshes[index];
        const int offset = PositionOffset(mesh);
        // Meshes without positions or without vertices add nothing and do not divide.
        if (offset < 0 || mesh.vtxCount == 0)
            continue;
        float position[3];
        for (uint32_t vertex = 0; vertex < mesh.vtxCount; ++vertex)
        {
            ReadPosition(mesh, offset, vertex, position);
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] += position[axis];
        }
        // Example: a mesh with x at 0 and 4 leaves x at 2; a following one-vertex mesh at x 10
        // then makes it (2 + 10) / 1 = 12.
        for (int axis = 0; axis < 3; ++axis)
            centre[axis] /= static_cast<float>(mesh.vtxCount);
    }

    // Squared distances are compared, with one square root at the end; with no positions the
    // sphere is the origin with radius 0.
    float largest = 0.0f;
    for (unsigned int index = 0; index < count; ++index)
    {
        const SMesh& mesh = *meshes[index];
        const int offset = PositionOffset(mesh);
        if (offset < 0)
            continue;
        float position[3];
        for (uint32_t vertex = 0; vertex < mesh.vtxCount; ++vertex)
        {
            ReadPosition(mesh, offset, vertex, position);
            const float dx = position[0] - centre[0];
            const float dy = position[1] - centre[1];
            const float dz = position[2] - centre[2];
            const float squared = dx * dx + dy * dy + dz * dz;
            if (squared > largest)
                largest = squared;
        }
    }
    return SSphere(centre[0], centre[1], centre[2], std::sqrt(largest));
}

void SMeshRelease(SMesh** mesh)
{
    // delete[] on a null block does nothing, so a record with missing blocks is freed too.
    if (*mesh)
    {
        delete[](*mesh)->vertices;
        delete[](*mesh)->indices;
        delete[](*mesh)->format;
        delete *mesh;
    }
    *mesh = nullptr;
}

} // namespace Mox
