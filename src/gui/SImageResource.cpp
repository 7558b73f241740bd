#include "gui/SImageResource.h"
#include "foundation/RegularFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// What ReadPng hands back. Plain data only: ReadPng holds the setjmp, and a longjmp
// across anything with a destructor would skip it.
struct PngReadResult
{
    uint32_t width;
    uint32_t height;
    uint8_t* pixels;   // new[], RGBA8; null on failure
    char message[160]; // why it failed
};

// libpng's own error text, kept for the one line the loader prints, instead of its
// default of printing to standard error on its own.
void KeepPngError(png_structp png, png_const_charp message)
{
    auto* result = static_cast<PngReadResult*>(png_get_error_ptr(png));
    std::snprintf(result->message, sizeof result->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp)
{}

// Decodes the whole PNG behind `file` into result->pixels. Holds the setjmp that every
// libpng error returns to, so it owns no C++ object; the pixel block is allocated only
// once libpng has nothing left to fail on.
void ReadPng(FILE* file, PngReadResult* result)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, result, KeepPngError, IgnorePngWarning);
    if (!png)
    {
        std::snprintf(result->message, sizeof result->message, "libpng cannot start");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(result->message, sizeof result->message, "libpng cannot start");
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_user_limits(png, kImageResourceMaxSide, kImageResourceMaxSide);
    png_init_io(png, file);
    png_set_sig_bytes(png, 0);
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16, nullptr);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool rgb = colorType == PNG_COLOR_TYPE_RGB;
    if ((!rgb && colorType != PNG_COLOR_TYPE_RGB_ALPHA) || bitDepth != 8)
    {
        std::snprintf(result->message, sizeof result->message,
                      "colour type %d at %d bits is not 8-bit RGB or RGBA", colorType, bitDepth);
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    // The user limits above keep width x height x 4 far below 32 bits.
    const size_t rowBytes = size_t(width) * 4;
    png_bytepp rows = png_get_rows(png, info);
    uint8_t* pixels = new uint8_t[rowBytes * height];
    for (png_uint_32 row = 0; row < height; ++row)
    {
        uint8_t* target = pixels + row * rowBytes;
        const png_bytep source = rows[row];
        if (!rgb)
        {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        for (png_uint_32 column = 0; column < width; ++column)
        {
            target[column * 4 + 0] = source[column * 3 + 0];
            target[column * 4 + 1] = source[column * 3 + 1];
            target[column * 4 + 2] = source[column * 3 + 2];
            target[column * 4 + 3] = 255;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    result->width = width;
    result->height = height;
    result->pixels = pixels;
}

} // namespace

void SImageResourcePrintNotLoaded(const char* name, const char* reason)
{
    std::printf("ERROR: image \"%s\" not loaded: %s\n", name, reason);
}

SImageResource* SImageResourceLoadFromFile(const char* path)
{
    bool notRegular = false;
    FILE* file = OpenRegularFile(path, notRegular);
    if (!file)
    {
        SImageResourcePrintNotLoaded(path, notRegular ? "not a regular file" : "cannot open it");
        return nullptr;
    }
    PngReadResult result = {};
    ReadPng(file, &result);
    std::fclose(file);
    if (!result.pixels)
    {
        SImageResourcePrintNotLoaded(path, result.message);
        return nullptr;
    }
    auto* image = new SImageResource;
    image->width = result.width;
    image->height = result.height;
    image->pixels = result.pixels;
    return image;
}

void SImageResourceRelease(SImageResource** image)
{
    if (*image)
    {
        delete[](*image)->pixels;
        delete *image;
    }
    *image = nullptr;
}

} // namespace Mox
