#include "app/headless/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Mox {

namespace {

// libpng reports errors by long-jumping back here, so nothing with a destructor may be
// alive between setjmp and the end of the write.
bool WriteRows(FILE* file, png_bytep* rows, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
    {
        std::fprintf(stderr, "screenshot %s: no picture to write\n", path.c_str());
        return false;
    }
    // A device, FIFO or folder at the target is never written to nor replaced.
    struct stat target;
    if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
    {
        std::fprintf(stderr, "screenshot %s: not a regular file\n", path.c_str());
        return false;
    }
    // Written beside the target and renamed over it once complete, so a failed write
    // leaves whatever the target held, and the only file removed is our own.
    std::string temporaryPath = path + ".XXXXXX";
    const int descriptor = mkstemp(temporaryPath.data());
    if (descriptor < 0)
    {
        std::fprintf(stderr, "screenshot %s: cannot open for writing: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        close(descriptor);
        unlink(temporaryPath.c_str());
        std::fprintf(stderr, "screenshot %s: cannot open for writing\n", path.c_str());
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        rows[size_t(row)] = const_cast<png_bytep>(&rgba[size_t(row) * size_t(width) * 4]);
    bool written = WriteRows(file, rows.data(), width, height);
    written = std::fflush(file) == 0 && written;
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // mkstemp makes the file readable by its owner only; a picture is for everyone.
    written = written && chmod(temporaryPath.c_str(), 0644) == 0;
    written = written && std::rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!written)
    {
        unlink(temporaryPath.c_str());
        std::fprintf(stderr, "screenshot %s: cannot write the PNG\n", path.c_str());
    }
    return written;
}

} // namespace Mox
