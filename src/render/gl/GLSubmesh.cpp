/*
 * Draws a raw mesh record that the submesh owns. CheckRecord vets a record once; each Render then
 * walks the same vertex layout with ForEachDrawnComponent, switching on and pointing one client
 * array per carried component, switching off every array it did not use, and issuing one
 * glDrawElements. Because both walk the same layout, a record that passed the check never reaches
 * a draw with an offset of -1. Every state call goes through GLStateCache's static calls with the
 * submesh's cache, which may be null, and an index kind that DecodeIndexKind cannot map draws
 * nothing.
 */
#include "render/gl/GLSubmesh.h"
#include "render/gl/GLStateCache.h"
#include "scene/SMesh.h"
#include <GLES/gl.h>
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// GL ES 1.1 promises two texture units, and the engine uses no more: coordinate sets beyond
// the second are not drawn.
constexpr unsigned int kTextureUnits = 2;

// Calls visit(pair, offset, textureUnit) for each component the draw feeds to GL, in layout
// order; each texture-coordinate set keeps the unit of its place among the sets, also when an
// earlier set is not carried. A component the vertices do not carry (offset byte
// kVtxNotCarried) is passed over: its array stays off. The offset is -1 for a carried
// component that does not fit the stride.
template <typename Visit> void ForEachDrawnComponent(const SMesh& record, Visit visit)
{
    // Counts every texture-coordinate pair, carried or not. For example, in the layout position,
    // uv (not carried), uv, the second set goes to unit 1 and unit 0's array stays off.
    unsigned int textureUnit = 0;
    if (!record.format)
        return;
    // The format array ends at the first pair whose type has component size 0.
    for (const SVtxFormat* pair = record.format; GetVtxComponentSize(pair->type) != 0; ++pair)
    {
        // The offset field is compared as one byte, the width of the marker.
        const bool carried = uint8_t(pair->offset) != kVtxNotCarried;
        const int offset = VtxComponentOffset(*pair, record.stride);
        switch (pair->type)
        {
        case kVtxPosition:
        case kVtxNormal:
        case kVtxColor:
            if (carried)
                visit(*pair, offset, 0u);
            break;
        case kVtxUvFloat:
        case kVtxUvShort:
            // Sets past the second still advance the counter but are never visited.
            if (textureUnit < kTextureUnits && carried)
                visit(*pair, offset, textureUnit);
            ++textureUnit;
            break;
        default:
            break;
        }
    }
}

} // namespace

GLSubmesh::GLSubmesh(SMesh** record, bool, GLStateCache* cache) : mesh(*record), stateCache(cache)
{}

GLSubmesh::~GLSubmesh()
{
    SMeshRelease(&mesh);
}

unsigned int GLSubmesh::GetTriangleCount() const
{
    return mesh->indxCount / 3;
}

bool GLSubmesh::DecodeIndexKind(uint8_t indxKind, unsigned int& primitive, unsigned int& indexType)
{
    switch (PrimitiveCode(indxKind))
    {
    case kPrimitiveTriangles:
        primitive = GL_TRIANGLES;
        break;
    case kPrimitiveTriangleStrip:
        primitive = GL_TRIANGLE_STRIP;
        break;
    case kPrimitivePoints:
        primitive = GL_POINTS;
        break;
    default:
        return false;
    }
    switch (IndexWidthCode(indxKind))
    {
    case kIndexWidth8:
        indexType = GL_UNSIGNED_BYTE;
        return true;
    case kIndexWidth16:
        indexType = GL_UNSIGNED_SHORT;
        return true;
    default:
        return false;
    }
}

bool GLSubmesh::CheckRecord(const SMesh* record, CString& reason)
{
    char text[128];
    if (!record)
    {
        reason.Set("no record");
        return false;
    }
    if (!record->vertices)
    {
        reason.Set("no vertex block");
        return false;
    }
    bool fits = true;
    // Only the first misfit is kept: after it, fits is false and later calls return at once, so
    // text holds that first message.
    ForEachDrawnComponent(*record, [&](const SVtxFormat& pair, int offset, unsigned int) {
        if (offset >= 0 || !fits)
            return;
        std::snprintf(text, sizeof(text),
                      "component of type %d at offset %u does not fit the stride of %u", pair.type,
                      unsigned(uint8_t(pair.offset)), record->stride);
        fits = false;
    });
    if (!fits)
    {
        reason.Set(text);
        return false;
    }

    // An index block is needed only when the kind has an index size and the count is non-zero, so
    // a record without indices passes this step.
    if (GetIndexSize(record->indxKind) != 0 && record->indxCount != 0 && !record->indices)
    {
        reason.Set("no index block");
        return false;
    }
    uint32_t position = 0;
    uint32_t vertex = 0;
    // On failure, position and vertex hold the offending index's place and the vertex it names,
    // and the message reports them.
    if (!SMeshIndicesNameVertices(*record, position, vertex))
    {
        std::snprintf(text, sizeof(text), "index %u names vertex %u of %u", position, vertex,
                      record->vtxCount);
        reason.Set(text);
        return false;
    }
    return true;
}

void GLSubmesh::Render()
{
    const GLsizei stride = GLsizei(mesh->stride);
    bool hasPosition = false;
    bool hasNormal = false;
    bool hasColour = false;
    bool hasCoordinates[kTextureUnits] = {false, false};
    // The offset is used unchecked, which is why the record must have passed CheckRecord.
    ForEachDrawnComponent(*mesh, [&](const SVtxFormat& pair, int offset, unsigned int textureUnit) {
        const uint8_t* component = mesh->vertices + offset;
        switch (pair.type)
        {
        case kVtxPosition:
            GLStateCache::EnableClientState(stateCache, GL_VERTEX_ARRAY);
            GLStateCache::VertexPointer(stateCache, 3, GL_FLOAT, stride, component);
            hasPosition = true;
            break;
        case kVtxNormal:
            GLStateCache::EnableClientState(stateCache, GL_NORMAL_ARRAY);
            GLStateCache::NormalPointer(stateCache, GL_FLOAT, stride, component);
            hasNormal = true;
            break;
        case kVtxColor:
            GLStateCache::EnableClientState(stateCache, GL_COLOR_ARRAY);
            GLStateCache::ColorPointer(stateCache, 4, GL_UNSIGNED_BYTE, stride, component);
            hasColour = true;
            break;
        default:
            // Only the two coordinate types reach here. The client active unit is selected first
            // because the enable and the pointer both act on that unit.
            GLStateCache::ClientActiveTexture(stateCache, GL_TEXTURE0 + textureUnit);
            GLStateCache::EnableClientState(stateCache, GL_TEXTURE_COORD_ARRAY);
            hasCoordinates[textureUnit] = true;
            GLStateCache::TexCoordPointer(
                stateCache, 2, pair.type == kVtxUvFloat ? GL_FLOAT : GL_SHORT, stride, component);
            break;
        }
    });

    // Arrays a submesh drawn before this one left on would be read past this record's ends.
    if (!hasPosition)
        GLStateCache::DisableClientState(stateCache, GL_VERTEX_ARRAY);
    if (!hasNormal)
        GLStateCache::DisableClientState(stateCache, GL_NORMAL_ARRAY);
    if (!hasColour)
        GLStateCache::DisableClientState(stateCache, GL_COLOR_ARRAY);
    // Each unit without coordinates is selected in turn so that its own coordinate array is
    // switched off.
    for (unsigned int unit = 0; unit < kTextureUnits; ++unit)
    {
        if (hasCoordinates[unit])
            continue;
        GLStateCache::ClientActiveTexture(stateCache, GL_TEXTURE0 + unit);
        GLStateCache::DisableClientState(stateCache, GL_TEXTURE_COORD_ARRAY);
    }
    // Every Render ends with unit 0 client active, so the next draw starts from the same
    // selection.
    GLStateCache::ClientActiveTexture(stateCache, GL_TEXTURE0);

    unsigned int primitive = 0;
    unsigned int indexType = 0;
    // When the kind does not decode, the arrays are left set up but no draw is made.
    if (DecodeIndexKind(mesh->indxKind, primitive, indexType))
        glDrawElements(primitive, GLsizei(mesh->indxCount), indexType, mesh->indices);
}

} // namespace Mox
