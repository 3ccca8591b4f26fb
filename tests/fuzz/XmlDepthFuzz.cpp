// The depth walk that guards every XML parse, against the parser itself: the walk must never
// count shallower than the parser nests (or a reply nested deeper than the guard's limit reaches
// the parser's recursion), and on a text the parser reads without error it must count exactly
// as deep. The first byte picks the encoding the caller asks for; the rest is the text.
#include "FuzzSupport.h"

#include "engine/core/XmlText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The deepest element nesting of what the parser built (failed elements included: the parser
// links every element it entered), walked without recursion.
size_t builtDepth(const TiXmlDocument& document) {
    size_t deepest = 0;
    std::vector<std::pair<const TiXmlNode*, size_t>> pending{{&document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const size_t inside = node->ToElement() != nullptr ? depth + 1 : depth;
        deepest = std::max(deepest, inside);
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            pending.emplace_back(child, inside);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const TiXmlEncoding encodings[] = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8,
                                       TIXML_ENCODING_LEGACY};
    const TiXmlEncoding encoding = encodings[data[0] % 3];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const size_t walked = Tesk::xmlNestingDepth(text, length, length + 1, encoding);
    TiXmlDocument document;
    const bool parsed = Tesk::parseXmlText(document, text, length, encoding);
    if (walked > Tesk::MAX_XML_DEPTH) {
        FUZZ_CHECK(!parsed);
        FUZZ_CHECK(document.FirstChild() == nullptr);
        return 0;
    }
    const size_t built = builtDepth(document);
    FUZZ_CHECK(built <= walked);
    if (parsed) {
        FUZZ_CHECK(built == walked);
    }
    return 0;
}
