#pragma once
// PNG files for tests and fuzz seeds, written with libpng in any colour type and depth the
// loaders must meet, so no image is checked in; and pictures the engine wrote, read back.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace MoxTest {

// Writes `samples` (rows from the top, each width x channels samples of bitDepth bits,
// big-endian for 16 bits as PNG stores them) as a PNG of that colour type. A palette
// image gets a palette of 256 grey levels. False when the file cannot be written.
inline bool WriteTestPng(const std::string& path, uint32_t width, uint32_t height, int colorType,
                         int bitDepth, const std::vector<uint8_t>& samples)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        for (int index = 0; index < 256; ++index)
            palette[index] = {png_byte(index), png_byte(index), png_byte(index)};
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(samples.data() + row * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// An 8-bit RGBA PNG of `rgba` (width x height x 4 bytes, rows from the top).
inline bool WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& rgba)
{
    return WriteTestPng(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
}

// An 8-bit RGBA PNG whose every pixel is `rgba` (0xRRGGBBAA).
inline bool WriteSolidPng(const std::string& path, uint32_t width, uint32_t height, uint32_t rgba)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * height * 4);
    for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel)
        for (int shift = 24; shift >= 0; shift -= 8)
            pixels.push_back(uint8_t(rgba >> shift));
    return WriteRgbaPng(path, width, height, pixels);
}

// Reads any PNG as 8-bit RGBA, rows from the top; false when it is no PNG libpng reads.
inline bool ReadRgbaPng(const std::string& path, std::vector<uint8_t>& rgba, unsigned& width,
                        unsigned& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = image.width;
    height = image.height;
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

} // namespace MoxTest
