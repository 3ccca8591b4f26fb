#include "engine/core/XmlText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Tesk {

namespace {

// The parser's own reading primitives (protected in TinyXML): the scan steps over white space,
// names, characters and entities exactly as the parser does, so the two cannot disagree on
// where a node ends.
struct ParserRules : TiXmlBase {
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

enum class NodeKind { None, Declaration, Comment, Cdata, Unknown, Element };

// What the parser makes of the markup at `p`, decided as its node factory decides.
NodeKind identify(const char* p, TiXmlEncoding encoding) {
    p = ParserRules::SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p != '<') {
        return NodeKind::None;
    }
    if (ParserRules::StringEqual(p, "<?xml", true, encoding)) {
        return NodeKind::Declaration;
    }
    if (ParserRules::StringEqual(p, "<!--", false, encoding)) {
        return NodeKind::Comment;
    }
    if (ParserRules::StringEqual(p, "<![CDATA[", false, encoding)) {
        return NodeKind::Cdata;
    }
    if (ParserRules::StringEqual(p, "<!", false, encoding)) {
        return NodeKind::Unknown;
    }
    const unsigned char next = static_cast<unsigned char>(p[1]);
    if (ParserRules::IsAlpha(next, encoding) || next == '_') {
        return NodeKind::Element;
    }
    return NodeKind::Unknown;
}

// A node without children read by the parser's own node reader; returns where the parser goes
// on, null where it stops. `encodingNamed` receives a declaration's encoding attribute.
const char* readLeaf(NodeKind kind, const char* p, TiXmlEncoding encoding,
                     std::string* encodingNamed) {
    switch (kind) {
    case NodeKind::Declaration: {
        TiXmlDeclaration declaration;
        p = static_cast<TiXmlBase&>(declaration).Parse(p, nullptr, encoding);
        *encodingNamed = declaration.Encoding();
        return p;
    }
    case NodeKind::Comment: {
        TiXmlComment comment;
        return static_cast<TiXmlBase&>(comment).Parse(p, nullptr, encoding);
    }
    case NodeKind::Cdata: {
        TiXmlText text("");
        text.SetCDATA(true);
        return static_cast<TiXmlBase&>(text).Parse(p, nullptr, encoding);
    }
    default: {
        TiXmlUnknown unknown;
        return static_cast<TiXmlBase&>(unknown).Parse(p, nullptr, encoding);
    }
    }
}

// Walks a zero-terminated, padded text along the parser's path without building anything and
// without recursion: the document's nodes, each element's attributes, contents and end tag.
// Where the parser would stop with an error the walk stops too, and so it does at the first
// limit the text goes over. One element at a time is entered and left as the parser's
// recursion enters and leaves it, so the deepest nesting seen is exactly the deepest call
// chain the parse would make, and each node is charged as the parser will spend on it.
class ShapeWalk {
public:
    ShapeWalk(const char* text, TiXmlEncoding encoding, const XmlLimits& limits)
        : mP(text), mEncoding(encoding), mLimits(limits) {}

    XmlShape run() {
        // Every byte is charged up front: a text too long for its work limit is refused
        // without a walk, which keeps the walk's own cost within the limit too.
        mShape.work = std::strlen(mP);
        if (mShape.work > mLimits.work) {
            mShape.refusal = XmlRefusal::Work;
            return mShape;
        }
        if (*mP == '\0') {
            return mShape;
        }
        const unsigned char* u = reinterpret_cast<const unsigned char*>(mP);
        if (mEncoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
            mEncoding = TIXML_ENCODING_UTF8;
        }
        mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
        while (mP != nullptr && *mP != '\0' && mShape.refusal == XmlRefusal::None) {
            const bool inElement = !mEndTags.empty();
            if (inElement ? !contentStep() : !documentStep()) {
                break;
            }
        }
        return mShape;
    }

private:
    // One node at the top level; false where the parser stops.
    bool documentStep() {
        NodeKind kind = NodeKind::None;
        std::string named;
        // An element's contents and end are walked by the following steps; the top level's
        // white space is skipped once it is closed (see closeElement).
        const bool read = readNode(kind, named);
        if (!read || kind == NodeKind::Element) {
            return read;
        }
        if (kind == NodeKind::Declaration && mEncoding == TIXML_ENCODING_UNKNOWN) {
            const char* e = named.c_str();
            mEncoding =
                (*e == 0 || ParserRules::StringEqual(e, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                 ParserRules::StringEqual(e, "UTF8", true, TIXML_ENCODING_UNKNOWN))
                    ? TIXML_ENCODING_UTF8
                    : TIXML_ENCODING_LEGACY;
        }
        mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
        return true;
    }

    // The node at mP as the parser identifies it: an element is opened (see openElement),
    // anything else read whole, its name or value in `named`. False where the parser stops.
    bool readNode(NodeKind& kind, std::string& named) {
        kind = identify(mP, mEncoding);
        if (kind == NodeKind::None) {
            return false;
        }
        if (kind == NodeKind::Element) {
            return openElement();
        }
        if (!chargeNode(mEndTags.size() + 1)) {
            return false;
        }
        mP = readLeaf(kind, mP, mEncoding, &named);
        return true;
    }

    // A node at `depth` (its element ancestors and itself): false, with the refusal noted,
    // where the text goes over a limit.
    bool chargeNode(size_t depth) {
        ++mShape.nodes;
        mShape.work += XML_NODE_WORK + depth;
        if (mShape.nodes > mLimits.nodes) {
            mShape.refusal = XmlRefusal::Nodes;
        } else if (mShape.work > mLimits.work) {
            mShape.refusal = XmlRefusal::Work;
        }
        return mShape.refusal == XmlRefusal::None;
    }

    // The attribute after `before` others of its element: TinyXML compares its name with each
    // of them.
    bool chargeAttribute(size_t before) {
        mShape.attributesPerElement = std::max(mShape.attributesPerElement, before + 1);
        mShape.work += XML_ATTRIBUTE_WORK + before;
        if (mShape.attributesPerElement > mLimits.attributesPerElement) {
            mShape.refusal = XmlRefusal::Attributes;
        } else if (mShape.work > mLimits.work) {
            mShape.refusal = XmlRefusal::Work;
        }
        return mShape.refusal == XmlRefusal::None;
    }

    // The start tag at mP up to its end: an empty element is closed at once, otherwise its
    // contents follow. False where the parser stops.
    bool openElement() {
        const size_t depth = mEndTags.size() + 1;
        mShape.depth = std::max(mShape.depth, depth);
        if (depth > mLimits.depth) {
            mShape.refusal = XmlRefusal::Depth;
            return false;
        }
        if (!chargeNode(depth)) {
            return false;
        }
        const char* p = ParserRules::SkipWhiteSpace(mP, mEncoding);
        p = ParserRules::SkipWhiteSpace(p + 1, mEncoding);
        std::string name;
        p = ParserRules::ReadName(p, &name, mEncoding);
        if (p == nullptr || *p == '\0') {
            return false;
        }
        for (size_t attributes = 0;; ++attributes) {
            p = ParserRules::SkipWhiteSpace(p, mEncoding);
            if (p == nullptr || *p == '\0') {
                return false;
            }
            if (*p == '/') {
                if (p[1] != '>') {
                    return false;
                }
                mP = p + 2;
                afterElement();
                return true;
            }
            if (*p == '>') {
                mEndTags.push_back("</" + name);
                mP = p + 1;
                mContentStart = true;
                return true;
            }
            // A repeated attribute name stops the parser; the walk goes on, which can only
            // count more than the parse meets.
            if (!chargeAttribute(attributes)) {
                return false;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, mEncoding);
            if (p == nullptr || *p == '\0') {
                return false;
            }
        }
    }

    // What follows a finished element: in an element's contents the parser goes on from
    // there; at the top level it skips white space.
    void afterElement() {
        if (mEndTags.empty()) {
            mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
        } else {
            mWithWhiteSpace = mP;
            mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
        }
    }

    // One node of the innermost open element's contents, or its end tag. False where the
    // parser stops.
    bool contentStep() {
        if (mContentStart) {
            mContentStart = false;
            mWithWhiteSpace = mP;
            mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
            if (mP == nullptr || *mP == '\0') {
                return false;
            }
        }
        if (*mP != '<') {
            // Made even when blank, and then dropped.
            if (!chargeNode(mEndTags.size() + 1)) {
                return false;
            }
            TiXmlText text("");
            const char* from = TiXmlBase::IsWhiteSpaceCondensed() ? mP : mWithWhiteSpace;
            mP = static_cast<TiXmlBase&>(text).Parse(from, nullptr, mEncoding);
        } else if (ParserRules::StringEqual(mP, "</", false, mEncoding)) {
            return closeElement();
        } else {
            NodeKind kind = NodeKind::None;
            std::string named;
            const bool read = readNode(kind, named);
            if (!read || kind == NodeKind::Element) {
                return read;
            }
        }
        mWithWhiteSpace = mP;
        mP = ParserRules::SkipWhiteSpace(mP, mEncoding);
        return mP != nullptr && *mP != '\0';
    }

    // The end tag at mP, which must name the innermost open element.
    bool closeElement() {
        const std::string& endTag = mEndTags.back();
        if (!ParserRules::StringEqual(mP, endTag.c_str(), false, mEncoding)) {
            return false;
        }
        const char* p = ParserRules::SkipWhiteSpace(mP + endTag.size(), mEncoding);
        if (p == nullptr || *p != '>') {
            return false;
        }
        mEndTags.pop_back();
        mP = p + 1;
        afterElement();
        return true;
    }

    const char* mP;
    TiXmlEncoding mEncoding;
    const XmlLimits mLimits;
    XmlShape mShape;
    // The end tag of every open element, innermost last.
    std::vector<std::string> mEndTags;
    // Where the parser would read a text node that keeps its leading white space.
    const char* mWithWhiteSpace = nullptr;
    // The innermost element's contents have not been entered yet.
    bool mContentStart = false;
};

// The text up to its first zero byte and at most `length`, with XML_TEXT_PADDING zeros behind.
std::vector<char> paddedCopy(const char* text, size_t length) {
    std::vector<char> padded(length + XML_TEXT_PADDING, '\0');
    if (length > 0) {
        std::memcpy(padded.data(), text, length);
    }
    return padded;
}

} // namespace

XmlShape measureXmlText(const char* text, size_t length, const XmlLimits& limits,
                        TiXmlEncoding encoding) {
    const std::vector<char> padded = paddedCopy(text, length);
    return ShapeWalk(padded.data(), encoding, limits).run();
}

size_t xmlNestingDepth(const char* text, size_t length, size_t limit, TiXmlEncoding encoding) {
    return measureXmlText(text, length, {limit, SIZE_MAX, SIZE_MAX, SIZE_MAX}, encoding).depth;
}

const char* xmlRefusalText(XmlRefusal refusal) {
    switch (refusal) {
    case XmlRefusal::Depth:
        return "elements nested too deep";
    case XmlRefusal::Attributes:
        return "too many attributes in one element";
    case XmlRefusal::Nodes:
        return "too many nodes";
    case XmlRefusal::Work:
        return "too much to parse";
    case XmlRefusal::None:
        break;
    }
    return "";
}

const char* xmlErrorText(const TiXmlDocument& document, XmlRefusal refusal) {
    return refusal != XmlRefusal::None ? xmlRefusalText(refusal) : document.ErrorDesc();
}

bool parseXmlText(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding,
                  const XmlLimits& limits, XmlRefusal* refusal) {
    std::vector<char> padded = paddedCopy(text, length);
    const XmlShape shape = ShapeWalk(padded.data(), encoding, limits).run();
    if (refusal != nullptr) {
        *refusal = shape.refusal;
    }
    if (shape.refusal != XmlRefusal::None) {
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return false;
    }
    document.Parse(padded.data(), nullptr, encoding);
    return !document.Error();
}

} // namespace Tesk
