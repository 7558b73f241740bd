/*
 * Builds and edits a raw SMesh record. Create sizes the vertex and index blocks from the format's
 * stride and the counts, and refuses, leaving `record` null, any block past MaxBlockBytes. The
 * setters find a component by its type in the format and write at vertex × stride + offset.
 * ConvertVtxFormat copies each component into a freshly laid-out block. Release frees the blocks
 * but keeps the record itself, and GetData hands the shared pointer to the caller.
 */
#include "scene/FMesh.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "scene/RecordLimits.h"

namespace Mox {

namespace {

// Sizes come from file headers; the product is taken in 64 bits so a huge
// count cannot wrap into a short block.
bool FitsBlock(uint64_t bytes, const char* what)
{
    if (bytes <= MaxBlockBytes)
        return true;
    std::printf("ERROR: mesh of %llu %s refused (limit %llu)\n",
                static_cast<unsigned long long>(bytes), what,
                static_cast<unsigned long long>(MaxBlockBytes));
    return false;
}

SVtxFormat* CopyFormat(const SVtxFormat* format)
{
    unsigned int stride;
    unsigned int count;
    GetVtxStride(format, stride, count);
    // The count + 1 entries include the terminating entry, whose component size of 0 ends the
    // loops below. A null format becomes a single {0, 0} entry.
    SVtxFormat* copy = new SVtxFormat[count + 1];
    if (format)
        std::memcpy(copy, format, (count + 1) * sizeof(SVtxFormat));
    else
        copy[0] = SVtxFormat{0, 0};
    return copy;
}

// Texture coordinates outside -1..1 have no stored value; they are clamped
// instead of handed to an out-of-range float conversion.
template <typename T> T TruncateClamped(float value)
{
    // The negated test also catches NaN, which becomes 0. Traced for int8_t: u = -1.5 gives -190.5
    // and clamps to -128, u = 1.2 gives 152.4 and clamps to 127, and 0.5 gives 63.5, which
    // truncates to 63.
    if (!(value > std::numeric_limits<T>::min()))
        return value < 0.0f ? std::numeric_limits<T>::min() : T(0);
    if (value >= std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Where `vertex` holds the first component of `type`, or null without one.
uint8_t* VertexComponent(SMesh* record, unsigned int vertex, char type)
{
    if (!record || !record->vertices)
        return nullptr;
    // Index 0 asks for the first component of this type; a negative offset means the layout has
    // none.
    const int offset = FindVtxComponent(record->format, record->stride, type, 0);
    if (offset < 0)
        return nullptr;
    // The product is taken in size_t so that vertex × stride cannot wrap in unsigned int.
    return record->vertices + size_t(vertex) * record->stride + offset;
}

void WriteFloats(uint8_t* target, float x, float y, float z)
{
    const float values[3] = {x, y, z};
    std::memcpy(target, values, sizeof(values));
}

} // namespace

FMesh::FMesh() : record(nullptr)
{}

FMesh::~FMesh()
{}

void FMesh::Release()
{
    if (!record)
        return;
    // Only the blocks are freed. The counts are zeroed so that the getters report an empty mesh,
    // and indxKind is kept.
    delete[] record->vertices;
    delete[] record->indices;
    delete[] record->format;
    record->vertices = nullptr;
    record->indices = nullptr;
    record->format = nullptr;
    record->vtxCount = 0;
    record->stride = 0;
    record->indxCount = 0;
}

void FMesh::Create()
{
    // Any earlier record is not freed here; it stays with whoever took it.
    record = new SMesh();
}

void FMesh::Create(const SVtxFormat* format, unsigned int vtxCount, char indxKind,
                   unsigned int indxCount)
{
    // Cleared first so that a refused size leaves no earlier record behind.
    record = nullptr;
    unsigned int stride;
    unsigned int pairCount;
    GetVtxStride(format, stride, pairCount);
    const uint8_t kind = static_cast<uint8_t>(indxKind);
    const uint64_t vertexBytes = uint64_t(vtxCount) * stride;
    const uint64_t indexBytes = uint64_t(indxCount) * GetIndexSize(kind);
    if (!FitsBlock(vertexBytes, "vertex bytes") || !FitsBlock(indexBytes, "index bytes"))
        return;

    record = new SMesh();
    record->format = CopyFormat(format);
    record->vtxCount = vtxCount;
    record->stride = stride;
    record->indxKind = kind;
    record->indxCount = indxCount;
    // Both blocks start uninitialised; the setters are what fill them.
    record->vertices = new uint8_t[vertexBytes];
    record->indices = new uint8_t[indexBytes];
}

void FMesh::ConvertVtxFormat(const SVtxFormat* newFormat)
{
    if (!record)
        return;
    unsigned int newStride;
    unsigned int newCount;
    GetVtxStride(newFormat, newStride, newCount);
    const uint64_t vertexBytes = uint64_t(record->vtxCount) * newStride;
    if (!FitsBlock(vertexBytes, "vertex bytes"))
    {
        record = nullptr;
        return;
    }

    // Components that only the new layout carries are never copied into, so they stay
    // uninitialised.
    uint8_t* vertices = new uint8_t[vertexBytes];
    const SVtxFormat* oldFormat = record->format;
    // The loop ends at the terminator, or at once when the old format is null, in which case
    // nothing is copied.
    for (unsigned int pair = 0; oldFormat && GetVtxComponentSize(oldFormat[pair].type) != 0; ++pair)
    {
        // The k-th component of a type goes to the k-th of that type, so a
        // second texture-coordinate set never lands on the first.
        const char type = oldFormat[pair].type;
        unsigned int sameTypeBefore = 0;
        for (unsigned int earlier = 0; earlier < pair; ++earlier)
            sameTypeBefore += oldFormat[earlier].type == type;
        const int from = VtxComponentOffset(oldFormat[pair], record->stride);
        // For example, an old format with two float texture-coordinate pairs gives the second one
        // sameTypeBefore = 1. If the new format has only one pair of that type, the lookup is
        // negative and that set is dropped.
        const int to = FindVtxComponent(newFormat, newStride, type, sameTypeBefore);
        if (from < 0 || to < 0)
            continue;
        // The copy is byte for byte and matches only equal types, so a byte-encoded set is never
        // converted into a float one.
        const unsigned int size = GetVtxComponentSize(type);
        for (uint32_t vertex = 0; vertex < record->vtxCount; ++vertex)
            std::memcpy(vertices + size_t(vertex) * newStride + to,
                        record->vertices + size_t(vertex) * record->stride + from, size);
    }

    // The old block is freed only after every component has been read from it.
    delete[] record->vertices;
    record->vertices = vertices;
    delete[] record->format;
    record->format = CopyFormat(newFormat);
    record->stride = newStride;
}

// Meshes are drawn in the order the files store them.
void FMesh::Stripify()
{}

SMesh* FMesh::GetData()
{
    return record;
}

unsigned int FMesh::GetVtxCount()
{
    return record ? record->vtxCount : 0;
}

unsigned int FMesh::GetIndxCount()
{
    return record ? record->indxCount : 0;
}

void FMesh::SetPosition(unsigned int vertex, float x, float y, float z)
{
    if (uint8_t* target = VertexComponent(record, vertex, kVtxPosition))
        WriteFloats(target, x, y, z);
}

void FMesh::SetNormal(unsigned int vertex, float x, float y, float z)
{
    if (uint8_t* target = VertexComponent(record, vertex, kVtxNormal))
        WriteFloats(target, x, y, z);
}

void FMesh::SetColor(unsigned int vertex, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a)
{
    if (uint8_t* target = VertexComponent(record, vertex, kVtxColor))
    {
        target[0] = r;
        target[1] = g;
        target[2] = b;
        target[3] = a;
    }
}

void FMesh::SetUv(unsigned int vertex, float u, float v, unsigned char set)
{
    if (!record || !record->vertices)
        return;
    // The texture-coordinate sets are counted across all three encodings.
    const SVtxFormat* pair = record->format;
    unsigned int seen = 0;
    for (; pair && GetVtxComponentSize(pair->type) != 0; ++pair)
    {
        // The comparison uses the count from before the increment. With [position, float uv, short
        // uv] and set 1, the float pair leaves seen at 1 and the short pair matches. A set past
        // the last one runs on to the terminator and is rejected below.
        if (IsVtxUv(pair->type) && seen++ == set)
            break;
    }
    if (!pair || GetVtxComponentSize(pair->type) == 0)
        return;
    const int offset = VtxComponentOffset(*pair, record->stride);
    if (offset < 0)
        return;

    uint8_t* target = record->vertices + size_t(vertex) * record->stride + offset;
    if (pair->type == kVtxUvFloat)
    {
        const float values[2] = {u, v};
        std::memcpy(target, values, sizeof(values));
    }
    else if (pair->type == kVtxUvByte)
    {
        const int8_t values[2] = {TruncateClamped<int8_t>(u * 127.0f),
                                  TruncateClamped<int8_t>(v * 127.0f)};
        std::memcpy(target, values, sizeof(values));
    }
    else
    {
        // The remaining encoding is 16-bit, so u = 0.25 gives 8191.75, which is stored as 8191.
        const int16_t values[2] = {TruncateClamped<int16_t>(u * 32767.0f),
                                   TruncateClamped<int16_t>(v * 32767.0f)};
        std::memcpy(target, values, sizeof(values));
    }
}

void FMesh::SetTriangle(unsigned int triangle, unsigned int i0, unsigned int i1, unsigned int i2)
{
    if (!record || !record->indices)
        return;
    const unsigned int width = GetIndexSize(record->indxKind);
    const unsigned int values[3] = {i0, i1, i2};
    for (size_t corner = 0; corner < 3; ++corner)
    {
        // For example, triangle 2, corner 1 at width 2 starts at byte (2 × 3 + 1) × 2 = 14.
        uint8_t* target = record->indices + (size_t(triangle) * 3 + corner) * width;
        if (width == 1)
        {
            *target = static_cast<uint8_t>(values[corner]);
        }
        else if (width == 2)
        {
            const uint16_t value = static_cast<uint16_t>(values[corner]);
            // memcpy keeps the write valid at any alignment of the index block.
            std::memcpy(target, &value, sizeof(value));
        }
        else if (width == 4)
        {
            std::memcpy(target, &values[corner], sizeof(values[corner]));
        }
    }
}

} // namespace Mox
