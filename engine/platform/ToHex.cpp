/*
 * Looks up each byte's two halves in a digit table: 0xA7 becomes "a7", no bytes an empty string.
 */
#include "engine/platform/ToHex.h"

namespace Tesk {

std::string toHex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace Tesk
