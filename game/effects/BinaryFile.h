#pragma once
// readBinaryFile: reads a whole binary data file (animation, cut-scene) through the
// environment's file storage into a new shared buffer.
//
// Returns false when the file cannot be opened (*opened is then false). A caller that passes
// `opened` weighs a missing file itself (an optional layer animation is often absent): the
// storage then says nothing about an absent file. Without `opened` the storage logs the failed
// open. Returns false with an "ERROR: " line naming `what`
// when it opened but its size is unknown, 0, above maxBytes, or the read comes up short.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

bool readBinaryFile(const std::string& path, const char* what, int32_t maxBytes,
                    std::shared_ptr<const std::vector<uint8_t>>* bytes, bool* opened);
