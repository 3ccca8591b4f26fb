/*
 * Turns a PNG file into tightly packed RGBA rows, leaving the size and pixel outputs untouched on
 * failure.
 */
#include "PngFile.h"

#include "engine/core/PngDecoder.h"

#include <cstdlib>
#include <cstring>

namespace PngFile {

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
    // Source rows are texWidth texels apart, so copy row by row: with width 5 and texWidth 8, row
    // 1 moves from byte 32 to 20.
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgba[static_cast<size_t>(y) * width * 4],
                    picture.pixels + static_cast<size_t>(y) * picture.texWidth * 4,
                    static_cast<size_t>(width) * 4);
    }
    // The decoded buffer is ours to release once copied.
    std::free(picture.pixels);
    return true;
}

} // namespace PngFile
