/*
 * Computes an MD5 digest piece by piece over a state the caller holds. md5Append counts the bits,
 * gathers bytes in mBuffer until a 64-byte block is complete and has compress fold each block into
 * mChain. md5Finish sends the padding and the saved message length through the same md5Append,
 * then reads the digest out of mChain. The state must pass through md5Init first, because the bit
 * count also tells where the next byte goes in mBuffer.
 */
#include "engine/core/Md5.h"

#include "engine/lib/TeskAssert.h"

#include <cstring>

namespace Tesk {

namespace {

// The sine-derived constants of RFC 1321, step by step.
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts per round, four per round repeated.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

void compress(uint32_t chain[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Building each word from single bytes gives the same little-endian value on any host and
        // needs no alignment of the block.
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f;
        int word;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round reads all sixteen words in its own order: here steps 16, 17 and 18 take
            // words 1, 6 and 11.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t rotated =
            b + rotateLeft(a + f + x[word] + kSine[step], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

} // namespace

void md5Init(Md5State* state) {
    TESK_ASSERT(state != nullptr);
    state->mBitCount[0] = 0;
    state->mBitCount[1] = 0;
    state->mChain[0] = 0x67452301;
    state->mChain[1] = 0xefcdab89;
    state->mChain[2] = 0x98badcfe;
    state->mChain[3] = 0x10325476;
    std::memset(state->mBuffer, 0, sizeof(state->mBuffer));
}

void md5Append(Md5State* state, const uint8_t* bytes, int count) {
    TESK_ASSERT(state != nullptr);
    if (count < 1 || bytes == nullptr)
        return;
    const uint32_t n = static_cast<uint32_t>(count);
    uint32_t offset = (state->mBitCount[0] >> 3) & 63;
    const uint32_t addedBits = n << 3;
    // The shift by 3 above drops the top three bits of n; they belong in the high word.
    state->mBitCount[1] += n >> 29;
    state->mBitCount[0] += addedBits;
    // An unsigned sum smaller than its addend has wrapped, so one is carried.
    if (state->mBitCount[0] < addedBits)
        ++state->mBitCount[1];

    uint32_t used = 0;
    if (offset > 0) {
        const uint32_t room = 64 - offset;
        const uint32_t take = n < room ? n : room;
        std::memcpy(state->mBuffer + offset, bytes, take);
        used = take;
        offset += take;
        if (offset < 64)
            return;
        compress(state->mChain, state->mBuffer);
    }
    for (; n - used >= 64; used += 64)
        compress(state->mChain, bytes + used);
    // mBuffer holds nothing pending here, either from the start or because its block was just
    // compressed, so the tail goes to its front.
    if (used < n)
        std::memcpy(state->mBuffer, bytes + used, n - used);
}

void md5Finish(Md5State* state, uint8_t digest[kMd5DigestSize]) {
    TESK_ASSERT(state != nullptr && digest != nullptr);
    uint8_t length[8];
    // The length is saved before the padding, because md5Append counts the padding bits too.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(state->mBitCount[i >> 2] >> ((i & 3) << 3));
    // Pad to 56 bytes modulo 64: between 1 and 64 bytes, 0x80 first. Unsigned on purpose:
    // (55 - byteCount) wraps modulo 2^32, which is a multiple of 64.
    static const uint8_t kPad[64] = {0x80};
    const uint32_t byteCount = state->mBitCount[0] >> 3;
    // With 60 bytes, 55 - 60 becomes 59 modulo 64, so 60 bytes of padding bring the total to 120,
    // which is 64 + 56.
    const uint32_t padCount = ((55u - byteCount) & 63u) + 1u;
    md5Append(state, kPad, static_cast<int>(padCount));
    // These 8 bytes complete the last block, so md5Append compresses it and mChain is final.
    md5Append(state, length, 8);
    for (int i = 0; i < kMd5DigestSize; ++i)
        digest[i] = static_cast<uint8_t>(state->mChain[i >> 2] >> ((i & 3) << 3));
}

} // namespace Tesk
