#pragma once
// MD5 message digest (RFC 1321) over a caller-owned state:
//   Md5State state; md5Init(&state); md5Append(&state, bytes, n) ...; md5Finish(&state, digest);
// The state is spent after md5Finish; start again with md5Init. Not for security: it names
// things (the hardware id), it does not protect them.

#include <cstdint>

namespace Tesk {

struct Md5State {
    uint32_t mBitCount[2]; // number of bits appended, modulo 2^64, low word first
    uint32_t mChain[4];    // the RFC's registers A, B, C, D
    uint8_t mBuffer[64];   // bytes of the block not yet compressed
};

const int kMd5DigestSize = 16;

void md5Init(Md5State* state);
// A count below 1 does nothing.
void md5Append(Md5State* state, const uint8_t* bytes, int count);
// Writes the 16-byte digest: the four registers in order, least significant byte first.
void md5Finish(Md5State* state, uint8_t digest[kMd5DigestSize]);

} // namespace Tesk
