/*
 * Builds texture specs from a colour function. Y3DMakeTexture checks the type and sides, paints
 * every pixel through the engine's texture editor, optionally adds mipmaps, and copies the
 * editor's raw bytes into the spec. The solid, checker and PNG helpers differ only in the colour
 * function they supply, plus their own input checks. On failure they set `error` and leave `out`
 * as it was.
 */
#include "y3dwrite/Y3DPixels.h"

#include "scene/FTexture.h"
#include "scene/RecordLimits.h"
#include "scene/STexture.h"

#include <png.h>
#include <vector>

namespace Mox {

bool Y3DMakeTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps,
                    const Y3DPixelSource& colour, Y3DTextureSpec& out, std::string& error)
{
    if (type != kPixelRGB && type != kPixelRGBA && type != kPixelRGB565)
    {
        error = "pixels can be made for types 1, 2 and 3 only, not " + std::to_string(type);
        return false;
    }
    if (width > MaxTextureSide || height > MaxTextureSide)
    {
        error = "texture sides are at most " + std::to_string(MaxTextureSide);
        return false;
    }
    FTexture editor;
    editor.Create(width, height, char(type), false);
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            editor.SetPixel(x, y, colour(x, y));
    if (mipmaps)
        editor.CreateMipmaps();
    STexture* record = editor.GetData();
    out.type = type;
    out.width = width;
    out.height = height;
    out.mipmaps = mipmaps;
    // The pixels are copied out before STextureRelease gives the record up.
    out.pixels.assign(record->pixels, record->pixels + editor.GetTextureDataSize());
    STextureRelease(&record);
    return true;
}

bool Y3DSolidTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps, uint32_t rgba,
                     Y3DTextureSpec& out, std::string& error)
{
    return Y3DMakeTexture(
        type, width, height, mipmaps, [rgba](unsigned int, unsigned int) { return rgba; }, out,
        error);
}

bool Y3DCheckerTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps, uint32_t first,
                       uint32_t second, unsigned int cell, Y3DTextureSpec& out, std::string& error)
{
    if (cell == 0)
    {
        error = "checker cells need at least one pixel";
        return false;
    }
    return Y3DMakeTexture(
        type, width, height, mipmaps,
        [=](unsigned int x, unsigned int y) { return (x / cell + y / cell) % 2 ? second : first; },
        out, error);
}

bool Y3DTextureFromPng(const std::string& path, int8_t type, bool mipmaps, Y3DTextureSpec& out,
                       std::string& error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        error = "cannot read PNG \"" + path + "\": " + image.message;
        return false;
    }
    // The size is checked before the RGBA buffer is allocated, so an oversized file costs no pixel
    // memory.
    if (image.width > MaxTextureSide || image.height > MaxTextureSide)
    {
        png_image_free(&image);
        error = "PNG \"" + path + "\" is larger than a texture can be";
        return false;
    }
    // Whatever the file holds, libpng hands over 8-bit RGBA rows from the top.
    image.format = PNG_FORMAT_RGBA;
    // Now that the format is RGBA, PNG_IMAGE_SIZE counts width × height × 4 bytes.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        error = "cannot read PNG \"" + path + "\": " + image.message;
        png_image_free(&image);
        return false;
    }
    const unsigned int width = image.width;
    // The lambda holds `rgba` by reference, which is enough since it is only called before
    // Y3DMakeTexture returns.
    return Y3DMakeTexture(
        type, uint16_t(image.width), uint16_t(image.height), mipmaps,
        [&rgba, width](unsigned int x, unsigned int y) {
            // Rows are packed without padding (row stride 0), so pixel (x, y) starts at (y × width
            // + x) × 4. Its bytes R, G, B, A become 0xRRGGBBAA.
            const uint8_t* pixel = rgba.data() + (size_t(y) * width + x) * 4;
            return uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 |
                   pixel[3];
        },
        out, error);
}

} // namespace Mox
