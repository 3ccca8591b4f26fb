/*
 * Turns the hex key set by the build into raw bytes and hands out one shared copy: the first
 * getBuildDataKey call runs the BuildKey constructor, which parses through parseDataKeyHex.
 */
#include "engine/core/DataKey.h"

#include "engine/core/HexDigit.h"
#include "engine/lib/TeskAssert.h"

#include <cstring>

#ifndef ZV_DATA_KEY_HEX
#error "ZV_DATA_KEY_HEX must be defined by the build"
#endif

namespace Tesk {

namespace {

struct BuildKey {
    unsigned char bytes[DATA_KEY_BYTES];
    BuildKey() {
        bool ok = parseDataKeyHex(ZV_DATA_KEY_HEX, bytes);
        // CMake already refuses a malformed key; this only guards a hand-made build.
        TESK_ASSERT(ok);
        if (!ok) {
            std::memset(bytes, 0, sizeof bytes);
        }
    }
};

} // namespace

bool parseDataKeyHex(const char* hex, unsigned char out[DATA_KEY_BYTES]) {
    if (hex == nullptr || std::strlen(hex) != DATA_KEY_BYTES * 2) {
        return false;
    }
    unsigned char bytes[DATA_KEY_BYTES];
    for (size_t i = 0; i < DATA_KEY_BYTES; ++i) {
        int high = hexDigitValue(hex[2 * i]);
        int low = hexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make one byte, high digit first: "1f" gives 1 * 16 + 15 = 31.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // The copy waits until all digits have passed, so a bad one near the end leaves `out` as it
    // was.
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

const unsigned char* getBuildDataKey() {
    static const BuildKey key; // thread-safe one-time parse
    return key.bytes;
}

} // namespace Tesk
