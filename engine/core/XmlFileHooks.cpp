#include "engine/core/XmlFileHooks.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/core/Storage.h"

#include <atomic>
#include <tinyxml.h>
#include <vector>

namespace Tesk {

namespace {
std::atomic<bool> gHooksInstalled{false};

Storage* storage() {
    return Environment::instance()->getStorage();
}

// CR LF and a lone CR become LF, as TinyXML's own file loading does.
void normaliseLineEnds(std::vector<char>& text, size_t length) {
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
    text[out] = '\0';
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

bool loadXmlDocument(TiXmlDocument& document, const char* path) {
    if (!areXmlFileHooksInstalled()) {
        return document.LoadFile(path);
    }
    document.Clear();
    document.SetValue(path != nullptr ? path : "");
    int32_t file = path != nullptr ? xmlFileOpen(path, "rb") : XML_NO_FILE;
    if (file == XML_NO_FILE) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const int32_t length = xmlFileLength(file);
    if (length < 1) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (static_cast<size_t>(length) > MAX_DATA_FILE_BYTES) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    if (!xmlFileRead(file, text.data(), length)) {
        xmlFileClose(file);
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
        return false;
    }
    xmlFileClose(file);
    normaliseLineEnds(text, static_cast<size_t>(length));
    document.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

} // namespace Tesk
