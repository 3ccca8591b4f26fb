// Encrypted data files: read whole and decrypted with the data key, then parsed as XML, as
// every loader of a ".bin" file does. An input starting with 'R' is the file's raw bytes (sizes
// that are not whole blocks, damage); any other input is the plaintext, encrypted here so that
// the parser sees the fuzzer's text.
#include "FuzzSupport.h"

#include "engine/core/Crypto.h"
#include "engine/core/XmlText.h"
#include "support/FakeEnvironment.h"

#include <tinyxml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    clearScratch();
    const std::string bytes = encryptedFileFromInput(data, size);
    const std::string path = writeScratchFile("table.xml.bin", bytes.data(), bytes.size());
    char* text = nullptr;
    size_t length = 0;
    if (!Tesk::readFile(buildKey(), path.c_str(), &text, &length)) {
        FUZZ_CHECK(bytes.size() % Tesk::AES_BLOCK_BYTES != 0);
        return 0;
    }
    FUZZ_CHECK(length == bytes.size());
    FUZZ_CHECK(text[length] == '\0');
    TiXmlDocument document;
    Tesk::parseXmlText(document, text, length, TIXML_ENCODING_UTF8);
    delete[] text;
    return 0;
}
