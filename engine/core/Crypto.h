#pragma once
// Encrypted data files: whole-buffer AES-192 in CBC mode with an all-zero initialisation vector
// under the 24-byte data key, no padding scheme (the plaintext is zero-filled to whole 16-byte
// blocks, and decryption hands every byte back, fill included).
//
// Rules of use:
// - Loaders of encrypted data files pass the file name with ".bin" appended and the key from
//   Environment::getEncryptionKey, parse the text (XML only through parseXmlText, XmlText.h:
//   the one zero byte behind it is not enough for TinyXML), then `delete[]` the buffer.
// - Every buffer handed out is allocated here with new[] and owned by the caller. Each one has
//   one zero byte behind the data that the size does not count, so it can be parsed as text.
// - Data files are outside input: a damaged one is a logged failure, never an assertion.
#include <cstddef>

namespace Tesk {

constexpr size_t AES_BLOCK_BYTES = 16;
// Far above any data file of the game, and small enough that the file and its plaintext fit
// the 32-bit build's address space side by side; readFile refuses larger files unread.
constexpr size_t MAX_DATA_FILE_BYTES = size_t(1) << 28;

// Reads the whole file at `path` (used unchanged) and, when `key` is given, decrypts it.
// False when the file cannot be opened (no log line: the caller reports it in its own words),
// and also, with an "ERROR: " line, when it is larger than MAX_DATA_FILE_BYTES, cannot be read
// whole or, with a key, its size is not a whole number of blocks. On false the outputs are
// untouched. A 0-byte file gives true, size 0 and a buffer holding just the zero byte.
bool readFile(const unsigned char* key, const char* path, char** data, size_t* size);

// Decrypts `size` bytes; false (outputs untouched) when size is not a multiple of 16.
// The output has the same size.
bool aesDecrypt(const unsigned char* key, const unsigned char* in, size_t size, unsigned char** out,
                size_t* outSize);

// Encrypts `size` bytes followed by zero bytes up to the next multiple of 16; the output has
// that rounded size (an empty input gives an empty output).
void aesEncrypt(const unsigned char* key, const unsigned char* in, size_t size, unsigned char** out,
                size_t* outSize);

} // namespace Tesk
