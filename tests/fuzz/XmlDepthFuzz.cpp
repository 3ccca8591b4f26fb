// The walk that guards every XML parse, against the parser itself: the walk must never count
// shallower than the parser nests, nor fewer nodes or attributes of one element than the parser
// makes (or a text over its caller's limits reaches the parser), and on a text the parser reads
// without error it must count exactly as deep and as many attributes. Under each caller's
// limits, what the parser builds stays within them. The first byte picks the encoding the
// caller asks for; the rest is the text.
#include "FuzzSupport.h"

#include "engine/core/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct Built {
    size_t depth = 0;
    size_t nodes = 0;
    size_t attributes = 0; // the most of one element
};

// What the parser built (failed elements included: the parser links every element it
// entered), walked without recursion.
Built built(const TiXmlDocument& document) {
    Built shape;
    std::vector<std::pair<const TiXmlNode*, size_t>> pending{{&document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        size_t inside = depth;
        if (const TiXmlElement* element = node->ToElement()) {
            ++inside;
            size_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++attributes;
            }
            shape.attributes = std::max(shape.attributes, attributes);
        }
        shape.depth = std::max(shape.depth, inside);
        shape.nodes += node != &document ? 1 : 0;
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            pending.emplace_back(child, inside);
        }
    }
    return shape;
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
    const Built made = built(document);
    FUZZ_CHECK(made.depth <= walked);
    if (parsed) {
        FUZZ_CHECK(made.depth == walked);
    }
    const Tesk::XmlShape shape =
        Tesk::measureXmlText(text, length, {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX}, encoding);
    FUZZ_CHECK(shape.refusal == Tesk::XmlRefusal::None);
    FUZZ_CHECK(shape.depth == walked);
    FUZZ_CHECK(made.nodes <= shape.nodes);
    FUZZ_CHECK(made.attributes <= shape.attributesPerElement);
    if (parsed) {
        FUZZ_CHECK(made.attributes == shape.attributesPerElement);
    }
    for (const Tesk::XmlLimits& limits : {Tesk::XML_DATA_LIMITS, Tesk::XML_REPLY_LIMITS}) {
        TiXmlDocument limited;
        Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
        const bool accepted = Tesk::parseXmlText(limited, text, length, encoding, limits, &refusal);
        if (refusal != Tesk::XmlRefusal::None) {
            FUZZ_CHECK(!accepted);
            FUZZ_CHECK(limited.FirstChild() == nullptr);
            continue;
        }
        const Built within = built(limited);
        FUZZ_CHECK(within.depth <= limits.depth);
        FUZZ_CHECK(within.nodes <= limits.nodes);
        FUZZ_CHECK(within.attributes <= limits.attributesPerElement);
    }
    return 0;
}
