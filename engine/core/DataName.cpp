/*
 * Refuses names and paths that could lead out of the game folder, and prepares names for log lines
 * through textForLog.
 */
#include "engine/core/DataName.h"

#include "engine/core/LogText.h"

namespace Tesk {

bool isSafeDataName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDataNameLength || name[0] == '.')
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        // The cast matters where char is signed: UTF-8 byte 0xC3 would be negative, fall below
        // 0x20 and be refused.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool isSafeDataPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    std::size_t componentStart = 0;
    // Runs one step past the last byte so that the final component is compared too: in "a/.." the
    // ".." ends at i == 4, the path's size.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (path.compare(componentStart, i - componentStart, "..") == 0)
                return false;
            componentStart = i + 1;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(path[i]);
        if (byte == ':' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string nameForLog(const std::string& name) {
    return textForLog(name, kMaxDataNameLength, "\"\\");
}

} // namespace Tesk
