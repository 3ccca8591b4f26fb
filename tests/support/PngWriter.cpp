/*
 * Writes test PNG files through libpng from rows of bytes already laid out in the chosen colour
 * type and bit depth. write() checks the row count, opens the file and owns the libpng structures,
 * while writeWith makes the libpng calls that can fail and jump back. Failures are recorded as
 * test failures as well as returned. setRgba fills the rows from packed pixels, and writeRgba does
 * the whole job in one call.
 */
#include "PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>

PngWriter::PngWriter(std::string path, int width, int height, int colorType, int bitDepth)
    : mPath(std::move(path)), mWidth(width), mHeight(height), mColorType(colorType),
      mBitDepth(bitDepth) {
}

namespace {

// Lives in write(), outside the function that libpng jumps back into, so the file and both
// structures can still be released after an error.
struct WriteState {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rowPointers;
};

// Separate from write() so that no object with a destructor lives in the setjmp frame.
bool writeWith(WriteState& s, int width, int height, int colorType, int bitDepth, bool interlaced,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trnsAlpha,
               const std::vector<uint16_t>& trnsColor) {
    // setjmp gives 0 on the first pass. A libpng error in a later call jumps back here with a
    // nonzero value, which ends the write.
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_init_io(s.png, s.file);
    // Palette indexes beyond the palette are written as given, so tests can make such files.
    png_set_check_for_invalid_index(s.png, 0);
    png_set_IHDR(s.png, s.info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        // The palette is a flat run of red, green, blue bytes: 9 bytes make 3 entries.
        std::vector<png_color> colors(palette.size() / 3);
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        }
        png_set_PLTE(s.png, s.info, colors.data(), static_cast<int>(colors.size()));
    }
    // Alpha per palette entry wins when both kinds of transparency are set; the single transparent
    // colour is used only without it.
    if (!trnsAlpha.empty()) {
        png_set_tRNS(s.png, s.info, trnsAlpha.data(), static_cast<int>(trnsAlpha.size()), nullptr);
    } else if (!trnsColor.empty()) {
        png_color_16 color{};
        // One value means a grey level; otherwise red, green and blue are read, so three are
        // needed.
        if (trnsColor.size() == 1) {
            color.gray = trnsColor[0];
        } else {
            color.red = trnsColor[0];
            color.green = trnsColor[1];
            color.blue = trnsColor[2];
        }
        png_set_tRNS(s.png, s.info, nullptr, 0, &color);
    }
    png_write_info(s.png, s.info);
    png_write_image(s.png, s.rowPointers.data());
    png_write_end(s.png, nullptr);
    return true;
}

} // namespace

bool PngWriter::write() const {
    // libpng reads as many row pointers as the height in the header, so a shorter list would be
    // read past its end.
    if (static_cast<int>(rows.size()) != mHeight) {
        ADD_FAILURE() << "PngWriter: " << rows.size() << " rows for height " << mHeight;
        return false;
    }
    WriteState s;
    s.file = std::fopen(mPath.c_str(), "wb");
    if (!s.file) {
        ADD_FAILURE() << "PngWriter: cannot create " << mPath;
        return false;
    }
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    for (const std::vector<uint8_t>& row : rows) {
        // The pointers borrow the rows' own memory. The cast is there because libpng's row type is
        // not const.
        s.rowPointers.push_back(const_cast<png_bytep>(row.data()));
    }
    // The order matters: writeWith uses the png structure at once, so it runs only when both were
    // created.
    const bool ok = s.png && s.info &&
                    writeWith(s, mWidth, mHeight, mColorType, mBitDepth, interlaced, palette,
                              trnsAlpha, trnsColor);
    // Reached on success and failure alike, and it accepts null structures. A refused write still
    // leaves a file at the path, since fopen has already created or emptied it.
    png_destroy_write_struct(&s.png, &s.info);
    std::fclose(s.file);
    if (!ok) {
        ADD_FAILURE() << "PngWriter: libpng refused " << mPath;
    }
    return ok;
}

void PngWriter::setRgba(const std::vector<uint32_t>& rgba) {
    rows.clear();
    for (int y = 0; y < mHeight; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < mWidth; ++x) {
            // at() throws when fewer than width times height pixels are given; extra ones are
            // ignored.
            const uint32_t p = rgba.at(static_cast<size_t>(y) * mWidth + x);
            // Red is the top byte of a pixel and alpha the lowest: 0x11223344 becomes the bytes 11
            // 22 33 44.
            row.insert(row.end(),
                       {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
        rows.push_back(row);
    }
}

bool PngWriter::writeRgba(const std::string& path, int width, int height,
                          const std::vector<uint32_t>& rgba) {
    // Eight-bit RGBA matches the four bytes per pixel that setRgba lays down.
    PngWriter png(path, width, height, PNG_COLOR_TYPE_RGBA, 8);
    png.setRgba(rgba);
    return png.write();
}
