/*
 * Checks the incremental MD5 functions against known digests and against themselves. The call
 * order is init, any number of appends, then finish, with the running state held in a caller-owned
 * struct. A helper does this with a single append, and the chunked tests feed the same bytes in
 * pieces and expect the same digest. Digests are compared as lowercase hex, so that failures are
 * readable.
 */
#include "engine/core/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

using namespace Tesk;

namespace {

// The array parameter is really a pointer, so the caller must supply kMd5DigestSize readable
// bytes. The buffer of three holds two digits and the terminator.
std::string hex(const uint8_t digest[kMd5DigestSize]) {
    std::string out;
    char two[3];
    for (int i = 0; i < kMd5DigestSize; ++i) {
        std::snprintf(two, sizeof(two), "%02x", digest[i]);
        out += two;
    }
    return out;
}

// Serves as the one-call reference for the chunked tests. The length is cast to int, so the text
// must fit that range.
std::string md5Hex(const std::string& text) {
    Md5State state;
    md5Init(&state);
    md5Append(&state, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    uint8_t digest[kMd5DigestSize];
    md5Finish(&state, digest);
    return hex(digest);
}

struct Md5Case {
    const char* input;
    const char* digest;
};

// Test names show the case, not its bytes.
void PrintTo(const Md5Case& c, std::ostream* os) {
    *os << c.input;
}

class Md5Rfc1321Suite : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Rfc1321Suite, DigestMatchesTheRfc) {
    EXPECT_EQ(md5Hex(GetParam().input), GetParam().digest) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Rfc1321Suite,
    ::testing::Values(
        Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
        Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                "0",
                "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(Md5, ByteByByteEqualsOneCall) {
    // 64 bytes fill exactly one MD5 block, so the block is completed by the last single-byte
    // append.
    std::string text;
    for (int i = 0; i < 64; ++i)
        text.push_back(static_cast<char>('A' + i % 26));
    Md5State state;
    md5Init(&state);
    for (char c : text) {
        const uint8_t byte = static_cast<uint8_t>(c);
        md5Append(&state, &byte, 1);
    }
    uint8_t digest[kMd5DigestSize];
    md5Finish(&state, digest);
    EXPECT_EQ(hex(digest), md5Hex(text));
}

TEST(Md5, UnevenChunksAcrossBlocksEqualOneCall) {
    std::string text;
    // As 7 is odd, the low byte runs through all 256 values before repeating, so high and zero
    // bytes are covered too.
    for (int i = 0; i < 1000; ++i)
        text.push_back(static_cast<char>(i * 7 + 3));
    Md5State state;
    md5Init(&state);
    // The running totals are 1, 64, 128, 193, 193, 320, 520 and 1000. So the chunks complete a
    // partial block, start on a boundary, spill one byte over, add nothing, and span several
    // blocks.
    const int chunks[] = {1, 63, 64, 65, 0, 127, 200, 480};
    size_t at = 0;
    for (int n : chunks) {
        md5Append(&state, reinterpret_cast<const uint8_t*>(text.data()) + at, n);
        at += static_cast<size_t>(n);
    }
    // Guards the table itself: if the chunks no longer add up to the text, the test stops before
    // comparing digests.
    ASSERT_EQ(at, text.size());
    uint8_t digest[kMd5DigestSize];
    md5Finish(&state, digest);
    EXPECT_EQ(hex(digest), md5Hex(text));
}

TEST(Md5, LengthsAroundThePaddingBoundary) {
    // 55 bytes fit the length into one block; 56 need a second block (64 pad bytes); 64 a
    // whole padding block. Known digests of that many letters "a".
    EXPECT_EQ(md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // 56 data bytes, one marker byte and eight length bytes make 65, one more than a block holds.
    EXPECT_EQ(md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, NonPositiveCountAppendsNothing) {
    Md5State state;
    md5Init(&state);
    const uint8_t bytes[3] = {'a', 'b', 'c'};
    md5Append(&state, bytes, 0);
    // A negative count must change neither the buffered bytes nor the total length, since both go
    // into the digest. The result must equal the plain digest of "abc".
    md5Append(&state, bytes, -5);
    md5Append(&state, bytes, 3);
    uint8_t digest[kMd5DigestSize];
    md5Finish(&state, digest);
    EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
