/*
 * Checks AES-192 in CBC mode with a zero start vector, and the file reader built on it. Encryption
 * fills the last block with zeros and decryption returns whole blocks, so the original length is
 * not kept: 20 bytes come back as 32. The functions hand out arrays that the caller frees with
 * delete[], and decrypted or file data has one more zero byte behind the reported size. The
 * openssl command serves as an independent reference, so the tests do not merely compare the code
 * with itself.
 */
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the allocated result into a vector and frees it at once, so that the tests can compare
// values without tracking ownership.
Bytes encrypt(const Bytes& plain, const unsigned char* key) {
    unsigned char* out = nullptr;
    size_t size = 0;
    Tesk::aesEncrypt(key, plain.data(), plain.size(), &out, &size);
    Bytes result(out, out + size);
    delete[] out;
    return result;
}

Bytes decrypt(const Bytes& cipher, const unsigned char* key) {
    unsigned char* out = nullptr;
    size_t size = 0;
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and do
    // not compile in a function that returns one.
    EXPECT_TRUE(Tesk::aesDecrypt(key, cipher.data(), cipher.size(), &out, &size));
    Bytes result(out, out + size);
    // Reads one byte past the reported size on purpose: the array is one byte longer than the
    // data, and text parsers depend on that zero.
    EXPECT_EQ(out[size], 0) << "hidden zero behind the data";
    delete[] out;
    return result;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
Bytes randomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    std::string text;
    // Two digits and the zero that snprintf adds.
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

const unsigned char* key() {
    return Tesk::getBuildDataKey();
}

} // namespace

TEST(Crypto, RoundTripKeepsWholeBlocksAndZeroFillsTheRest) {
    const Bytes whole = randomBytes(32, 1);
    EXPECT_EQ(decrypt(encrypt(whole, key()), key()), whole);

    const Bytes partial = randomBytes(20, 2);
    Bytes expected = partial;
    // 20 bytes need two blocks, so 12 zeros follow the data after the round trip.
    expected.resize(32, 0);
    const Bytes cipher = encrypt(partial, key());
    EXPECT_EQ(cipher.size(), 32u);
    EXPECT_EQ(decrypt(cipher, key()), expected);
}

TEST(Crypto, CbcChainsFromAZeroVector) {
    const Bytes plain(32, 0x41); // two equal blocks
    const Bytes cipher = encrypt(plain, key());
    // Without chaining, equal plain blocks would give equal cipher blocks. The difference shows
    // that the first cipher block goes into the second.
    EXPECT_NE(Bytes(cipher.begin(), cipher.begin() + 16), Bytes(cipher.begin() + 16, cipher.end()));
    // The first block is the plain block cipher of the first block (zero vector).
    const Bytes first = encrypt(Bytes(plain.begin(), plain.begin() + 16), key());
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), first);
}

TEST(Crypto, DecryptRefusesPartialBlocks) {
    // Recognisable start values; the pointer is not dereferenced. 17 bytes are one block and one
    // byte, and the refusal must leave the size at 99.
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    size_t size = 99;
    const Bytes cipher(17, 0);
    EXPECT_FALSE(Tesk::aesDecrypt(key(), cipher.data(), cipher.size(), &out, &size));
    EXPECT_EQ(size, 99u);
}

TEST(Crypto, EqualsOpenSslAes192Cbc) {
    ASSERT_EQ(std::system("openssl version >/dev/null 2>&1"), 0) << "no openssl command";
    TempDir dir("crypto");
    const Bytes dataKey = randomBytes(24, 3);
    // Seven whole blocks, because openssl with -nopad refuses a partial one, and its usual padding
    // would differ from the zero fill.
    const Bytes plain = randomBytes(16 * 7, 4);
    writeFile(dir.file("plain"), std::string(plain.begin(), plain.end()));
    // The zero -iv matches the start vector of aesEncrypt, and the 24 key bytes become the 48 hex
    // digits that -K needs.
    const std::string command = "openssl enc -aes-192-cbc -nopad -K " + toHex(dataKey) +
                                " -iv 00000000000000000000000000000000 -in " + dir.file("plain") +
                                " -out " + dir.file("cipher");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string reference = readBytes(dir.file("cipher"));
    const Bytes ours = encrypt(plain, dataKey.data());
    EXPECT_EQ(std::string(ours.begin(), ours.end()), reference);
}

TEST(Crypto, ReadFileDecryptsAndTerminates) {
    FakeEnvironment env;
    TempDir dir("crypto");
    const std::string text = "<data value=\"1\"/>";
    const Bytes cipher = encrypt(Bytes(text.begin(), text.end()), key());
    writeFile(dir.file("a.xml.bin"), std::string(cipher.begin(), cipher.end()));
    char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(Tesk::readFile(key(), dir.file("a.xml.bin").c_str(), &data, &size));
    std::unique_ptr<char[]> owner(data);
    // The size includes the fill: 17 characters become two blocks, 32 bytes. The text still
    // compares equal because the first fill byte ends the C string.
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(std::string(data), text);
    EXPECT_EQ(data[size], '\0');
}

TEST(Crypto, ReadFileWithoutKeyGivesTheRawBytes) {
    FakeEnvironment env;
    TempDir dir("crypto");
    // Four bytes are no whole block, which is fine without a key. The zero in the middle must
    // survive, so the check below builds its string from the size.
    writeFile(dir.file("plain.txt"), std::string("ab\0c", 4));
    char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(Tesk::readFile(nullptr, dir.file("plain.txt").c_str(), &data, &size));
    std::unique_ptr<char[]> owner(data);
    EXPECT_EQ(std::string(data, size), std::string("ab\0c", 4));
    EXPECT_EQ(data[4], '\0');
}

TEST(Crypto, ReadFileOfAnEmptyFileGivesJustTheZeroByte) {
    FakeEnvironment env;
    TempDir dir("crypto");
    writeFile(dir.file("empty.bin"), "");
    char* data = nullptr;
    // Starts at 7 so that the test can tell a written 0 from an untouched variable.
    size_t size = 7;
    // An empty file counts as zero whole blocks, so the read succeeds and still allocates the
    // closing zero.
    ASSERT_TRUE(Tesk::readFile(key(), dir.file("empty.bin").c_str(), &data, &size));
    std::unique_ptr<char[]> owner(data);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], '\0');
}

TEST(Crypto, ReadFileFailuresLeaveTheOutputsAlone) {
    FakeEnvironment env;
    TempDir dir("crypto");
    writeFile(dir.file("cut.bin"), std::string(33, 'x'));
    // A missing file fails quietly, since callers may probe for files. A file of 33 bytes, two
    // blocks and one byte, and a folder in place of a file are logged as errors.
    struct Case {
        std::string path;
        bool logged;
    } cases[] = {{dir.file("missing.bin"), false}, {dir.file("cut.bin"), true}, {dir.path(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        env.clearLog();
        // An address that no allocation returns, used only for comparison, so any write to the
        // output is noticed.
        char* data = reinterpret_cast<char*>(0x1);
        size_t size = 5;
        EXPECT_FALSE(Tesk::readFile(key(), c.path.c_str(), &data, &size));
        EXPECT_EQ(data, reinterpret_cast<char*>(0x1));
        EXPECT_EQ(size, 5u);
        EXPECT_EQ(env.logContains("ERROR: readFile"), c.logged) << env.logText();
    }
}

// The limit was 1 GiB: on the 32-bit build the file and its plaintext did not fit side by side,
// and the failed allocation ended the program.
TEST(Crypto, RegressionFileLargerThanAnyDataFileIsRefusedUnread) {
    FakeEnvironment env;
    TempDir dir("crypto");
    const std::string path = dir.file("huge.bin");
    writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), off_t(Tesk::MAX_DATA_FILE_BYTES + 16)), 0); // sparse
    char* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(Tesk::readFile(key(), path.c_str(), &data, &size));
    EXPECT_TRUE(env.logContains("ERROR: readFile")) << env.logText();
}

TEST(Crypto, WrongKeyGivesTerminatedBytesOfTheRightSize) {
    FakeEnvironment env;
    TempDir dir("crypto");
    const std::string text = "<root><child/></root>";
    const Bytes cipher = encrypt(Bytes(text.begin(), text.end()), key());
    writeFile(dir.file("x.bin"), std::string(cipher.begin(), cipher.end()));
    const Bytes otherKey = randomBytes(24, 5);
    char* data = nullptr;
    size_t size = 0;
    // The format holds no checksum and the fill is not verified, so a wrong key is not detected
    // here: the read succeeds with noise of the same size.
    ASSERT_TRUE(Tesk::readFile(otherKey.data(), dir.file("x.bin").c_str(), &data, &size));
    std::unique_ptr<char[]> owner(data);
    EXPECT_EQ(size, cipher.size());
    EXPECT_EQ(data[size], '\0');
    TiXmlDocument document;
    document.Parse(data);
    // Noise can fail to parse, hold no element, or look empty because it starts with a zero byte.
    // Each outcome is accepted, as long as the real root does not appear.
    EXPECT_TRUE(document.Error() || document.RootElement() == nullptr ||
                document.RootElement()->ValueStr() != "root");
}
