#include "engine/core/LogText.h"

#include <cstdio>
#include <cstring>

namespace Tesk {

std::string textForLog(const std::string& text, std::size_t maxBytes, const char* alsoEscaped) {
    std::size_t kept = text.size() < maxBytes ? text.size() : maxBytes;
    if (kept < text.size()) {
        // Back over continuation bytes to the start of the sequence the cut would split.
        while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    std::string shown;
    shown.reserve(kept + 3);
    for (std::size_t i = 0; i < kept; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F ||
            (byte != 0 && std::strchr(alsoEscaped, static_cast<char>(byte)) != nullptr)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (kept < text.size()) {
        shown += "...";
    }
    return shown;
}

} // namespace Tesk
