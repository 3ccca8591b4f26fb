#pragma once
// PngWriter: the one PNG encoder of the data tools and the tests. Any colour type, bit depth and
// interlace method, so tests can make every kind of file the decoder meets; no time or text
// chunks and a fixed compression level, so the same pixels always give the same bytes (the
// tools' outputs are deterministic).
//
//   PngWriter::writeRgba(path, 2, 1, {0xff0000ff, 0x00ff0080});  // RGBA words, red first
//   PngWriter png(3, 2, PNG_COLOR_TYPE_GRAY, 8);
//   png.rows = {{0, 128, 255}, {1, 2, 3}};   // packed rows exactly as the format stores them
//   png.writeFile(path, &error);
//
// Rules of use: one row per picture row, each as long as the format needs; what libpng refuses
// answers false with the reason. Palette indexes beyond the palette are written as given.
#include <cstdint>
#include <string>
#include <vector>

class PngWriter {
public:
    PngWriter(int width, int height, int colorType, int bitDepth);

    // Rows of packed sample bytes (16-bit samples big-endian), one entry per picture row.
    std::vector<std::vector<uint8_t>> rows;
    // RGB triples for palette images.
    std::vector<uint8_t> palette;
    // Palette alphas, or for grey/RGB the transparent colour's samples (1 or 3 values).
    std::vector<uint8_t> trnsAlpha;
    std::vector<uint16_t> trnsColor;
    bool interlaced = false;

    // The PNG bytes; false (with the reason in *error when given) when libpng refuses.
    bool encode(std::vector<uint8_t>* out, std::string* error = nullptr) const;
    // The same, written to a file (not atomically: the tools rename a temporary file).
    bool writeFile(const std::string& path, std::string* error = nullptr) const;

    // The rows of an 8-bit RGBA picture from words 0xRRGGBBAA, row by row.
    void setRgba(const std::vector<uint32_t>& rgba);
    // The rows of an 8-bit RGBA picture from bytes R, G, B, A, row by row (top first).
    void setRgbaBytes(const std::vector<uint8_t>& rgba);

    // An 8-bit RGBA picture from words 0xRRGGBBAA, row by row, to a file.
    static bool writeRgba(const std::string& path, int width, int height,
                          const std::vector<uint32_t>& rgba, std::string* error = nullptr);
    // An 8-bit RGBA picture from bytes (width x height x 4), into memory.
    static bool encodeRgba(int width, int height, const std::vector<uint8_t>& rgba,
                           std::vector<uint8_t>* out, std::string* error = nullptr);

private:
    int mWidth;
    int mHeight;
    int mColorType;
    int mBitDepth;
};
