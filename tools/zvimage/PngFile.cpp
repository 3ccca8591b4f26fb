#include "PngFile.h"

#include "engine/core/PngDecoder.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {
}

} // namespace

namespace PngFile {

bool encode(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decode(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
            std::string& error) {
    Tesk::PngDecoder::Picture picture;
    if (Tesk::PngDecoder::decodeFile(path.c_str(), picture, error) != Tesk::PngDecoder::PNG_OK) {
        if (error.empty())
            error = "cannot open " + path;
        return false;
    }
    width = picture.width;
    height = picture.height;
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgba[static_cast<size_t>(y) * width * 4],
                    picture.pixels + static_cast<size_t>(y) * picture.texWidth * 4,
                    static_cast<size_t>(width) * 4);
    }
    std::free(picture.pixels);
    return true;
}

} // namespace PngFile
