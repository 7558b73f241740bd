#include "app/headless/PngWriter.h"
#include "foundation/AtomicFileSave.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Mox {

namespace {

void WriteToStream(png_structp png, png_bytep bytes, size_t length)
{
    auto* stream = static_cast<FileStream*>(png_get_io_ptr(png));
    if (length > UINT_MAX || !stream->Write(reinterpret_cast<const char*>(bytes), unsigned(length)))
        png_error(png, "write failed");
}

// The save flushes and syncs the file as it commits.
void FlushNothing(png_structp)
{}

// libpng reports errors by long-jumping back here, so nothing with a destructor may be
// alive between setjmp and the end of the write.
bool WriteRows(FileStream& stream, png_bytep* rows, int width, int height)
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
    png_set_write_fn(png, &stream, WriteToStream, FlushNothing);
    // A screenshot is what the screen shows, and a screen shows no alpha: the framebuffer's
    // alpha is what blending left there (0.75 under a half-transparent panel), which a
    // viewer would take for see-through pixels. The file is RGB; each row's fourth bytes
    // are dropped as it is written.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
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
    // A picture is for everyone to read, unlike a save.
    AtomicFileSave save(path.c_str(), 0644);
    if (!save.Open())
    {
        std::fprintf(stderr, "screenshot %s: cannot open for writing: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        rows[size_t(row)] = const_cast<png_bytep>(&rgba[size_t(row) * size_t(width) * 4]);
    if (!WriteRows(save.Stream(), rows.data(), width, height) || !save.Commit())
    {
        std::fprintf(stderr, "screenshot %s: cannot write the PNG\n", path.c_str());
        return false;
    }
    std::printf("screenshot: %s\n", path.c_str());
    return true;
}

} // namespace Mox
