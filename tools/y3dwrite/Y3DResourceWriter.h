#pragma once
#include "scene/SMesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// One submesh of a mesh record: its material's name, the vertex layout as (offset, type)
// pairs without the terminator, the vertices as laid out bytes and the indices, written in
// the width the index byte names (low 4 bits 1, 2, 3: 8, 16, 32 bits; other values write
// none), the primitive in its high 4 bits.
struct Y3DSubmeshSpec
{
    struct Component
    {
        int8_t offset;
        int8_t type;
    };

    // Bytes per vertex: the last component's offset plus its size, as the engine counts.
    unsigned int Stride() const;
    // Appends one vertex from its component values in layout order: three floats for a
    // position (1) or normal (2), two for float coordinates (7); four integers 0..255 for
    // a colour (3), two signed 8-bit (11) or 16-bit (15) integers for packed coordinates.
    // False, appending nothing, when the count or a range is wrong or a component has a
    // type only its size is known of.
    bool AddVertex(const std::vector<double>& values, std::string& error);

    std::string material;
    std::vector<Component> format;
    uint32_t vertexCount = 0;
    uint8_t indexByte = MakeIndexKind(kPrimitiveTriangles, kIndexWidth16);
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
};

// The rectangle x0..x1, y0..y1 at depth z facing +z, as two triangles: positions and signed
// 16-bit texture coordinates running from 0 at (x0, y0) to 1 at (x1, y1) under the engine's
// default texture matrix.
Y3DSubmeshSpec Y3DQuadSubmesh(const std::string& material, float x0, float y0, float x1, float y1,
                              float z);

struct Y3DMeshSpec
{
    bool flag = false;
    std::vector<Y3DSubmeshSpec> submeshes;
};

std::vector<uint8_t> Y3DEncodeMesh(const Y3DMeshSpec& mesh);

// A material record: five flag bytes (byte 3 non-zero: transparent; then byte 2 non-zero:
// alpha-tested, else blended), the base texture's name and the lightmap's (empty for none).
struct Y3DMaterialSpec
{
    void SetOpaque();
    void SetBlended();
    void SetAlphaTested();

    int8_t bytes[5] = {0, 0, 0, 0, 0};
    std::string texture;
    std::string lightmap;
};

std::vector<uint8_t> Y3DEncodeMaterial(const Y3DMaterialSpec& material);

// A texture record: pixel type, size, whether `pixels` carries the mipmap chain, and the
// pixel bytes in the engine's raw texture layout.
struct Y3DTextureSpec
{
    int8_t type = 2;
    uint16_t width = 0;
    uint16_t height = 0;
    bool mipmaps = false;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> Y3DEncodeTexture(const Y3DTextureSpec& texture);

// One glyph of a font record: code, bitmap size, metrics and width × height RGBA pixels.
struct Y3DGlyphSpec
{
    uint16_t code = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t advance = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    std::vector<uint8_t> pixels;
};

// A glyph whose every pixel is `rgba` (0xRRGGBBAA).
Y3DGlyphSpec Y3DSolidGlyph(uint16_t code, uint16_t width, uint16_t height, int16_t advance,
                           int16_t xOffset, int16_t yOffset, uint32_t rgba);

// A glyph drawn from equal rows of 'X' (a pixel of `rgba`) and '.' (a clear pixel), top row
// first, each character a square of `scale` pixels, standing on the baseline; it advances
// by its width and one square more, so letters keep a gap. False with `error` for uneven rows,
// other characters, or a size past 16 bits.
bool Y3DBitmapGlyph(uint16_t code, uint16_t scale, const std::vector<std::string>& rows,
                    uint32_t rgba, Y3DGlyphSpec& glyph, std::string& error);

struct Y3DFontSpec
{
    uint16_t lineHeight = 0;
    std::vector<Y3DGlyphSpec> glyphs;
};

std::vector<uint8_t> Y3DEncodeFont(const Y3DFontSpec& font);

} // namespace Mox
