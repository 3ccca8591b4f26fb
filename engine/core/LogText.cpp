#include "engine/core/LogText.h"

#include <cstdio>
#include <cstring>

namespace Tesk {

namespace {

// The length of the well-formed UTF-8 sequence starting at `at` (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), 0 when none starts there.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

void appendEscaped(std::string& shown, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    shown += escaped;
}

} // namespace

std::string textForLog(const std::string& text, std::size_t maxBytes, const char* alsoEscaped) {
    std::string shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // A well-formed sequence is shown whole or not at all; any other byte one by one.
        const std::size_t sequence = byte >= 0x80 ? utf8SequenceAt(text, i) : 0;
        const std::size_t step = sequence > 0 ? sequence : 1;
        if (step > maxBytes - i) { // i never passes maxBytes
            break;
        }
        if (sequence > 0) {
            shown.append(text, i, sequence);
        } else if (byte < 0x20 || byte >= 0x7F ||
                   (byte != 0 && std::strchr(alsoEscaped, static_cast<char>(byte)) != nullptr)) {
            appendEscaped(shown, byte);
        } else {
            shown += static_cast<char>(byte);
        }
        i += step;
    }
    if (i < text.size()) {
        shown += "...";
    }
    return shown;
}

} // namespace Tesk
