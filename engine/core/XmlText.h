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
// the square of the depth: a text nested deeper than MAX_XML_DEPTH elements is refused before
// the parser sees it (a reply of nested tags froze the game for minutes, and deeper nesting
// overflows the stack). Our own data nests a dozen levels at most. The depth is found by
// walking the text with the parser's own readers (names, attributes, comments, declarations,
// unknown tags, text with its entities and multi-byte characters), so the walk ends every
// node where the parser ends it: a scan of its own once read "<?x>" to the next "?>" where the
// parser stops at the first '>', and let any depth through behind it.
#include <cstddef>
#include <tinyxml.h>

namespace Tesk {

constexpr size_t XML_TEXT_PADDING = 4;
constexpr size_t MAX_XML_DEPTH = 256;

// The deepest element nesting the parser reaches in the text (up to its first zero byte or
// `length`) with `encoding`, counting no further than `limit + 1`. Where the parser stops at an
// error the walk stops too, except at a repeated attribute name, where it goes on (and can only
// count deeper). One pass, no recursion.
size_t xmlNestingDepth(const char* text, size_t length, size_t limit = MAX_XML_DEPTH,
                       TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Parses `length` bytes of `text` (which need not be zero-terminated) into `document`; false
// when the document has an error.
bool parseXmlText(TiXmlDocument& document, const char* text, size_t length,
                  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

} // namespace Tesk
