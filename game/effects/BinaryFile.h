#pragma once
// readBinaryFile: reads a whole binary data file (animation, cut-scene) through the
// environment's file storage into a new shared buffer.
//
// Returns false without a log line when the file cannot be opened (callers decide whether a
// missing file matters; *opened is then false), and false with an "ERROR: " line naming `what`
// when it opened but its size is unknown, 0, above maxBytes, or the read comes up short.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

bool readBinaryFile(const std::string& path, const char* what, int32_t maxBytes,
                    std::shared_ptr<const std::vector<uint8_t>>* bytes, bool* opened);
