#pragma once
// Writes PNG fixtures at test time with libpng, in any colour type, bit depth and interlace
// method, so tests need no committed binary images.
//
//   PngWriter::writeRgba(path, 2, 1, {0xff0000ff, 0x00ff0080});  // RGBA words, red first
//   PngWriter png(path, 3, 2, PNG_COLOR_TYPE_GRAY, 8);
//   png.rows = {{0, 128, 255}, {1, 2, 3}};   // packed rows exactly as the format stores them
//   png.write();
#include <cstdint>
#include <string>
#include <vector>

class PngWriter {
public:
    PngWriter(std::string path, int width, int height, int colorType, int bitDepth);

    // Rows of packed sample bytes (16-bit samples big-endian), one entry per picture row.
    std::vector<std::vector<uint8_t>> rows;
    // RGB triples for palette images.
    std::vector<uint8_t> palette;
    // Palette alphas, or for grey/RGB the transparent colour's samples (1 or 3 values).
    std::vector<uint8_t> trnsAlpha;
    std::vector<uint16_t> trnsColor;
    bool interlaced = false;

    // False (with a gtest failure) when libpng refuses.
    bool write() const;

    // The rows of an 8-bit RGBA picture from words 0xRRGGBBAA, row by row.
    void setRgba(const std::vector<uint32_t>& rgba);

    // An 8-bit RGBA picture from words 0xRRGGBBAA, row by row.
    static bool writeRgba(const std::string& path, int width, int height,
                          const std::vector<uint32_t>& rgba);

private:
    std::string mPath;
    int mWidth;
    int mHeight;
    int mColorType;
    int mBitDepth;
};
