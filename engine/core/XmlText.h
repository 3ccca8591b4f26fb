#pragma once
// The one way text from outside reaches TinyXML's parser.
//
// TinyXML's UTF-8 reader steps over as many bytes as a lead byte announces (up to four) before
// it looks for the end of the text, so a lead byte at the very end of a buffer with a single
// zero behind it makes it read past the buffer. parseXmlText copies the text into a buffer with
// XML_TEXT_PADDING zero bytes behind it, which no step can cross. Every parse of file contents,
// decrypted data or any other outside text goes through here; never call TiXmlDocument::Parse
// on such text directly.
//
// The text ends at its first zero byte, as TinyXML reads it. The document's error state tells
// what went wrong; nothing is logged here.
//
// TinyXML parses, and later frees, one element by one recursive call, and its work grows with
// the square of the depth: a text nested deeper than its limits allow is refused before the
// parser sees it (a reply of nested tags froze the game for minutes, and deeper nesting
// overflows the stack). Our own data nests a dozen levels at most. The depth is found by
// walking the text with the parser's own readers (names, attributes, comments, declarations,
// unknown tags, text with its entities and multi-byte characters), so the walk ends every
// node where the parser ends it: a scan of its own once read "<?x>" to the next "?>" where the
// parser stops at the first '>', and let any depth through behind it.
//
// Depth is not the parser's only cost that grows faster than the text. Each attribute is
// compared with every earlier one of its element (one reply of 30,000 attributes, 289 KB, held
// the frames for minutes); each node looks up its document through all its ancestors (a wide
// list deep down costs nodes times depth); each node and attribute costs allocations worth
// dozens of bytes of text. The same walk counts all of these, and a text over any of its
// caller's XmlLimits is refused before parsing, so that what the parser is handed costs at
// most a bounded multiple of its length: XML_DATA_LIMITS for our own files, which may be large,
// XML_REPLY_LIMITS for network replies, which are parsed on the main thread between frames.
#include <cstddef>
#include <cstdint>
#include <tinyxml.h>

namespace Tesk {

constexpr size_t XML_TEXT_PADDING = 4;
constexpr size_t MAX_XML_DEPTH = 256;

// The work a text is charged: each byte up to its first zero counts one, each node (element,
// text, comment, declaration, CDATA section, unknown tag) XML_NODE_WORK plus its depth, each
// attribute XML_ATTRIBUTE_WORK plus the number of attributes before it in its element. One
// unit is about what TinyXML spends on a byte of plain text.
constexpr size_t XML_NODE_WORK = 48;
constexpr size_t XML_ATTRIBUTE_WORK = 32;

struct XmlLimits {
    size_t depth;                // element nesting
    size_t attributesPerElement; // the most attributes of one element
    size_t nodes;                // every node the parser makes (blank texts too, which it drops)
    size_t work;                 // in the units above
};

// Our own data files, which may be large: nesting and attributes bound the work per byte, their
// size bounds the rest. Ours carry a few dozen attributes in an element at most.
constexpr XmlLimits XML_DATA_LIMITS = {MAX_XML_DEPTH, 256, SIZE_MAX, SIZE_MAX};
// Replies of the statistics service, parsed on the main thread: any reply within these takes
// about two milliseconds at most to walk and parse (optimised build). A real one nests three
// deep and carries about a hundred records of nine attributes.
constexpr XmlLimits XML_REPLY_LIMITS = {16, 32, 1024, 128 * 1024};

// Which limit a text went over, if any.
enum class XmlRefusal { None, Depth, Attributes, Nodes, Work };

// What the walk found: each count as far as the walk went. The walk stops at the first limit
// the text goes over, and where the parser would stop at an error, except at a repeated
// attribute name, where it goes on (and can only count more).
struct XmlShape {
    size_t depth = 0;
    size_t attributesPerElement = 0;
    size_t nodes = 0;
    size_t work = 0;
    XmlRefusal refusal = XmlRefusal::None;
};

// The text (up to its first zero byte or `length`) walked along the parser's path with
// `encoding`, stopping at the first of `limits` it goes over. One pass, no recursion.
XmlShape measureXmlText(const char* text, size_t length, const XmlLimits& limits,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The deepest element nesting the parser reaches in the text, counting no further than
// `limit + 1` (no other limit applies).
size_t xmlNestingDepth(const char* text, size_t length, size_t limit = MAX_XML_DEPTH,
                       TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// For a log line: what a text over its limits has too much of ("" for XmlRefusal::None).
const char* xmlRefusalText(XmlRefusal refusal);

// For a log line about a document that failed: the limit its text went over when it was refused
// before parsing (the document's own error then says only "Error parsing Element."), else the
// parser's error text.
const char* xmlErrorText(const TiXmlDocument& document, XmlRefusal refusal);

// Parses `length` bytes of `text` (which need not be zero-terminated) into `document`; false
// when the document has an error. A text over `limits` is not parsed: the document gets an
// error and stays empty, and `refusal`, when given, tells which limit it went over (None
// whenever the text was parsed).
bool parseXmlText(TiXmlDocument& document, const char* text, size_t length,
                  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                  const XmlLimits& limits = XML_DATA_LIMITS, XmlRefusal* refusal = nullptr);

} // namespace Tesk
