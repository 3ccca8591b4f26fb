/*
 * Checks what LinuxImage does with the pixel buffer handed to it: filling the texture margin,
 * recolouring transparent pixels, thresholding alpha, counting loads and releases, and lending its
 * pixels to an SDL surface. Most tests use a null loader and pass a calloc'ed buffer straight to
 * setImage, then read single pixels back through pixelOf. The two loading tests go through
 * LinuxImageFixtureLoader, whose loadImage ends in the same setImage. Pixels may be read only
 * after a successful hand-over, since getPixels is null without one.
 */
#include "engine/platform/LinuxImage.h"

#include "LinuxImageFixture.h"
#include "support/TestAssert.h"

#include <SDL/SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

using Tesk::LinuxImage;

namespace {

// Packs the four bytes back into 0xRRGGBBAA, the reverse of makeImageBuffer. Rows are a texture
// width apart, so x and y may also point into the margin: (37, 21) in a 128 wide texture is at
// byte (21 * 128 + 37) * 4 = 10900. Nothing checks the range.
uint32_t pixelOf(const LinuxImage& image, int x, int y) {
    const unsigned char* p = image.getPixels() + (size_t(y) * image.getTextureWidth() + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TEST(LinuxImage, MarginRepeatsTheEdgeRowColumnAndCorner) {
    LinuxImage image(nullptr, "a");
    // Every pixel opaque and distinct, so the transparent-colour step changes nothing.
    image.setImage(100, 50, 128, 64, makeImageBuffer(100, 50, 128, 64, [](int x, int y) {
                       return uint32_t(x) << 24 | uint32_t(y) << 16 | 0x77ff;
                   }));
    // The picture ends at column 99 and row 49, so column 100 and row 50 are the first ones of the
    // margin.
    for (int x = 0; x < 100; ++x) {
        ASSERT_EQ(pixelOf(image, x, 50), pixelOf(image, x, 49)) << x;
    }
    for (int y = 0; y < 50; ++y) {
        ASSERT_EQ(pixelOf(image, 100, y), pixelOf(image, 99, y)) << y;
    }
    EXPECT_EQ(pixelOf(image, 100, 50), pixelOf(image, 99, 49));
    // Only the first margin row and column are filled.
    EXPECT_EQ(pixelOf(image, 101, 10), 0u);
    EXPECT_EQ(pixelOf(image, 10, 51), 0u);
    EXPECT_EQ(pixelOf(image, 101, 51), 0u);
    EXPECT_EQ(pixelOf(image, 127, 63), 0u);
    // A pixel inside the picture stays as built: x = 37 is 0x25 and y = 21 is 0x15.
    EXPECT_EQ(pixelOf(image, 37, 21), 0x251577ffu);
}

TEST(LinuxImage, PictureFillingItsTextureHasNoMarginToBleed) {
    LinuxImage image(nullptr, "a");
    image.setImage(64, 64, 64, 64, makeImageBuffer(64, 64, 64, 64, [](int x, int y) {
                       return uint32_t(x + y) << 8 | 0xff;
                   }));
    // With no margin, a column copy would land one pixel past the row's end, on column 0 of the
    // next row: (0, 63) would then hold 125 from (63, 62) instead of its own 63. A row copy would
    // write beyond the buffer.
    EXPECT_EQ(pixelOf(image, 63, 63), uint32_t(126) << 8 | 0xff);
    EXPECT_EQ(pixelOf(image, 0, 63), uint32_t(63) << 8 | 0xff);
}

TEST(LinuxImage, TransparentPixelsTakeTheFirstOpaqueNeighboursColour) {
    struct Case {
        const char* name;
        uint32_t (*colour)(int x, int y);
        // One colour serves all transparent pixels of the picture, wherever they lie, and their
        // alpha stays 0.
        uint32_t expectedTransparent; // colour of a transparent pixel afterwards
    };
    const Case cases[] = {
        // (2,1) is the first transparent pixel scanned: its left neighbour (red) wins over
        // its upper one (green).
        {"left neighbour first",
         [](int x, int y) -> uint32_t {
             return x < 2 ? 0xff0000ff : (y == 0 ? 0x00ff00ff : 0x11223300);
         },
         0xff000000},
        // Column 0 is never scanned, so (1,1) comes first: its left neighbour is transparent,
        // its upper one green.
        {"upper neighbour", [](int, int y) -> uint32_t { return y == 0 ? 0x00ff00ff : 0x11223300; },
         0x00ff0000},
        // Row 0 is never scanned: (3,0) next to red is passed over, (3,3) next to blue is found.
        {"row 0 is not scanned",
         [](int x, int y) -> uint32_t {
             if (y == 0 && x == 2) {
                 return 0xff0000ff;
             }
             // Both (3,0) and (3,3) end up blue: row 0 is skipped in the search for a colour but
             // still gets the colour found.
             return (x == 3 && (y == 0 || y == 3)) ? 0xaabbcc00 : 0x0000ffff;
         },
         0x0000ff00},
        {"fully transparent keeps its colours", [](int, int) -> uint32_t { return 0x12345600; },
         0x12345600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxImage image(nullptr, "a");
        image.setImage(5, 4, 64, 64, makeImageBuffer(5, 4, 64, 64, c.colour));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const uint32_t original = c.colour(x, y);
                // Any pixel with a non-zero alpha has to come through unchanged.
                const uint32_t expected = (original & 0xff) ? original : c.expectedTransparent;
                ASSERT_EQ(pixelOf(image, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(LinuxImage, AlphaThresholdMakesPicturePixelsBinary) {
    LinuxImage image(nullptr, "a");
    image.setImage(3, 1, 64, 64, makeImageBuffer(3, 1, 64, 64, [](int x, int) -> uint32_t {
                       // The values sit on both sides of the limit: 191 falls to 0, while 192
                       // itself already becomes 255.
                       const uint32_t alphas[] = {191, 192, 0};
                       return 0x10203000 | alphas[x];
                   }));
    image.applyAlphaThreshold(192);
    EXPECT_EQ(pixelOf(image, 0, 0), 0x10203000u);
    EXPECT_EQ(pixelOf(image, 1, 0), 0x102030ffu);
    EXPECT_EQ(pixelOf(image, 2, 0), 0x10203000u);
    // The margin copy made at load time is not part of the picture.
    EXPECT_EQ(pixelOf(image, 3, 0) & 0xff, 0u);
}

TEST(LinuxImage, InitAsksTheLoaderOnceAndDestroyForgetsEverything) {
    LinuxImageFixtureLoader loader;
    loader.setPicture(3, 2, std::vector<uint32_t>(6, 0x804020ff));
    LinuxImage image(&loader, "pics/a");
    EXPECT_EQ(image.getWidth(), -1);
    EXPECT_EQ(image.getHeight(), -1);

    EXPECT_TRUE(image.load());
    // The second load only adds a user of the picture, so the loader is not asked again and two
    // releases are needed before the pixels go.
    EXPECT_TRUE(image.load());
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getTextureWidth(), 64);
    ASSERT_NE(image.getPixels(), nullptr);

    image.release();
    EXPECT_TRUE(image.isImageLoaded());
    image.release();
    EXPECT_FALSE(image.isImageLoaded());
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getWidth(), -1);
    EXPECT_EQ(image.getTextureHeight(), -1);
}

TEST(LinuxImage, FailedLoadLeavesTheImageNotLoaded) {
    LinuxImageFixtureLoader loader;
    loader.succeed = false;
    LinuxImage image(&loader, "pics/missing");
    EXPECT_FALSE(image.load());
    EXPECT_FALSE(image.isImageLoaded());
    EXPECT_EQ(image.getWidth(), -1);
    EXPECT_EQ(image.getPixels(), nullptr);
    // Releasing after a failed load must also work, although there are no pixels to free.
    image.release();
}

TEST(LinuxImage, SurfaceSharesThePixelsWithTextureRowLength) {
    LinuxImage empty(nullptr, "a");
    EXPECT_EQ(empty.createSurface(), nullptr);

    LinuxImage image(nullptr, "a");
    image.setImage(100, 50, 128, 64, makeImageBuffer(100, 50, 128, 64, [](int, int) -> uint32_t {
                       return 0x11223344;
                   }));
    SDL_Surface* surface = image.createSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 100);
    EXPECT_EQ(surface->h, 50);
    // The pitch counts bytes of a whole texture row, 512 here; 400, from the picture's width,
    // would shear the picture.
    EXPECT_EQ(surface->pitch, 128 * 4);
    EXPECT_EQ(surface->pixels, image.getPixels());
    // Red is the first byte in memory, which is the lowest one of a little-endian 32-bit pixel.
    EXPECT_EQ(surface->format->Rmask, 0x000000ffu);
    EXPECT_EQ(surface->format->Amask, 0xff000000u);
    SDL_FreeSurface(surface);
    // The image still owns the pixels after the surface is freed, so they must be readable and
    // unchanged.
    EXPECT_EQ(pixelOf(image, 0, 0), 0x11223344u);
}

TEST(LinuxImage, InvalidHandOverIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    LinuxImage image(nullptr, "a");
    // Each call breaks one rule: a width of zero, a picture wider than its texture (65 > 64), and
    // no buffer. The buffers hold a single pixel, so the assertion has to fire before any pixel
    // work starts.
    ZV_EXPECT_ASSERT(image.setImage(0, 10, 64, 64, static_cast<unsigned char*>(calloc(1, 4))));
    ZV_EXPECT_ASSERT(image.setImage(65, 10, 64, 64, static_cast<unsigned char*>(calloc(1, 4))));
    ZV_EXPECT_ASSERT(image.setImage(10, 10, 64, 64, nullptr));
}
