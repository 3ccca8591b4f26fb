/*
 * Feeds PngDecoder::decodeFile with files written to a temporary folder and compares the result
 * code, the picture and the error text. Sound files come from PngWriter or are put together chunk
 * by chunk; damaged ones are made by editing or cutting a sound file's bytes, or from the same
 * chunk helpers. The fixture's decode() drops the previous picture before each call, so one test
 * can run through many files, and pixel() reads back from the padded buffer. A refused file is
 * expected to give an error text, while a file that does not exist gives none.
 */
#include "engine/core/PngDecoder.h"

#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <png.h>
#include <unistd.h>

using Tesk::PngDecoder;

namespace {

// Owns the picture of the latest decode: its pixels are released with free(), either by the next
// decode() or by TearDown.
class PngDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(mTemp.made());
        mDir = mTemp.path();
    }
    // After a refused decode pixels is null, and free() ignores null.
    void TearDown() override { free(mPicture.pixels); }
    std::string path(const char* name) const { return mDir + "/" + name; }

    // Clears what the previous call left behind, so an old picture or an old error text cannot
    // satisfy a check on the new file.
    PngDecoder::Result decode(const std::string& file) {
        free(mPicture.pixels);
        // The pointer has to be reset right after the free: if the decode fails before storing a
        // picture, TearDown would otherwise free the same block twice.
        mPicture = PngDecoder::Picture();
        mError.clear();
        return PngDecoder::decodeFile(file.c_str(), mPicture, mError);
    }
    // The decoded pixel as 0xRRGGBBAA.
    uint32_t pixel(int x, int y) const {
        // Rows lie texWidth pixels apart, not width. A picture 100 wide sits in a buffer 128 wide,
        // so pixel (0, 1) starts at byte 128 * 4 = 512. The coordinates may also point into the
        // padding, but have to stay inside the buffer.
        const unsigned char* p =
            mPicture.pixels + (static_cast<size_t>(y) * mPicture.texWidth + x) * 4;
        // The casts come before the shifts because a byte promotes to int, and 0xff << 24 does not
        // fit a signed 32-bit int.
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    TempDir mTemp{"png"};
    std::string mDir;
    PngDecoder::Picture mPicture;
    std::string mError;
};

// Gives an empty vector when the file cannot be opened, so callers that index into the result
// depend on the file having been written.
std::vector<uint8_t> readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& file, const std::vector<uint8_t>& bytes) {
    // The stream is flushed and closed when the function returns, so the decoder finds the
    // complete file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// CRC-32 as PNG chunks use it, one bit at a time: it starts with all bits set, runs through the
// bytes low bit first and inverts the result.
uint32_t crc32Of(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1) is all ones when the low bit is set and 0 when it is clear, so the
            // polynomial is mixed in exactly when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

// Rewrites the IHDR's width and height (and its CRC), so the header lies about the size.
void patchHeaderSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
    // 8-byte signature, 4-byte length, "IHDR", then width and height big-endian.
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: a width of 8193, which is 0x2001, becomes 00 00 20 01 at offsets 16
        // to 19.
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The CRC covers the type and the 13 data bytes, 4 + 13 = 17 from offset 12, so it is stored
    // at 12 + 17 = 29. With the old CRC left in place, the file could be refused for its checksum
    // and the size would go untested.
    const uint32_t crc = crc32Of(&png[12], 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    }
}

void appendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(uint8_t(value >> (24 - 8 * i)));
    }
}

// A PNG chunk: length, type, data and CRC.
void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    // The length counts the data alone, without the type or the CRC.
    appendBigEndian32(png, static_cast<uint32_t>(data.size()));
    // Remembers where the type begins, since the CRC covers type and data but not the length in
    // front of them.
    const size_t start = png.size();
    // Takes exactly four characters and leaves out the terminating zero; a shorter type would read
    // past its end.
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian32(png, crc32Of(&png[start], png.size() - start));
}

// A zlib stream holding the bytes in one stored (uncompressed) block.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& bytes) {
    // A stored block has a 16-bit length, so this holds at most 65535 bytes; more would be cut to
    // the low 16 bits and give a broken stream.
    const uint16_t n = static_cast<uint16_t>(bytes.size());
    // Two bytes of zlib header, then 0x01 for a final stored block, then the length and its
    // complement, each low byte first. Three bytes of input give 03 00 fc ff.
    std::vector<uint8_t> z = {
        0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
    z.insert(z.end(), bytes.begin(), bytes.end());
    // The Adler-32 checksum that closes a zlib stream: a sums the bytes starting from 1, b sums
    // the values of a. For {0, 0x40, 0x80}, a runs 1, 65, 193 and b runs 1, 66, 259, which is
    // stored as 0x010300c1.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian32(z, b << 16 | a);
    return z;
}

} // namespace

// Needs no files and so no fixture; the suite has its own name because GoogleTest does not allow
// TEST and TEST_F in one suite.
TEST(PngDecoderTextureSize, SmallestPowerOfTwoFrom64) {
    // 64 is the floor, exact powers of two stay as they are, and one more than a power moves to
    // the next: 64 gives 64, 65 gives 128.
    const int cases[][2] = {{1, 64},    {10, 64},   {30, 64},   {64, 64},     {65, 128},
                            {100, 128}, {128, 128}, {129, 256}, {4097, 8192}, {8192, 8192}};
    for (const auto& c : cases) {
        EXPECT_EQ(PngDecoder::textureSize(c[0]), c[1]) << c[0];
    }
}

// One file to write and the two pixels it must decode to. The rows hold raw samples packed as the
// bit depth asks, so two 4-bit grey pixels share one byte while two 16-bit RGBA pixels take
// sixteen.
struct ColourCase {
    const char* name;
    int colorType;
    int bitDepth;
    std::vector<std::vector<uint8_t>> rows; // 2 pixels by 1 row
    // Red, green and blue for each entry in turn, six bytes for two colours.
    std::vector<uint8_t> palette;
    // Alpha per palette entry, counted from entry 0. Entries past the end of the list are opaque:
    // palette8trns lists 0x40 alone, so its second colour arrives with 0xff.
    std::vector<uint8_t> trnsAlpha;
    // The one colour that counts as transparent, as one sample for grey and three for RGB. A pixel
    // equal to it gets alpha 0 and keeps its colour.
    std::vector<uint16_t> trnsColor;
    uint32_t expected[2]; // 0xRRGGBBAA
};

TEST_F(PngDecoderTest, EveryColourTypeArrivesAsRgba) {
    const std::vector<ColourCase> cases = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, {{0x00, 0x80}}, {}, {}, {}, {0x000000ff, 0x808080ff}},
        // 4-bit grey is scaled to 8 bits: 0x8 becomes 0x88.
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, {{0xf8}}, {}, {}, {}, {0xffffffff, 0x888888ff}},
        {"grey8trns",
         PNG_COLOR_TYPE_GRAY,
         8,
         {{0x10, 0x20}},
         {},
         {},
         {0x20},
         {0x101010ff, 0x20202000}},
        {"greyAlpha8",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {{0x40, 0x80, 0xc0, 0x00}},
         {},
         {},
         {},
         {0x40404080, 0xc0c0c000}},
        {"palette8trns",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {{0x00, 0x01}},
         {0xff, 0x00, 0x00, 0x00, 0x00, 0xff},
         {0x40},
         {},
         {0xff000040, 0x0000ffff}},
        {"palette2",
         PNG_COLOR_TYPE_PALETTE,
         2,
         {{0x40}}, // indices 1, 0
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
         {},
         {},
         {0x445566ff, 0x112233ff}},
        {"rgb8",
         PNG_COLOR_TYPE_RGB,
         8,
         {{0x01, 0x02, 0x03, 0xfd, 0xfe, 0xff}},
         {},
         {},
         {},
         {0x010203ff, 0xfdfeffff}},
        {"rgb8trns",
         PNG_COLOR_TYPE_RGB,
         8,
         {{0x01, 0x02, 0x03, 0xfd, 0xfe, 0xff}},
         {},
         {},
         {0xfd, 0xfe, 0xff},
         {0x010203ff, 0xfdfeff00}},
        {"rgba8",
         PNG_COLOR_TYPE_RGBA,
         8,
         {{0x01, 0x02, 0x03, 0x04, 0xf1, 0xf2, 0xf3, 0xf4}},
         {},
         {},
         {},
         {0x01020304, 0xf1f2f3f4}},
        // 16-bit samples keep their high byte.
        {"rgba16",
         PNG_COLOR_TYPE_RGBA,
         16,
         {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x00, 0x01, 0xff, 0xfe, 0x80, 0x7f, 0x00,
           0x00}},
         {},
         {},
         {},
         {0x12569ade, 0x00ff8000}},
        {"grey16",
         PNG_COLOR_TYPE_GRAY,
         16,
         {{0xab, 0xcd, 0x01, 0x02}},
         {},
         {},
         {},
         {0xabababff, 0x010101ff}},
    };
    for (const ColourCase& c : cases) {
        // Names the colour type in each failure message, as all cases run through the same lines.
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        PngWriter png(2, 1, c.colorType, c.bitDepth);
        png.rows = c.rows;
        png.palette = c.palette;
        png.trnsAlpha = c.trnsAlpha;
        png.trnsColor = c.trnsColor;
        ASSERT_TRUE(png.writeFile(file));
        ASSERT_EQ(decode(file), PngDecoder::PNG_OK) << mError;
        EXPECT_EQ(mPicture.width, 2);
        EXPECT_EQ(mPicture.height, 1);
        EXPECT_EQ(pixel(0, 0), c.expected[0]) << std::hex << pixel(0, 0);
        EXPECT_EQ(pixel(1, 0), c.expected[1]) << std::hex << pixel(1, 0);
    }
}

TEST_F(PngDecoderTest, PictureSitsTopLeftInAZeroedPowerOfTwoBuffer) {
    // 100 by 30, each pixel's colour encoding its position.
    std::vector<uint32_t> rgba;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Red is the column and green the row, so pixel (99, 29) is 0x631d55ff. The fixed blue
            // and alpha keep every picture pixel different from the zeroed padding.
            rgba.push_back(uint32_t(x) << 24 | uint32_t(y) << 16 | 0x55ff);
        }
    }
    ASSERT_TRUE(PngWriter::writeRgba(path("a.png"), 100, 30, rgba));
    ASSERT_EQ(decode(path("a.png")), PngDecoder::PNG_OK) << mError;
    // Each side is padded by itself: 100 goes up to 128, while 30 goes to the floor of 64.
    EXPECT_EQ(mPicture.texWidth, 128);
    EXPECT_EQ(mPicture.texHeight, 64);
    EXPECT_EQ(pixel(0, 0), 0x000055ffu);
    EXPECT_EQ(pixel(99, 29), 0x631d55ffu);
    EXPECT_EQ(pixel(37, 12), 0x250c55ffu);
    // The first column right of the picture, the first row below it and the last pixel of the
    // buffer.
    EXPECT_EQ(pixel(100, 0), 0u);
    EXPECT_EQ(pixel(0, 30), 0u);
    EXPECT_EQ(pixel(127, 63), 0u);
}

TEST_F(PngDecoderTest, InterlacedDecodesLikeProgressive) {
    // 13 by 9 crosses every Adam7 pass boundary.
    std::vector<uint32_t> rgba;
    // A fixed seed repeats the same picture in each run on one C library.
    srand(7);
    for (int i = 0; i < 13 * 9; ++i) {
        // rand() never sets the top bit of a 32-bit value. Multiplying by an odd constant, with
        // unsigned wrap-around, lets that bit vary too, so all four channels get their full range.
        rgba.push_back(static_cast<uint32_t>(rand()) * 2654435761u);
    }
    PngWriter png(13, 9, PNG_COLOR_TYPE_RGBA, 8);
    png.setRgba(rgba);
    png.interlaced = true;
    ASSERT_TRUE(png.writeFile(path("i.png")));
    ASSERT_EQ(decode(path("i.png")), PngDecoder::PNG_OK) << mError;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Stops at the first wrong pixel, as a mistake in one pass would otherwise report many
            // of the 117.
            ASSERT_EQ(pixel(x, y), rgba[y * 13 + x]) << x << "," << y;
        }
    }
}

// An absent file has a result code of its own and no error text, which sets it apart from a file
// that exists but cannot be decoded.
TEST_F(PngDecoderTest, MissingFileIsASilentMiss) {
    EXPECT_EQ(decode(path("nothing.png")), PngDecoder::PNG_NOT_FOUND);
    EXPECT_EQ(mPicture.pixels, nullptr);
    EXPECT_TRUE(mError.empty());
}

TEST_F(PngDecoderTest, BadFilesFailCleanly) {
    ASSERT_TRUE(PngWriter::writeRgba(path("good.png"), 40, 40, std::vector<uint32_t>(1600, 7)));
    const std::vector<uint8_t> good = readAll(path("good.png"));
    // Makes sure that the cut at 50 bytes below really shortens the file.
    ASSERT_GT(good.size(), 60u);

    writeAll(path("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeAll(path("empty.png"), {});
    // Signature and IHDR take 8 + 25 = 33 bytes, so the cut leaves a complete header and loses
    // what follows it.
    writeAll(path("truncated.png"), std::vector<uint8_t>(good.begin(), good.begin() + 50));
    std::vector<uint8_t> badCrc = good;
    // Byte 20 is the top byte of the height, so 40 turns into 0x01000028 while the stored CRC
    // still belongs to the old value.
    badCrc[20] ^= 0x01;
    writeAll(path("badcrc.png"), badCrc);

    for (const char* name : {"text.png", "empty.png", "truncated.png", "badcrc.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decode(path(name)), PngDecoder::PNG_BAD_FILE);
        EXPECT_EQ(mPicture.pixels, nullptr);
        EXPECT_FALSE(mError.empty());
    }
}

TEST_F(PngDecoderTest, RegressionPaletteIndexBeyondThePaletteIsRefused) {
    // Two colours, 2-bit indexes: index 3 (in the last pixel) names no colour.
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        PngWriter png(4, 2, PNG_COLOR_TYPE_PALETTE, 2);
        png.palette = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        // Four 2-bit indexes to a byte, leftmost in the high bits: 0x10 is 0, 1, 0, 0 and 0x13 is
        // 0, 1, 0, 3. In the interlaced file the second row comes in the last Adam7 pass, so the
        // check has to cover the final pass as well.
        png.rows = {{0x10}, {0x13}};
        png.interlaced = interlaced;
        ASSERT_TRUE(png.writeFile(path("p.png")));
        EXPECT_EQ(decode(path("p.png")), PngDecoder::PNG_BAD_FILE);
        EXPECT_EQ(mPicture.pixels, nullptr);
        // The text has to name the palette, or a refusal for some other reason would pass.
        EXPECT_NE(mError.find("palette"), std::string::npos) << mError;
    }
}

TEST_F(PngDecoderTest, ImageDataShorterThanThePictureIsRefused) {
    // A well-formed 2 by 3 grey file whose image data holds only its first row.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width 2, height 3, 8 bits per sample, grey, then compression, filter and interlace methods,
    // all 0.
    appendChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 3, 8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
    // One row is a filter byte and two pixels. Three rows would need 9 bytes and the stream ends,
    // correctly closed, after 3.
    appendChunk(png, "IDAT", storedZlib({0, 0x40, 0x80}));
    appendChunk(png, "IEND", {});
    writeAll(path("short.png"), png);
    EXPECT_EQ(decode(path("short.png")), PngDecoder::PNG_BAD_FILE);
    EXPECT_EQ(mPicture.pixels, nullptr);
    EXPECT_FALSE(mError.empty());
}

TEST_F(PngDecoderTest, HeadersBeyondTheSizeCapAreRefusedBeforeAllocating) {
    ASSERT_TRUE(PngWriter::writeRgba(path("small.png"), 2, 2, std::vector<uint32_t>(4, 1)));
    const std::vector<uint8_t> small = readAll(path("small.png"));
    // Sizes whose buffer would overflow 32 bits, or exhaust memory, if trusted.
    const uint32_t sizes[][2] = {{8193, 1}, {1, 8193}, {65536, 65536}, {0x7fffffff, 2}};
    for (const auto& size : sizes) {
        // Starts from the untouched 2 by 2 file each time; its image data stays as small as it
        // was.
        std::vector<uint8_t> lying = small;
        patchHeaderSize(lying, size[0], size[1]);
        writeAll(path("lying.png"), lying);
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        EXPECT_EQ(decode(path("lying.png")), PngDecoder::PNG_BAD_FILE);
        EXPECT_EQ(mPicture.pixels, nullptr);
        EXPECT_FALSE(mError.empty());
    }
}

TEST_F(PngDecoderTest, PictureAtTheSizeCapDecodes) {
    PngWriter png(8192, 1, PNG_COLOR_TYPE_GRAY, 8);
    png.rows = {std::vector<uint8_t>(8192, 0x33)};
    ASSERT_TRUE(png.writeFile(path("wide.png")));
    ASSERT_EQ(decode(path("wide.png")), PngDecoder::PNG_OK) << mError;
    EXPECT_EQ(mPicture.texWidth, 8192);
    // The single row still gets the smallest texture height, 64.
    EXPECT_EQ(mPicture.texHeight, 64);
    EXPECT_EQ(pixel(8191, 0), 0x333333ffu);
}

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand with C linkage, so that the name matches the function in the sanitizer's
// runtime.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
std::atomic<size_t> gLargestAllocation{0};
void noteAllocation(const volatile void*, size_t size) {
    size_t seen = gLargestAllocation.load();
    // Keeps the maximum without a lock. A failed exchange loads the current value into seen, so
    // the loop ends as soon as another thread has stored something at least as large. The hook
    // runs inside the allocator and so must not allocate.
    while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
    }
}
void noteFree(const volatile void*) {
}
} // namespace
#endif

// A 41-byte file whose text chunk claimed 0x7FFFFFFF bytes made libpng allocate about 2 GB
// (and take seconds) before it found the file short; so did other ancillary chunks. Under
// AddressSanitizer the largest single allocation during the decode is measured.
TEST_F(PngDecoderTest, RegressionAncillaryChunkLongerThanTheFileIsNotAllocated) {
#if defined(__SANITIZE_ADDRESS__)
    // Static, so that repeating the test in one process does not install the hooks again.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
    EXPECT_TRUE(hooked);
#endif
    for (const char* type :
         {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "pCAL", "sCAL", "zzZz", "hIST"}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        appendChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0});
        // Announces the length and then gives the type but no data and no CRC, so the file ends
        // right after the chunk's first 8 bytes.
        appendBigEndian32(png, 0x7FFFFFFF);
        png.insert(png.end(), type, type + 4);
        // 8 bytes of signature, 25 of IHDR, 4 of length and 4 of type.
        ASSERT_EQ(png.size(), 41u);
        writeAll(path("claim.png"), png);
#if defined(__SANITIZE_ADDRESS__)
        // Reset after the file is built and written, so the test's own buffers do not count.
        gLargestAllocation.store(0);
#endif
        EXPECT_EQ(decode(path("claim.png")), PngDecoder::PNG_BAD_FILE);
        EXPECT_FALSE(mError.empty());
#if defined(__SANITIZE_ADDRESS__)
        // 1 MiB leaves ample room for a 1 by 1 picture, whose 64 by 64 buffer takes 16384 bytes,
        // and is far below the claimed length.
        EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20);
#endif
    }
}

// Colour profiles are not used, and a damaged one never cost the picture: libpng drops it with
// a warning. The allocation limits keep it so, also for a profile that unpacks to more than the
// file's size.
TEST_F(PngDecoderTest, DamagedOrOversizedColourProfileStillDecodes) {
    // An iCCP chunk begins with the profile's name and its closing zero, then a 0 for the
    // compression method; the zlib stream follows.
    std::vector<uint8_t> header = {'p', 'r', 'o', 'f', 0, 0};
    std::vector<uint8_t> shortProfile = header;
    // The first four bytes announce a profile of 0x100 = 256 bytes, but just 9 are there.
    const std::vector<uint8_t> shortZ = storedZlib({0, 0, 1, 0, 'n', 'o', 't', ' ', 'a'});
    shortProfile.insert(shortProfile.end(), shortZ.begin(), shortZ.end());
    // A profile header announcing 60000 bytes, followed by zeros: larger than the file once
    // unpacked, and not a valid profile.
    std::vector<uint8_t> big(60000, 0);
    // With big[0] already 0, the length field reads 0x0000EA60, which is 60000.
    big[1] = 0x00;
    big[2] = 0xEA;
    big[3] = 0x60;
    std::vector<uint8_t> bigProfile = header;
    const std::vector<uint8_t> bigZ =
        storedZlib(std::vector<uint8_t>(big.begin(), big.begin() + 60000));
    bigProfile.insert(bigProfile.end(), bigZ.begin(), bigZ.end());
    std::vector<uint8_t> badZ = header;
    // A valid zlib header followed by 0xFF, whose low bits ask for a block type that deflate does
    // not define, so unpacking fails at once.
    badZ.insert(badZ.end(), {0x78, 0x01, 0xFF, 0xFF});

    for (const auto& profile : {shortProfile, bigProfile, badZ}) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        appendChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
        // The profile stands before the image data, so the decoder meets it before it has read any
        // pixel.
        appendChunk(png, "iCCP", profile);
        appendChunk(png, "IDAT", storedZlib({0, 0x40, 0x80}));
        appendChunk(png, "IEND", {});
        writeAll(path("profile.png"), png);
        ASSERT_EQ(decode(path("profile.png")), PngDecoder::PNG_OK) << mError;
        EXPECT_EQ(pixel(0, 0), 0x404040ffu);
        EXPECT_EQ(pixel(1, 0), 0x808080ffu);
    }
}
