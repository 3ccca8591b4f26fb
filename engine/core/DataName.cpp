#include "engine/core/DataName.h"

#include "engine/core/LogText.h"

namespace Tesk {

bool isSafeDataName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDataNameLength || name[0] == '.')
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string nameForLog(const std::string& name) {
    return textForLog(name, kMaxDataNameLength, "\"\\");
}

} // namespace Tesk
