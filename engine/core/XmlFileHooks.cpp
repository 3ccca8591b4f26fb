/*
 * Turns a path into a parsed TinyXML document by one of two routes that end in the same
 * parseXmlText call. An atomic flag, set by installXmlFileHooks and not reset here, picks the
 * route: the environment's Storage once it is set, readFile before. Both routes hold the whole
 * file in a vector, fold its line ends and parse from memory. Failure on either is false with an
 * error set on the document.
 */
#include "engine/core/XmlFileHooks.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/core/Storage.h"
#include "engine/core/XmlText.h"

#include <atomic>
#include <tinyxml.h>
#include <vector>

namespace Tesk {

namespace {
std::atomic<bool> gHooksInstalled{false};

Storage* storage() {
    return Environment::instance()->getStorage();
}

// CR LF and a lone CR become LF, as TinyXML's own file loading does; answers the new length.
size_t normaliseLineEnds(std::vector<char>& text, size_t length) {
    // The write index never passes the read index, so the text is rewritten in place. "a\r\nb" of
    // length 4 becomes "a\nb" and 3 is returned; bytes past that are leftovers.
    size_t out = 0;
    for (size_t in = 0; in < length; ++in) {
        if (text[in] == '\r') {
            text[out++] = '\n';
            if (in + 1 < length && text[in + 1] == '\n') {
                ++in;
            }
        } else {
            text[out++] = text[in];
        }
    }
    return out;
}

// Before the hooks are installed (tools, early start-up) the file is read with stdio, still
// into our own buffer: TinyXML's LoadFile would parse it with a single zero behind.
bool loadWithoutHooks(TiXmlDocument& document, const char* path, XmlRefusal* refusal) {
    char* data = nullptr;
    size_t size = 0;
    if (!readFile(nullptr, path, &data, &size)) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::vector<char> text(data, data + size);
    delete[] data;
    if (size == 0) {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // The arguments may be evaluated in either order: the fold does not resize the vector, so the
    // pointer stays valid.
    return parseXmlText(document, text.data(), normaliseLineEnds(text, size),
                        TIXML_DEFAULT_ENCODING, XML_DATA_LIMITS, refusal);
}
} // namespace

void Environment::installXmlFileHooks() {
    gHooksInstalled.store(true);
}

bool areXmlFileHooksInstalled() {
    return gHooksInstalled.load();
}

int32_t xmlFileOpen(const char* path, const char* /*mode*/) {
    Storage* files = storage();
    int32_t handle = XML_NO_FILE;
    if (files == nullptr || files->FileOpen(path, Storage::STORAGE_READ | Storage::STORAGE_EXISTING,
                                            &handle) != Storage::STORAGE_OK) {
        return XML_NO_FILE;
    }
    return handle;
}

bool xmlFileRead(int32_t file, void* buffer, int32_t length) {
    Storage* files = storage();
    return files != nullptr && files->FileRead(file, buffer, length) == Storage::STORAGE_OK;
}

int32_t xmlFileLength(int32_t file) {
    Storage* files = storage();
    return files != nullptr ? files->FileGetSize(file) : -1;
}

void xmlFileClose(int32_t file) {
    Storage* files = storage();
    if (files != nullptr) {
        files->FileClose(file);
    }
}

bool loadXmlDocument(TiXmlDocument& document, const char* path, XmlRefusal* refusal) {
    // Reset first, so that the early returns below report None.
    if (refusal != nullptr) {
        *refusal = XmlRefusal::None;
    }
    // Parsing adds to the nodes a document already has, so those of an earlier load must go.
    document.Clear();
    document.SetValue(path != nullptr ? path : "");
    if (!areXmlFileHooksInstalled()) {
        return loadWithoutHooks(document, path, refusal);
    }
    int32_t file = path != nullptr ? xmlFileOpen(path, "rb") : XML_NO_FILE;
    if (file == XML_NO_FILE) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const int32_t length = xmlFileLength(file);
    // Catches an empty file and the -1 of xmlFileLength alike, so the casts below never see a
    // negative length.
    if (length < 1) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<size_t>(length) > MAX_DATA_FILE_BYTES) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::vector<char> text(static_cast<size_t>(length));
    if (!xmlFileRead(file, text.data(), length)) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // The text is all in memory by now, so the handle is not held during the parse.
    xmlFileClose(file);
    return parseXmlText(document, text.data(), normaliseLineEnds(text, static_cast<size_t>(length)),
                        TIXML_DEFAULT_ENCODING, XML_DATA_LIMITS, refusal);
}

} // namespace Tesk
