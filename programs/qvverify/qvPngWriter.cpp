/*
 * Encodes a bottom-up RGBA picture as an RGB PNG through libpng. The size is checked before the
 * file is opened, and the pixels are copied into flipped rows without alpha before encoding
 * starts. The libpng structures have no owning object, so they are destroyed by hand before Fail
 * throws.
 */
#include "programs/qvverify/qvPngWriter.h"

#include "foundation/misc/qvException.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void Fail(const std::string& path, const std::string& why)
{
    throw misc::qvException(0, "cannot write " + path + ": " + why, nullptr);
}

} // namespace

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    // The copy loop indexes without checks and relies on this: a 2 by 3 picture must hold exactly
    // 2 * 3 * 4 = 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        Fail(path, "the picture has no pixels");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        Fail(path, std::strerror(errno));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        Fail(path, "out of memory");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        Fail(path, "out of memory");
    }
    // The rows are made before libpng may jump back here.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // With height 3, output row 0 reads source row 2.
            const uint8_t* from = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            uint8_t* to = &rows[(static_cast<size_t>(y) * width + x) * 3];
            std::memcpy(to, from, 3);
        }
    std::vector<png_bytep> rowPointers(height);
    for (int y = 0; y < height; ++y)
        rowPointers[y] = &rows[static_cast<size_t>(y) * width * 3];

    // No error handlers were given at creation, so libpng reports an error by jumping here; this
    // must be set before the first write call.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        Fail(path, "libpng failed");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last buffered bytes, and FileCloser would drop its result; release
    // prevents a second close.
    std::FILE* raw = file.release();
    if (std::ferror(raw) != 0 || std::fclose(raw) != 0)
        Fail(path, "write error");
}
