/*
 * Turns rows of packed samples into PNG bytes with libpng, in memory first and from there into a
 * file when asked. encode() checks the row count, gathers the libpng handles and row pointers in
 * one state object and hands it to encodeWith(), which makes the libpng calls while appendBytes()
 * collects what they produce. writeFile() opens its file only after encode() has succeeded, so a
 * refused picture leaves an existing file alone. The static helpers check the pixel count, fill
 * the rows from RGBA data and then take the same path.
 */
#include "tools/zvpng/PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace {

// Lives in encode()'s frame, so the handles survive a jump out of libpng and can still be
// destroyed there. The row pointers borrow the memory of PngWriter::rows, which must not change
// while encoding runs.
struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rowPointers;
    std::vector<uint8_t>* out = nullptr;
};

// libpng calls this with each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed instead of null because libpng would then use its default flush, which takes the io
// pointer for a FILE*.
void flushNothing(png_structp) {
}

// Separate from encode() so that no object with a destructor lives in the setjmp frame.
bool encodeWith(WriteState& s, int width, int height, int colorType, int bitDepth, bool interlaced,
                const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trnsAlpha,
                const std::vector<uint16_t>& trnsColor) {
    // An error in one of the libpng calls below jumps back here with a nonzero value, which
    // becomes an ordinary false.
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_set_write_fn(s.png, s.out, appendBytes, flushNothing);
    png_set_compression_level(s.png, 9);
    // Zero turns off libpng's check of the indexes, so pixels may point beyond the palette.
    png_set_check_for_invalid_index(s.png, 0);
    png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        // Three bytes make one colour: 6 bytes give 2 entries, and a leftover byte or two is
        // dropped by the division.
        std::vector<png_color> colors(palette.size() / 3);
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        }
        png_set_PLTE(s.png, s.info, colors.data(), static_cast<int>(colors.size()));
    }
    // Palette alphas win when both kinds are set. Otherwise one value is read as grey and a longer
    // list as red, green and blue, so trnsColor must hold 1 or 3 values.
    if (!trnsAlpha.empty()) {
        png_set_tRNS(s.png, s.info, trnsAlpha.data(), static_cast<int>(trnsAlpha.size()), nullptr);
    } else if (!trnsColor.empty()) {
        png_color_16 color{};
        if (trnsColor.size() == 1) {
            color.gray = trnsColor[0];
        } else {
            color.red = trnsColor[0];
            color.green = trnsColor[1];
            color.blue = trnsColor[2];
        }
        png_set_tRNS(s.png, s.info, nullptr, 0, &color);
    }
    // The header, palette and transparency must be set before this call, which writes them out.
    // png_write_image() then makes the interlace passes itself from whole rows.
    png_write_info(s.png, s.info);
    png_write_image(s.png, s.rowPointers.data());
    png_write_end(s.png, nullptr);
    return true;
}

// Returns false in every case, so that callers can report and leave in one statement; a null error
// drops the text.
bool fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

} // namespace

PngWriter::PngWriter(int width, int height, int colorType, int bitDepth)
    : mWidth(width), mHeight(height), mColorType(colorType), mBitDepth(bitDepth) {
}

bool PngWriter::encode(std::vector<uint8_t>* out, std::string* error) const {
    out->clear();
    // Only the number of rows is checked here. Each row must hold the bytes its format needs, such
    // as 12 for 3 pixels of 8-bit RGBA, because libpng reads that many through the bare pointer.
    if (mWidth <= 0 || mHeight <= 0 || static_cast<int>(rows.size()) != mHeight) {
        return fail(error, std::to_string(rows.size()) + " rows for a picture of " +
                               std::to_string(mWidth) + " by " + std::to_string(mHeight));
    }
    WriteState s;
    s.out = out;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    for (const std::vector<uint8_t>& row : rows) {
        // png_write_image() takes pointers to non-const bytes, hence the cast.
        s.rowPointers.push_back(const_cast<png_bytep>(row.data()));
    }
    const bool ok = s.png && s.info &&
                    encodeWith(s, mWidth, mHeight, mColorType, mBitDepth, interlaced, palette,
                               trnsAlpha, trnsColor);
    // Reached on success and failure alike; libpng accepts null handles here, so a failed create
    // needs no branch of its own.
    png_destroy_write_struct(&s.png, &s.info);
    if (!ok) {
        // An error midway leaves the first chunks in the vector; the caller gets an empty one
        // instead.
        out->clear();
        return fail(error, "libpng refused the picture");
    }
    return true;
}

bool PngWriter::writeFile(const std::string& path, std::string* error) const {
    std::vector<uint8_t> bytes;
    if (!encode(&bytes, error)) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(error, "cannot create " + path);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts too. It is a
    // statement of its own so that the file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? true : fail(error, "cannot write " + path);
}

void PngWriter::setRgba(const std::vector<uint32_t>& rgba) {
    rows.clear();
    for (int y = 0; y < mHeight; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < mWidth; ++x) {
            // at() throws when there are fewer words than pixels; surplus words are ignored.
            const uint32_t p = rgba.at(static_cast<size_t>(y) * mWidth + x);
            // The top byte goes first: 0xff800040 becomes ff 80 00 40, that is red 255, green 128,
            // blue 0, alpha 64.
            row.insert(row.end(),
                       {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
        rows.push_back(row);
    }
}

void PngWriter::setRgbaBytes(const std::vector<uint8_t>& rgba) {
    rows.clear();
    const size_t stride = static_cast<size_t>(mWidth) * 4;
    // Stops at the last complete row. With width 2 the stride is 8, so 20 bytes give 2 rows; if
    // the height is larger, encode() then refuses the row count.
    for (int y = 0; y < mHeight && (static_cast<size_t>(y) + 1) * stride <= rgba.size(); ++y) {
        const auto begin = rgba.begin() + static_cast<std::ptrdiff_t>(y * stride);
        rows.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(stride));
    }
}

bool PngWriter::writeRgba(const std::string& path, int width, int height,
                          const std::vector<uint32_t>& rgba, std::string* error) {
    PngWriter png(width, height, PNG_COLOR_TYPE_RGBA, 8);
    // Sizes below zero count as zero, so an empty picture passes this test and is refused by
    // encode().
    if (rgba.size() !=
        static_cast<size_t>(width > 0 ? width : 0) * size_t(height > 0 ? height : 0)) {
        return fail(error, "pixel count does not match the size");
    }
    png.setRgba(rgba);
    return png.writeFile(path, error);
}

bool PngWriter::encodeRgba(int width, int height, const std::vector<uint8_t>& rgba,
                           std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    // The signs are tested first because a negative size would turn into a huge one in the casts.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return fail(error, "pixel bytes do not match the size");
    }
    PngWriter png(width, height, PNG_COLOR_TYPE_RGBA, 8);
    png.setRgbaBytes(rgba);
    return png.encode(out, error);
}
