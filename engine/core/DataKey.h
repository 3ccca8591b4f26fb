#pragma once
// The 24-byte key the data files and the save store are encrypted with. It is a setting of the
// build (ZV_DATA_KEY_HEX, 48 hex digits), shared by the program, the tests and the data tool; the
// game directory must have been made with the same key. Not a secret, but never logged.
#include <cstddef>

namespace Tesk {

constexpr size_t DATA_KEY_BYTES = 24;

// The build's data key, parsed once; the pointer stays valid for the life of the process.
const unsigned char* getBuildDataKey();

// Parses 48 hex digits into 24 bytes; false (and `out` untouched) for anything else.
bool parseDataKeyHex(const char* hex, unsigned char out[DATA_KEY_BYTES]);

} // namespace Tesk
