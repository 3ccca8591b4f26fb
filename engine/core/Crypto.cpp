/*
 * Loads whole files and runs whole buffers through AesCipher with a 192-bit key and 128-bit
 * blocks. readFile returns the raw bytes when no key is given and otherwise passes them to
 * aesDecrypt. Buffers stay in a unique_ptr until success, so an early return frees them and leaves
 * the outputs untouched.
 */
#include "engine/core/Crypto.h"

#include "engine/core/AesCipher.h"
#include "engine/lib/LogLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace Tesk {

bool aesDecrypt(const unsigned char* key, const unsigned char* in, size_t size, unsigned char** out,
                size_t* outSize) {
    if (size % AES_BLOCK_BYTES != 0) {
        return false;
    }
    // The extra byte holds the terminating zero and keeps the buffer valid for size 0.
    std::unique_ptr<unsigned char[]> plain(new unsigned char[size + 1]);
    AesCipher cipher;
    cipher.setParameters(192, 128);
    cipher.startDecryption(key);
    cipher.decrypt(in, plain.get(), size / AES_BLOCK_BYTES, AesCipher::MODE_CBC);
    plain[size] = 0;
    *out = plain.release();
    *outSize = size;
    return true;
}

void aesEncrypt(const unsigned char* key, const unsigned char* in, size_t size, unsigned char** out,
                size_t* outSize) {
    // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16 and 0 stays 0.
    const size_t rounded = (size + AES_BLOCK_BYTES - 1) / AES_BLOCK_BYTES * AES_BLOCK_BYTES;
    // The trailing parentheses zero the array, which supplies the fill behind the copied input.
    std::unique_ptr<unsigned char[]> work(new unsigned char[rounded + 1]());
    if (size > 0) {
        std::memcpy(work.get(), in, size);
    }
    AesCipher cipher;
    cipher.setParameters(192, 128);
    cipher.startEncryption(key);
    cipher.encrypt(work.get(), work.get(), rounded / AES_BLOCK_BYTES, AesCipher::MODE_CBC);
    work[rounded] = 0;
    *out = work.release();
    *outSize = rounded;
}

bool readFile(const unsigned char* key, const char* path, char** data, size_t* size) {
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr) {
        return false;
    }
    struct stat info;
    // The size is checked before allocating, so an oversized file costs no memory.
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > MAX_DATA_FILE_BYTES) {
        std::fclose(file);
        TeskLib::logLine("ERROR: readFile(\"%s\"): cannot take its size\n", path);
        return false;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    std::unique_ptr<unsigned char[]> raw(new unsigned char[length + 1]);
    const size_t got = length > 0 ? std::fread(raw.get(), 1, length, file) : 0;
    std::fclose(file);
    // A short read, for example when the file shrank after fstat, fails instead of handing out
    // uninitialised bytes.
    if (got != length) {
        TeskLib::logLine("ERROR: readFile(\"%s\"): read %zu of %zu bytes\n", path, got, length);
        return false;
    }
    raw[length] = 0;
    if (key == nullptr) {
        *data = reinterpret_cast<char*>(raw.release());
        *size = length;
        return true;
    }
    unsigned char* plain = nullptr;
    size_t plainSize = 0;
    if (!aesDecrypt(key, raw.get(), length, &plain, &plainSize)) {
        TeskLib::logLine("ERROR: readFile(\"%s\"): %zu bytes is not a whole number of %zu-byte "
                         "blocks\n",
                         path, length, AES_BLOCK_BYTES);
        return false;
    }
    *data = reinterpret_cast<char*>(plain);
    *size = plainSize;
    return true;
}

} // namespace Tesk
