/*
 * Runs the Rijndael cipher on columns held as 32-bit words, row 0 in the top byte. The constructor
 * fills shared tables that fold substitution and column mixing into one look-up per byte.
 * setParameters fixes the lengths, a start method writes the round keys for one direction into
 * mRoundKeys, and encrypt or decrypt then sends each block through runRounds. Nothing records
 * which direction was prepared, so encrypt must follow startEncryption and decrypt must follow
 * startDecryption; a mismatch gives wrong bytes without an error.
 */
#include "engine/core/AesCipher.h"

#include "engine/lib/TeskAssert.h"

#include <cstring>
#include <mutex>

namespace Tesk {

namespace {

struct Tables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint8_t inverse[256]; // multiplicative inverse in GF(2^8), inverse[0] = 0
    // The highest index read is 28: a 4-word key with 8-word blocks needs 8 * 15 = 120 schedule
    // words, and 119 / 4 - 1 = 28.
    uint32_t roundConstants[60];
    uint32_t encrypt[4][256]; // column mix of the substituted byte, rotated per row
    uint32_t decrypt[4][256];
    uint32_t encryptLast[4][256]; // the substituted byte alone, in row position
    uint32_t decryptLast[4][256];
};

Tables gTables;
std::once_flag gTablesOnce;

// Doubles in GF(2^8). The cast drops the bit shifted out, and the XOR with 0x1b reduces the
// result: 0x80 becomes 0x1b, while 0x57 becomes just 0xae.
uint8_t times2(uint8_t a) {
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication: a doubles at each step and is added by XOR where b has a bit set.
// For b = 0x0e the result is 2a ^ 4a ^ 8a.
uint8_t multiply(uint8_t a, uint8_t b) {
    uint8_t result = 0;
    while (b != 0) {
        if (b & 1) {
            result ^= a;
        }
        a = times2(a);
        b >>= 1;
    }
    return result;
}

uint32_t rotateRight8(uint32_t w) {
    return (w >> 8) | (w << 24);
}

uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

void buildTables() {
    Tables& t = gTables;
    // Inverses through powers of the generator 3: inverse(3^k) = 3^(255-k).
    uint8_t power[255];
    uint8_t logarithm[256] = {};
    uint8_t x = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = x;
        logarithm[x] = static_cast<uint8_t>(k);
        x = static_cast<uint8_t>(x ^ times2(x)); // x * 3
    }
    t.inverse[0] = 0;
    for (int a = 1; a < 256; ++a) {
        // The modulus matters for a = 1 only: its logarithm is 0, and index 255 would lie past the
        // end of power. It wraps to power[0] = 1, as 1 is its own inverse.
        t.inverse[a] = power[(255 - logarithm[a]) % 255];
    }
    for (int a = 0; a < 256; ++a) {
        // The affine map: b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
        uint8_t b = t.inverse[a];
        uint8_t s = b;
        for (int i = 1; i <= 4; ++i) {
            // The two shifts together rotate the byte left by i, and the cast discards what moved
            // above bit 7. For a = 1, b is 1, the XORs give 0x1f, and 0x1f ^ 0x63 = 0x7c.
            s ^= static_cast<uint8_t>((b << i) | (b >> (8 - i)));
        }
        s ^= 0x63;
        t.sbox[a] = s;
        t.inverseSbox[s] = static_cast<uint8_t>(a);
    }
    uint8_t rc = 1;
    for (uint32_t& constant : t.roundConstants) {
        constant = uint32_t(rc) << 24;
        rc = times2(rc);
    }
    // This needs a loop of its own: inverseSbox is filled in the order of the substituted values,
    // so it is complete only after the previous loop has ended.
    for (int a = 0; a < 256; ++a) {
        const uint8_t s = t.sbox[a];
        const uint8_t i = t.inverseSbox[a];
        // The column (2s, s, s, 3s) is what a row 0 byte contributes. For a = 0, s is 0x63 and the
        // word is 0xc66363a5; each rotation below gives the same contribution for the next row.
        uint32_t e = word(times2(s), s, s, static_cast<uint8_t>(times2(s) ^ s));
        uint32_t d =
            word(multiply(i, 0x0e), multiply(i, 0x09), multiply(i, 0x0d), multiply(i, 0x0b));
        for (int r = 0; r < 4; ++r) {
            t.encrypt[r][a] = e;
            t.decrypt[r][a] = d;
            e = rotateRight8(e);
            d = rotateRight8(d);
            t.encryptLast[r][a] = uint32_t(s) << (24 - 8 * r);
            t.decryptLast[r][a] = uint32_t(i) << (24 - 8 * r);
        }
    }
}

// Row shift offsets per block length: rows 1, 2, 3 take their bytes from these columns ahead.
void shiftOffsets(int blockWords, int offsets[4]) {
    offsets[0] = 0;
    offsets[1] = 1;
    offsets[2] = blockWords == 8 ? 3 : 2;
    offsets[3] = blockWords == 8 ? 4 : 3;
}

uint32_t load(const unsigned char* p) {
    return word(p[0], p[1], p[2], p[3]);
}

void store(uint32_t w, unsigned char* p) {
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

uint32_t subWord(uint32_t w) {
    const uint8_t* s = gTables.sbox;
    return word(s[w >> 24], s[(w >> 16) & 0xff], s[(w >> 8) & 0xff], s[w & 0xff]);
}

// The tables expect a byte that still needs the inverse substitution, so each byte goes through
// sbox first and the two substitutions cancel, leaving the column mix alone.
uint32_t inverseMixColumn(uint32_t w) {
    // decrypt[] holds the inverse column mix of the inverse substitution; undo the latter.
    const Tables& t = gTables;
    return t.decrypt[0][t.sbox[w >> 24]] ^ t.decrypt[1][t.sbox[(w >> 16) & 0xff]] ^
           t.decrypt[2][t.sbox[(w >> 8) & 0xff]] ^ t.decrypt[3][t.sbox[w & 0xff]];
}

} // namespace

AesCipher::AesCipher() {
    // Constructors running at the same time wait here until the tables are complete, so later
    // reads need no lock.
    std::call_once(gTablesOnce, buildTables);
}

bool AesCipher::setParameters(int keyBits, int blockBits) {
    auto valid = [](int bits) { return bits == 128 || bits == 192 || bits == 256; };
    if (!valid(keyBits) || !valid(blockBits)) {
        // Clearing the lengths also drops earlier valid parameters, so the assertions on mRounds
        // catch use after a failed call.
        mBlockWords = mKeyWords = mRounds = 0;
        return false;
    }
    mKeyWords = keyBits / 32;
    mBlockWords = blockBits / 32;
    const int larger = mKeyWords > mBlockWords ? mKeyWords : mBlockWords;
    // A 6-word key with 4-word blocks gives 12 rounds; a length of 8 words on either side gives
    // 14, which is MAX_ROUNDS.
    mRounds = larger + 6;
    return true;
}

void AesCipher::expandKey(const unsigned char* key) {
    TESK_ASSERT(mRounds > 0);
    // One block of key words for the start and one per round: 4 * 13 = 52 for a 192-bit key and
    // 128-bit blocks. The largest case, 8 * 15 = 120, fills mRoundKeys exactly.
    const int total = mBlockWords * (mRounds + 1);
    for (int i = 0; i < mKeyWords; ++i) {
        mRoundKeys[i] = load(key + 4 * i);
    }
    for (int i = mKeyWords; i < total; ++i) {
        uint32_t temp = mRoundKeys[i - 1];
        if (i % mKeyWords == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ gTables.roundConstants[i / mKeyWords - 1];
        } else if (mKeyWords > 6 && i % mKeyWords == 4) {
            temp = subWord(temp);
        }
        mRoundKeys[i] = mRoundKeys[i - mKeyWords] ^ temp;
    }
}

void AesCipher::startEncryption(const unsigned char* key) {
    expandKey(key);
}

void AesCipher::startDecryption(const unsigned char* key) {
    expandKey(key);
    // The equivalent inverse cipher: round keys in reverse round order, the inner ones passed
    // through the inverse column mix.
    const int nb = mBlockWords;
    // A separate array is needed because round r takes the keys of round mRounds - r; reversing in
    // place would overwrite keys still to be read.
    uint32_t reversed[(MAX_ROUNDS + 1) * MAX_WORDS];
    for (int round = 0; round <= mRounds; ++round) {
        for (int c = 0; c < nb; ++c) {
            uint32_t w = mRoundKeys[(mRounds - round) * nb + c];
            reversed[round * nb + c] = (round == 0 || round == mRounds) ? w : inverseMixColumn(w);
        }
    }
    std::memcpy(mRoundKeys, reversed, sizeof(uint32_t) * size_t(nb) * size_t(mRounds + 1));
}

// The table-driven rounds shared by both directions: the first round key, then per round one
// table look-up per row, row r taking its byte from `columns[r]` columns ahead, and the next
// round key. The last round uses the tables without the column mix.
void AesCipher::runRounds(const RoundTable& inner, const RoundTable& last, const int columns[4],
                          const unsigned char* in, unsigned char* out) const {
    const int nb = mBlockWords;
    uint32_t state[MAX_WORDS], next[MAX_WORDS];
    const uint32_t* rk = mRoundKeys;
    for (int c = 0; c < nb; ++c) {
        state[c] = load(in + 4 * c) ^ rk[c];
    }
    for (int round = 1; round <= mRounds; ++round) {
        rk += nb;
        const RoundTable& table = round == mRounds ? last : inner;
        for (int c = 0; c < nb; ++c) {
            // Each new column mixes bytes from up to four old ones, so results go to next and
            // state stays intact until the round ends. The index wraps: with nb = 4, column 3
            // takes its row 1 byte from column 0.
            next[c] = table[0][state[c] >> 24] ^
                      table[1][(state[(c + columns[1]) % nb] >> 16) & 0xff] ^
                      table[2][(state[(c + columns[2]) % nb] >> 8) & 0xff] ^
                      table[3][state[(c + columns[3]) % nb] & 0xff] ^ rk[c];
        }
        std::memcpy(state, next, sizeof(uint32_t) * size_t(nb));
    }
    // Output is written only after the whole input block has been loaded, so in and out may be the
    // same block.
    for (int c = 0; c < nb; ++c) {
        store(state[c], out + 4 * c);
    }
}

void AesCipher::encryptBlock(const unsigned char* in, unsigned char* out) const {
    int columns[4];
    shiftOffsets(mBlockWords, columns);
    runRounds(gTables.encrypt, gTables.encryptLast, columns, in, out);
}

void AesCipher::decryptBlock(const unsigned char* in, unsigned char* out) const {
    // The inverse row shift takes its bytes from as many columns behind.
    int columns[4];
    shiftOffsets(mBlockWords, columns);
    for (int& column : columns) {
        // Turns a step back into a step ahead, keeping the index non-negative: with 4 columns,
        // offsets 0, 1, 2, 3 become 0, 3, 2, 1.
        column = (mBlockWords - column) % mBlockWords;
    }
    runRounds(gTables.decrypt, gTables.decryptLast, columns, in, out);
}

void AesCipher::encrypt(const unsigned char* in, unsigned char* out, size_t numBlocks, int mode) {
    TESK_ASSERT(mRounds > 0);
    if (mode != MODE_ECB && mode != MODE_CBC) {
        return;
    }
    const size_t bytes = size_t(getBlockBytes());
    // The chain restarts at zero in every call, so a CBC message must be passed whole; splitting
    // it over two calls changes the result.
    unsigned char chain[MAX_WORDS * 4] = {};
    unsigned char block[MAX_WORDS * 4];
    for (size_t b = 0; b < numBlocks; ++b) {
        const unsigned char* src = in + b * bytes;
        unsigned char* dst = out + b * bytes;
        if (mode == MODE_CBC) {
            for (size_t i = 0; i < bytes; ++i) {
                // The XOR goes into a local block so that the caller's input stays unchanged when
                // the buffers differ.
                block[i] = src[i] ^ chain[i];
            }
            encryptBlock(block, dst);
            std::memcpy(chain, dst, bytes);
        } else {
            encryptBlock(src, dst);
        }
    }
}

void AesCipher::decrypt(const unsigned char* in, unsigned char* out, size_t numBlocks, int mode) {
    TESK_ASSERT(mRounds > 0);
    if (mode != MODE_ECB && mode != MODE_CBC) {
        return;
    }
    const size_t bytes = size_t(getBlockBytes());
    unsigned char chain[MAX_WORDS * 4] = {};
    unsigned char cipherText[MAX_WORDS * 4];
    for (size_t b = 0; b < numBlocks; ++b) {
        const unsigned char* src = in + b * bytes;
        unsigned char* dst = out + b * bytes;
        // Keep the ciphertext: decrypting in place overwrites it, and the next block needs it.
        std::memcpy(cipherText, src, bytes);
        decryptBlock(cipherText, dst);
        if (mode == MODE_CBC) {
            for (size_t i = 0; i < bytes; ++i) {
                dst[i] ^= chain[i];
            }
            std::memcpy(chain, cipherText, bytes);
        }
    }
}

} // namespace Tesk
