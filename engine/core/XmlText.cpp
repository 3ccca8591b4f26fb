#include "engine/core/XmlText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tesk {

namespace {

// Where `needle` next starts at or after `from`, or `end`.
size_t findFrom(const char* text, size_t from, size_t end, const char* needle) {
    const size_t n = std::strlen(needle);
    for (size_t i = from; i + n <= end; ++i) {
        if (std::memcmp(text + i, needle, n) == 0) {
            return i;
        }
    }
    return end;
}

bool startsWith(const char* text, size_t at, size_t end, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return at + n <= end && std::memcmp(text + at, prefix, n) == 0;
}

} // namespace

size_t xmlNestingDepth(const char* text, size_t length, size_t limit) {
    const void* zero = length > 0 ? std::memchr(text, '\0', length) : nullptr;
    const size_t end = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                                       : length;
    size_t depth = 0;
    size_t deepest = 0;
    size_t i = 0;
    while (i < end) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(text, i, end, "<!--")) {
            i = findFrom(text, i + 4, end, "-->") + 3;
        } else if (startsWith(text, i, end, "<![CDATA[")) {
            i = findFrom(text, i + 9, end, "]]>") + 3;
        } else if (startsWith(text, i, end, "<?")) {
            i = findFrom(text, i + 2, end, "?>") + 2;
        } else if (startsWith(text, i, end, "<!")) {
            i = findFrom(text, i + 2, end, ">") + 1;
        } else if (startsWith(text, i, end, "</")) {
            depth = depth > 0 ? depth - 1 : 0;
            i = findFrom(text, i + 2, end, ">") + 1;
        } else {
            // An opening tag: step over quoted values to its '>'; "/>" opens nothing.
            char quote = 0;
            char last = 0;
            ++i;
            for (; i < end; ++i) {
                const char c = text[i];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    last = c;
                }
            }
            ++i;
            // An element ending in "/>" stands at this depth and leaves it as it was.
            deepest = std::max(deepest, depth + 1);
            if (last != '/') {
                ++depth;
            }
            if (deepest > limit) {
                return deepest;
            }
        }
    }
    return deepest;
}

bool parseXmlText(TiXmlDocument& document, const char* text, size_t length,
                  TiXmlEncoding encoding) {
    if (xmlNestingDepth(text, length) > MAX_XML_DEPTH) {
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return false;
    }
    std::vector<char> padded(length + XML_TEXT_PADDING, '\0');
    if (length > 0) {
        std::memcpy(padded.data(), text, length);
    }
    document.Parse(padded.data(), nullptr, encoding);
    return !document.Error();
}

} // namespace Tesk
