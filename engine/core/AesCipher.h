#pragma once
// Rijndael block cipher (AES as in FIPS-197, plus Rijndael's 192- and 256-bit blocks) with
// electronic-code-book and CBC chaining (all-zero initialisation vector).
//
// Use one object per operation, on the stack: setParameters, then startEncryption or
// startDecryption with the key, then encrypt or decrypt whole blocks. The process-wide lookup
// tables are built once, thread-safely, by the first constructor; afterwards they are only read.
// The data files use a 192-bit key and 128-bit blocks in CBC mode (see Crypto.h).
#include <cstddef>
#include <cstdint>

namespace Tesk {

class AesCipher {
public:
    enum Mode { MODE_ECB = 0, MODE_CBC = 1 };

    AesCipher();

    // Key and block length in bits, each 128, 192 or 256. Any other value leaves the block
    // length, key length and rounds at 0 and returns false.
    bool setParameters(int keyBits, int blockBits);
    // The key has keyBits / 8 bytes. Asserts that the parameters were set.
    void startEncryption(const unsigned char* key);
    void startDecryption(const unsigned char* key);
    // `numBlocks` whole blocks from `in` to `out` (which may be the same buffer). Any mode
    // other than MODE_ECB and MODE_CBC does nothing.
    void encrypt(const unsigned char* in, unsigned char* out, size_t numBlocks, int mode);
    void decrypt(const unsigned char* in, unsigned char* out, size_t numBlocks, int mode);

    int getBlockBytes() const { return mBlockWords * 4; }
    int getRounds() const { return mRounds; }

private:
    typedef uint32_t RoundTable[4][256];

    void runRounds(const RoundTable& inner, const RoundTable& last, const int columns[4],
                   const unsigned char* in, unsigned char* out) const;
    void encryptBlock(const unsigned char* in, unsigned char* out) const;
    void decryptBlock(const unsigned char* in, unsigned char* out) const;
    void expandKey(const unsigned char* key);

    static constexpr int MAX_WORDS = 8;
    static constexpr int MAX_ROUNDS = 14;

    int mBlockWords = 0;
    int mKeyWords = 0;
    int mRounds = 0;
    uint32_t mRoundKeys[(MAX_ROUNDS + 1) * MAX_WORDS] = {};
};

} // namespace Tesk
