#pragma once
// PNG decoding for the data tools: any PNG into 8-bit RGBA (the tools encode with the shared
// writer, tools/zvpng/PngWriter.h).
#include <cstdint>
#include <string>
#include <vector>

namespace PngFile {

// Decodes any PNG into 8-bit RGBA; false with `error` set for a bad or missing file.
bool decode(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
            std::string& error);

} // namespace PngFile
