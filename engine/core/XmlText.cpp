#include "engine/core/XmlText.h"

#include <cstring>
#include <vector>

namespace Tesk {

bool parseXmlText(TiXmlDocument& document, const char* text, size_t length,
                  TiXmlEncoding encoding) {
    std::vector<char> padded(length + XML_TEXT_PADDING, '\0');
    if (length > 0) {
        std::memcpy(padded.data(), text, length);
    }
    document.Parse(padded.data(), nullptr, encoding);
    return !document.Error();
}

} // namespace Tesk
