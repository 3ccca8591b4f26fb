/*
 * Checks the block cipher against the FIPS 197 examples, its round count for mixed key and block
 * lengths, and a CBC round trip over the nine length pairs. A cipher object is used in a fixed
 * order: setParameters with both lengths in bits, then startEncryption or startDecryption with the
 * key, then encrypt or decrypt with a count of blocks, not bytes. The round trips use a separate
 * object for each direction, so no state carries over from encrypting to decrypting.
 */
#include "engine/core/AesCipher.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes two digits per byte; the i + 1 bound drops an odd last digit, so "abc" gives the single
// byte 0xab.
std::vector<unsigned char> hex(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Counts up from 0, which gives the key 00 01 02 ... of the Appendix C examples at the length
// asked for.
std::vector<unsigned char> sequence(int count) {
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    }
    return bytes;
}

// The key is held as bytes, while plain and cipher stay hex text until the loop decodes them.
struct KnownAnswer {
    int keyBits;
    std::vector<unsigned char> key;
    const char* plain;
    const char* cipher;
};

} // namespace

TEST(AesCipher, Fips197KnownAnswers) {
    const KnownAnswer cases[] = {
        // Appendix B, and Appendix C.1 to C.3.
        {128, hex("2b7e151628aed2a6abf7158809cf4f3c"), "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {128, sequence(16), "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, sequence(24), "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, sequence(32), "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const KnownAnswer& c : cases) {
        SCOPED_TRACE(c.keyBits);
        const std::vector<unsigned char> plain = hex(c.plain), expected = hex(c.cipher);
        std::vector<unsigned char> out(16);
        Tesk::AesCipher encryptor;
        ASSERT_TRUE(encryptor.setParameters(c.keyBits, 128));
        encryptor.startEncryption(c.key.data());
        encryptor.encrypt(plain.data(), out.data(), 1, Tesk::AesCipher::MODE_ECB);
        EXPECT_EQ(out, expected);

        Tesk::AesCipher decryptor;
        decryptor.setParameters(c.keyBits, 128);
        decryptor.startDecryption(c.key.data());
        decryptor.decrypt(expected.data(), out.data(), 1, Tesk::AesCipher::MODE_ECB);
        EXPECT_EQ(out, plain);
    }
}

TEST(AesCipher, RoundsFollowTheLargerLength) {
    Tesk::AesCipher cipher;
    EXPECT_TRUE(cipher.setParameters(192, 128));
    EXPECT_EQ(cipher.getRounds(), 12);
    // The larger length divided by 32, plus 6, gives the rounds: 256 / 32 + 6 = 14 here, and 192 /
    // 32 + 6 = 12 above.
    EXPECT_TRUE(cipher.setParameters(128, 256));
    EXPECT_EQ(cipher.getRounds(), 14);
    // A refused length also clears the setup of the call before, so the 14 rounds drop to 0
    // instead of staying in force.
    EXPECT_FALSE(cipher.setParameters(160, 128));
    EXPECT_EQ(cipher.getRounds(), 0);
    EXPECT_EQ(cipher.getBlockBytes(), 0);
}

TEST(AesCipher, CbcRoundTripsForEveryKeyAndBlockLength) {
    std::mt19937 random(7);
    for (int keyBits : {128, 192, 256}) {
        for (int blockBits : {128, 192, 256}) {
            SCOPED_TRACE(std::to_string(keyBits) + "/" + std::to_string(blockBits));
            // The key buffer has room for the longest key, 256 bits. The text is five blocks of
            // the current length, for example 192 / 8 * 5 = 120 bytes.
            std::vector<unsigned char> key(32), plain(size_t(blockBits / 8) * 5);
            for (auto& b : key) {
                b = static_cast<unsigned char>(random());
            }
            for (auto& b : plain) {
                b = static_cast<unsigned char>(random());
            }
            std::vector<unsigned char> cipherText(plain.size()), back(plain.size());
            Tesk::AesCipher encryptor;
            encryptor.setParameters(keyBits, blockBits);
            encryptor.startEncryption(key.data());
            encryptor.encrypt(plain.data(), cipherText.data(), 5, Tesk::AesCipher::MODE_CBC);
            EXPECT_NE(cipherText, plain);
            Tesk::AesCipher decryptor;
            decryptor.setParameters(keyBits, blockBits);
            decryptor.startDecryption(key.data());
            // In place, as callers may do.
            back = cipherText;
            // CBC decryption needs the previous cipher block after its place has been overwritten
            // with plain text, so this passes only if that block is kept aside.
            decryptor.decrypt(back.data(), back.data(), 5, Tesk::AesCipher::MODE_CBC);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(AesCipher, UnknownModeDoesNothing) {
    Tesk::AesCipher cipher;
    cipher.setParameters(192, 128);
    cipher.startEncryption(sequence(24).data());
    std::vector<unsigned char> in(16, 1), out(16, 9);
    // The last argument, 2, is the mode. The output starts as sixteen nines so that a single
    // written byte would show.
    cipher.encrypt(in.data(), out.data(), 1, 2);
    EXPECT_EQ(out, std::vector<unsigned char>(16, 9));
}
