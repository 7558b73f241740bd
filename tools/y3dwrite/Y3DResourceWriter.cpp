/*
 * Encodes mesh, material, texture and font payloads, and builds the submesh vertices and glyph
 * pixels they carry. A submesh is filled by setting `format` first and then calling AddVertex once
 * per vertex. AddVertex packs the values into a stride-sized block, guided by the kLayouts table.
 * Y3DEncodeMesh then writes the submesh headers, the vertex bytes unchanged, and the indices at
 * the width the index byte names. Glyphs start solid, and bitmap glyphs then have squares cleared.
 */
#include "y3dwrite/Y3DResourceWriter.h"

#include "scene/SMesh.h"
#include "y3dwrite/Y3DPayloadWriter.h"

#include <cmath>
#include <cstring>

namespace Mox {

namespace {

// How a component's values are written: as floats, or as integers of a width and range.
struct ComponentLayout
{
    int type;
    // How many entries of AddVertex's value list this component consumes.
    unsigned int values;
    bool isFloat;
    // Bytes per value; integer values are stored little-endian in this many bytes.
    unsigned int valueBytes;
    // Inclusive integer range checked before packing; unused for floats.
    double lowest;
    double highest;
};

// The value counts and widths multiply out to GetVtxComponentSize of each type.
const ComponentLayout kLayouts[] = {
    {kVtxPosition, 3, true, 4, 0, 0},     {kVtxNormal, 3, true, 4, 0, 0},
    {kVtxUvFloat, 2, true, 4, 0, 0},      {kVtxColor, 4, false, 1, 0, 255},
    {kVtxUvByte, 2, false, 1, -128, 127}, {kVtxUvShort, 2, false, 2, -32768, 32767},
};

// Linear search that returns null for a type without an entry, which AddVertex reports as a type
// that cannot be given values.
const ComponentLayout* FindLayout(int type)
{
    for (const ComponentLayout& layout : kLayouts)
    {
        if (layout.type == type)
            return &layout;
    }
    return nullptr;
}

} // namespace

unsigned int Y3DSubmeshSpec::Stride() const
{
    // The engine's pair list ends with a (0, 0) pair, which `format` leaves out.
    std::vector<SVtxFormat> pairs;
    for (const Component& component : format)
        pairs.push_back({component.offset, component.type});
    pairs.push_back({0, 0});
    unsigned int stride;
    unsigned int count;
    GetVtxStride(pairs.data(), stride, count);
    return stride;
}

bool Y3DSubmeshSpec::AddVertex(const std::vector<double>& values, std::string& error)
{
    // The vertex is built on its own and appended only at the end, so a failing call leaves the
    // submesh unchanged. Bytes that no component covers stay zero.
    std::vector<uint8_t> vertex(Stride(), 0);
    size_t next = 0;
    for (const Component& component : format)
    {
        const ComponentLayout* layout = FindLayout(component.type);
        if (!layout)
        {
            error = "no values can be given for component type " + std::to_string(component.type);
            return false;
        }
        if (next + layout->values > values.size())
        {
            error = "too few values for the vertex layout";
            return false;
        }
        // Through uint8_t, a negative int8 offset reads as 128 to 255. The stride check below then
        // rejects it unless the stride is that large.
        const size_t offset = uint8_t(component.offset);
        if (offset + layout->values * layout->valueBytes > vertex.size())
        {
            error = "component at offset " + std::to_string(offset) + " passes the stride";
            return false;
        }
        for (unsigned int index = 0; index < layout->values; ++index)
        {
            const double value = values[next++];
            uint8_t* at = vertex.data() + offset + index * layout->valueBytes;
            if (layout->isFloat)
            {
                // Floats are narrowed to single precision and copied in host byte order.
                const float single = float(value);
                std::memcpy(at, &single, sizeof(single));
                continue;
            }
            // Integer components take whole numbers only: 2.5 for uv8 fails, and so does 300 for a
            // colour, whose range is 0..255.
            if (value != std::floor(value) || value < layout->lowest || value > layout->highest)
            {
                error = "value " + std::to_string(value) + " out of range for component type " +
                        std::to_string(component.type);
                return false;
            }
            const int32_t whole = int32_t(value);
            // Written little-endian from the int32 bits: -1 as uv16 becomes FF FF, and 300 as uv16
            // becomes 2C 01.
            for (unsigned int byte = 0; byte < layout->valueBytes; ++byte)
                at[byte] = uint8_t(uint32_t(whole) >> (8 * byte));
        }
    }
    // Leftover values fail too, so the list must match the layout exactly; a position plus uv16
    // takes 5 values.
    if (next != values.size())
    {
        error = "too many values for the vertex layout";
        return false;
    }
    vertices.insert(vertices.end(), vertex.begin(), vertex.end());
    ++vertexCount;
    return true;
}

Y3DSubmeshSpec Y3DQuadSubmesh(const std::string& material, float x0, float y0, float x1, float y1,
                              float z)
{
    Y3DSubmeshSpec submesh;
    submesh.material = material;
    // The position fills bytes 0 to 11, so the packed coordinates start at 12.
    submesh.format = {{0, kVtxPosition}, {12, kVtxUvShort}};
    const float xs[2] = {x0, x1};
    const float ys[2] = {y0, y1};
    std::string ignored;
    // Bit 0 of the corner picks x and bit 1 picks y, so corner 2 is (x0, y1) with coordinates
    // (-32768, 32767). The error is ignored because these values always fit this format.
    for (unsigned int corner = 0; corner < 4; ++corner)
        submesh.AddVertex({xs[corner & 1], ys[corner >> 1], z, (corner & 1) ? 32767.0 : -32768.0,
                           (corner >> 1) ? 32767.0 : -32768.0},
                          ignored);
    // Corners (x0, y0), (x1, y0), (x0, y1), (x1, y1): both triangles anticlockwise.
    submesh.indices = {0, 1, 2, 2, 1, 3};
    return submesh;
}

std::vector<uint8_t> Y3DEncodeMesh(const Y3DMeshSpec& mesh)
{
    Y3DPayloadWriter out;
    out.U8(mesh.flag ? 1 : 0);
    out.U8(uint8_t(mesh.submeshes.size()));
    for (const Y3DSubmeshSpec& submesh : mesh.submeshes)
    {
        out.String(submesh.material);
        // One-byte counts; MeshRecord keeps submeshes and components at 255 or fewer.
        out.U8(uint8_t(submesh.format.size()));
        for (const Y3DSubmeshSpec::Component& component : submesh.format)
        {
            out.I8(component.offset);
            out.I8(component.type);
        }
        out.U32(submesh.vertexCount);
        out.U8(submesh.indexByte);
        // The index count is written even for a width that writes no index bytes.
        out.U32(uint32_t(submesh.indices.size()));
        out.Bytes(submesh.vertices.data(), submesh.vertices.size());
        // The index bytes are written only for a width of 1, 2 or 4; any other width makes the
        // loop write nothing.
        const unsigned int width = GetIndexSize(submesh.indexByte);
        for (uint32_t index : submesh.indices)
        {
            if (width == 1)
                out.U8(uint8_t(index));
            else if (width == 2)
                out.U16(uint16_t(index));
            else if (width == 4)
                out.U32(index);
        }
    }
    return out.bytes;
}

// Index 2 is the header's byte 3 (transparent) and index 1 its byte 2 (alpha-tested), counting the
// bytes from 1.
void Y3DMaterialSpec::SetOpaque()
{
    bytes[1] = 0;
    bytes[2] = 0;
}

void Y3DMaterialSpec::SetBlended()
{
    bytes[1] = 0;
    bytes[2] = 1;
}

void Y3DMaterialSpec::SetAlphaTested()
{
    bytes[1] = 1;
    bytes[2] = 1;
}

std::vector<uint8_t> Y3DEncodeMaterial(const Y3DMaterialSpec& material)
{
    Y3DPayloadWriter out;
    for (int8_t byte : material.bytes)
        out.I8(byte);
    out.String(material.texture);
    out.String(material.lightmap);
    return out.bytes;
}

std::vector<uint8_t> Y3DEncodeTexture(const Y3DTextureSpec& texture)
{
    Y3DPayloadWriter out;
    out.I8(texture.type);
    out.U16(texture.width);
    out.U16(texture.height);
    out.I8(texture.mipmaps ? 1 : 0);
    out.Bytes(texture.pixels.data(), texture.pixels.size());
    return out.bytes;
}

Y3DGlyphSpec Y3DSolidGlyph(uint16_t code, uint16_t width, uint16_t height, int16_t advance,
                           int16_t xOffset, int16_t yOffset, uint32_t rgba)
{
    Y3DGlyphSpec glyph;
    glyph.code = code;
    glyph.width = width;
    glyph.height = height;
    glyph.advance = advance;
    glyph.xOffset = xOffset;
    glyph.yOffset = yOffset;
    // The product is taken in size_t so large sides do not overflow. Each pixel is written R, G,
    // B, A from the high byte, so a 2 × 3 glyph holds 24 bytes.
    for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel)
        for (int shift = 24; shift >= 0; shift -= 8)
            glyph.pixels.push_back(uint8_t(rgba >> shift));
    return glyph;
}

bool Y3DBitmapGlyph(uint16_t code, uint16_t scale, const std::vector<std::string>& rows,
                    uint32_t rgba, Y3DGlyphSpec& glyph, std::string& error)
{
    // An empty list gives 0 columns and fails the check below.
    const size_t columns = rows.empty() ? 0 : rows[0].size();
    // The advance is a signed 16-bit value and holds one square more than the width.
    if (scale == 0 || columns == 0 || (columns + 1) * scale > 0x7FFF ||
        rows.size() * scale > 0x7FFF)
    {
        error = "a bitmap glyph needs a scale above 0, rows, and fits 16 bits";
        return false;
    }
    // Its bottom row sits on the baseline: the y offset is the height above it.
    glyph = Y3DSolidGlyph(code, uint16_t(columns * scale), uint16_t(rows.size() * scale),
                          int16_t((columns + 1) * scale), 0, int16_t(rows.size() * scale), rgba);
    // With rows "X." and "XX" at scale 2, the glyph is 4 × 4, advances 6 and has y offset 4. Rows
    // are checked here, after `glyph` is already set, and each '.' clears its 2 × 2 square.
    for (size_t row = 0; row < rows.size(); ++row)
    {
        if (rows[row].size() != columns)
        {
            error = "bitmap rows differ in length";
            return false;
        }
        for (size_t column = 0; column < columns; ++column)
        {
            const char mark = rows[row][column];
            if (mark != 'X' && mark != '.')
            {
                error = std::string("a bitmap row holds only X and ., not ") + mark;
                return false;
            }
            if (mark == 'X')
                continue;
            // Clears the square of this character.
            for (size_t y = row * scale; y < (row + 1) * scale; ++y)
                for (size_t x = column * scale; x < (column + 1) * scale; ++x)
                    for (size_t byte = 0; byte < 4; ++byte)
                        glyph.pixels[(y * glyph.width + x) * 4 + byte] = 0;
        }
    }
    return true;
}

std::vector<uint8_t> Y3DEncodeFont(const Y3DFontSpec& font)
{
    Y3DPayloadWriter out;
    // Each glyph is its six metric fields followed by width × height × 4 pixel bytes, with no
    // length of its own.
    out.U16(font.lineHeight);
    out.U16(uint16_t(font.glyphs.size()));
    for (const Y3DGlyphSpec& glyph : font.glyphs)
    {
        out.U16(glyph.code);
        out.U16(glyph.width);
        out.U16(glyph.height);
        out.I16(glyph.advance);
        out.I16(glyph.xOffset);
        out.I16(glyph.yOffset);
        out.Bytes(glyph.pixels.data(), glyph.pixels.size());
    }
    return out.bytes;
}

} // namespace Mox
