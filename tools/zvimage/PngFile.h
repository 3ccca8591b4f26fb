#pragma once
// PNG encoding and decoding for the data tools: 8-bit RGBA only, no time or text chunks and a
// fixed compression level, so the same pixels always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace PngFile {

// Encodes straight-alpha RGBA rows (top first) into PNG bytes; false when libpng refuses.
bool encode(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out);
// Decodes any PNG into 8-bit RGBA; false with `error` set for a bad or missing file.
bool decode(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
            std::string& error);

} // namespace PngFile
