#pragma once
// XML documents named by a path, read through the environment's Storage.
//
// Debian's TinyXML has no file callbacks, so the hooks are realised as "read the whole file
// through Storage, then parse from memory": call `loadXmlDocument` wherever a document is loaded
// by path. Once `Environment::installXmlFileHooks` has run (the platform does it during init),
// every such document goes through `Environment::instance()->getStorage()`; before that, it is
// read with stdio. Either way the text reaches TinyXML through parseXmlText. Error states are
// TinyXML's: "Failed to open file" for a missing or unreadable file, "Error document empty." for an
// empty one, and "Error" for one larger than any data file (MAX_DATA_FILE_BYTES, Crypto.h), which
// is not read.
//
// The four operations use XML_NO_FILE as "no file": descriptor 0 is a valid handle when
// standard input is closed.
#include <cstdint>

class TiXmlDocument;

namespace Tesk {

enum class XmlRefusal;

constexpr int32_t XML_NO_FILE = -1;

// Opens for reading an existing file; the mode text is ignored. XML_NO_FILE on failure.
int32_t xmlFileOpen(const char* path, const char* mode);
// True when exactly `length` bytes were read.
bool xmlFileRead(int32_t file, void* buffer, int32_t length);
// The size of the open file, or -1.
int32_t xmlFileLength(int32_t file);
void xmlFileClose(int32_t file);

bool areXmlFileHooksInstalled();

// Loads and parses the document at `path` within XML_DATA_LIMITS (XmlText.h); false with the
// document's error set on failure. `refusal`, when given, tells which limit a text refused before
// parsing went over (None otherwise, also for a file that could not be read).
bool loadXmlDocument(TiXmlDocument& document, const char* path, XmlRefusal* refusal = nullptr);

} // namespace Tesk
