/*
 * Draws small scenes through LinuxGraphics into a real window and checks the pixels that come
 * back, along with log lines, GL state and image load counts. SetUp brings SDL's video up, then a
 * test calls open(), makes its images with solid() or pattern(), which both go through image() and
 * the shared mLoader, draws between beginFrame and endFrame, and calls pixel() only after
 * endFrame. An image's pixels move into a texture at its first draw, so mLoader.loads shows
 * whether a later draw had to decode it again. The viewport arithmetic is tested without a window.
 */
#include "engine/platform/LinuxGraphics.h"

#include "LinuxGraphicsFixture.h"
#include "LinuxImageFixture.h"
#include "engine/lib/Rect.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/platform/ProcessMemory.h"
#include "support/FakeEnvironment.h"
#include "support/TestAssert.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using Tesk::Graphics;
using Tesk::LinuxGraphics;

namespace {

// Colours as setColor takes them and readPixel returns them, 0xAARRGGBB. They must not be mixed
// with the PIC_ words below, whose alpha is the last byte: PIC_RED has the same bits as BLUE, and
// RED used as an image word would be a fully transparent yellow.
const uint32_t RED = 0xffff0000;
const uint32_t GREEN = 0xff00ff00;
const uint32_t BLUE = 0xff0000ff;
const uint32_t WHITE = 0xffffffff;
const uint32_t BLACK = 0xff000000;

// RGBA words (0xRRGGBBAA) of the image fixtures, which are written red first.
const uint32_t PIC_RED = 0xff0000ff;
const uint32_t PIC_GREEN = 0x00ff00ff;
const uint32_t PIC_BLUE = 0x0000ffff;
const uint32_t PIC_WHITE = 0xffffffff;

// Opens real windows through SDL 1.2 on the X server the test runs under (Xvfb, llvmpipe);
// SDL's video stays up to the end of the program (see LinuxGraphicsFixture.h).
class LinuxGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, with no images and an
        // empty mGraphics.
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
    }
    void TearDown() override {
        mImages.clear(); // textures go while the context still exists
        mGraphics.reset();
    }

    // Opens the window a test draws in and makes its GL context current, so it comes before any
    // drawing or direct GL call. The reference holds until the next open() or TearDown. When a
    // test opens several windows in turn, reset builds the new LinuxGraphics first and destroys
    // the previous one after that.
    LinuxGraphics& open(int width, int height) {
        mGraphics.reset(new LinuxGraphics(width, height, true, 0));
        return *mGraphics;
    }

    // Makes an image from 0xRRGGBBAA words, top row first, and decodes it at once, before another
    // call can give the shared loader a different picture. The tests that make an image decode a
    // second time therefore create just one. mImages owns the result, and the returned pointer
    // stays valid while the vector grows, since only the unique_ptrs move.
    Tesk::LinuxImage* image(int width, int height, std::vector<uint32_t> rgba) {
        mLoader.setPicture(width, height, std::move(rgba));
        mImages.emplace_back(new Tesk::LinuxImage(&mLoader, "pic"));
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so only compile in functions returning void.
        EXPECT_TRUE(mImages.back()->load());
        return mImages.back().get();
    }
    Tesk::LinuxImage* solid(int width, int height, uint32_t rgba) {
        return image(width, height, std::vector<uint32_t>(size_t(width) * height, rgba));
    }
    // An image whose pixel (x, y) is colour(x, y).
    Tesk::LinuxImage* pattern(int width, int height, uint32_t (*colour)(int x, int y)) {
        // Filled row by row from the top, so pixel (x, y) ends up at index y * width + x.
        std::vector<uint32_t> rgba;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rgba.push_back(colour(x, y));
            }
        }
        return image(width, height, rgba);
    }

    // Needs an open window and a finished frame. Alpha always reads as 0xff, so expected values
    // are written opaque even where something translucent was drawn.
    uint32_t pixel(int x, int y) { return readPixel(*mGraphics, x, y); }

    // Members are destroyed in reverse order: images, window, loader, environment. The images were
    // built with the address of mLoader, so it has to stay declared before them.
    FakeEnvironment mEnvironment;
    LinuxImageFixtureLoader mLoader;
    std::unique_ptr<LinuxGraphics> mGraphics;
    std::vector<std::unique_ptr<Tesk::LinuxImage>> mImages;
};

// Colour channels within a tolerance, for blended and smoothed pixels.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 2) {
    // Compares blue, green and red at shifts 0, 8 and 16; the alpha byte is not looked at. With
    // the default tolerance 0x7f matches 0x80, which absorbs the rounding of a blend.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (actual >> shift) & 0xff;
        const int e = (expected >> shift) & 0xff;
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The virtual height is 600 and the width follows the window's shape, held between 800 and 1095.
// What the window has beyond that is returned as extra width or height, in virtual units, and
// becomes the black bars.
TEST(LinuxGraphicsViewport, WidthFollowsTheAspectRatioBetween800And1095) {
    struct Case {
        int surfaceWidth, surfaceHeight, width, extraWidth, extraHeight;
    };
    // Worked cases: 1920x1080 gives 600 * 1920 / 1080 = 1066.7, cut to 1066. 2560x1080 gives 1422,
    // which is 327 over the limit of 1095. 1280x1024 is narrower than 4:3, so the width stays 800
    // and the full height is 800 * 1024 / 1280 = 640, 40 more than 600. The last two cases sit on
    // the limit and one unit past it.
    const Case cases[] = {
        {800, 600, 800, 0, 0},    {1024, 768, 800, 0, 0},     {1280, 1024, 800, 0, 40},
        {1920, 1080, 1066, 0, 0}, {2560, 1080, 1095, 327, 0}, {1280, 720, 1066, 0, 0},
        {640, 640, 800, 0, 200},  {1095, 600, 1095, 0, 0},    {1096, 600, 1095, 1, 0},
    };
    for (const Case& c : cases) {
        const LinuxGraphics::Viewport v =
            LinuxGraphics::virtualViewport(c.surfaceWidth, c.surfaceHeight);
        EXPECT_EQ(v.width, c.width) << c.surfaceWidth << "x" << c.surfaceHeight;
        EXPECT_EQ(v.extraWidth, c.extraWidth) << c.surfaceWidth << "x" << c.surfaceHeight;
        EXPECT_EQ(v.extraHeight, c.extraHeight) << c.surfaceWidth << "x" << c.surfaceHeight;
    }
}

TEST_F(LinuxGraphicsTest, WindowsShowTheViewportWithBlackBarsBeyond) {
    struct Case {
        int width, height;
        const char* log;
    };
    // The bracketed numbers in the log are the extra sizes. For 1920x700 the full width is 600 *
    // 1920 / 700 = 1645 after truncation, so 1095 is shown and 550 is left for the bars.
    const Case cases[] = {
        {1024, 768, "Created virtual viewport of size 800(+0)x600(+0)\n"},
        {1920, 1080, "Created virtual viewport of size 1066(+0)x600(+0)\n"},
        {1280, 1024, "Created virtual viewport of size 800(+0)x600(+40)\n"},
        {1920, 700, "Created virtual viewport of size 1095(+550)x600(+0)\n"},
        {640, 640, "Created virtual viewport of size 800(+0)x600(+200)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        mEnvironment.clearLog();
        LinuxGraphics& g = open(c.width, c.height);
        ASSERT_EQ(g.getSurfaceWidth(), c.width);
        ASSERT_EQ(g.getSurfaceHeight(), c.height);
        EXPECT_TRUE(mEnvironment.logContains(c.log)) << mEnvironment.logText();
        EXPECT_TRUE(mEnvironment.logContains("Created " + std::to_string(c.width) + "x" +
                                             std::to_string(c.height)));

        // White everywhere, far beyond the viewport too: only the bars may be black.
        g.beginFrame();
        g.setColor(WHITE);
        g.fillRect(-2000, -2000, 5000, 5000);
        g.endFrame();

        // The viewport and its bars together fill the window, so these sums are the virtual sizes
        // that map onto c.width and c.height.
        const int fullWidth = g.getWidth() + g.getExtraWidth();
        const int fullHeight = g.getHeight() + g.getExtraHeight();
        // Window x of a virtual x, and y likewise.
        auto wx = [&](double vx) {
            // Half of the extra width lies left of virtual 0. For 1920x700, wx(0) is 275 * 1920 /
            // 1645 = 320, so the left bar covers about the first 320 window columns.
            return int((vx + g.getExtraWidth() / 2.0) * c.width / fullWidth);
        };
        auto wy = [&](double vy) {
            return int((vy + g.getExtraHeight() / 2.0) * c.height / fullHeight);
        };
        EXPECT_EQ(pixel(c.width / 2, c.height / 2), WHITE);
        EXPECT_EQ(pixel(wx(2), wy(2)), WHITE);
        EXPECT_EQ(pixel(wx(g.getWidth() - 2), wy(g.getHeight() - 2)), WHITE);
        // Each bar is checked at the window's edge and two pixels outside the viewport, while the
        // white checks above lie two virtual units inside it. The gap keeps truncation in wx and
        // wy from deciding the result.
        if (g.getExtraWidth() > 0) {
            EXPECT_EQ(pixel(1, c.height / 2), BLACK);
            EXPECT_EQ(pixel(wx(0) - 2, c.height / 2), BLACK);
            EXPECT_EQ(pixel(wx(g.getWidth()) + 2, c.height / 2), BLACK);
            EXPECT_EQ(pixel(c.width - 1, c.height / 2), BLACK);
        }
        if (g.getExtraHeight() > 0) {
            EXPECT_EQ(pixel(c.width / 2, 1), BLACK);
            EXPECT_EQ(pixel(c.width / 2, wy(0) - 2), BLACK);
            EXPECT_EQ(pixel(c.width / 2, wy(g.getHeight()) + 2), BLACK);
            EXPECT_EQ(pixel(c.width / 2, c.height - 1), BLACK);
        }
        // Without bars the viewport must reach the very corners of the window.
        if (g.getExtraWidth() == 0 && g.getExtraHeight() == 0) {
            EXPECT_EQ(pixel(0, 0), WHITE);
            EXPECT_EQ(pixel(c.width - 1, c.height - 1), WHITE);
        }
    }
}

// Checks the state before the first beginFrame. Depth writes are still off here; beginFrame turns
// them on, as a later test checks.
TEST_F(LinuxGraphicsTest, StartsWithTheDefaultStateAndAlwaysFunctions) {
    LinuxGraphics& g = open(800, 600);
    GLint depthFunc = 0, alphaFunc = 0;
    // Asked of GL itself, since the wrapper's getters would not show a function that was never
    // passed on.
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    EXPECT_EQ(depthFunc, GL_ALWAYS);
    EXPECT_EQ(alphaFunc, GL_ALWAYS);
    EXPECT_TRUE(g.isZEnabled());
    EXPECT_FALSE(g.isZWriteEnabled());
    EXPECT_FALSE(g.isAlphaTestEnabled());
    EXPECT_EQ(g.getColor(), WHITE);
    EXPECT_EQ(g.getZ(), 0.0f);
    EXPECT_EQ(g.getTransformDepth(), 0);
    EXPECT_EQ(g.getWidth(), 800);
    EXPECT_EQ(g.getHeight(), 600);
}

TEST_F(LinuxGraphicsTest, RegressionImagesAtTheSameDepthBothShow) {
    // OpenGL's own default depth function (LESS) would hide the second image while beginFrame
    // has depth writes on.
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* red = solid(40, 40, PIC_RED);
    Tesk::LinuxImage* blue = solid(40, 40, PIC_BLUE);
    g.beginFrame();
    g.translate(100, 100);
    g.drawImage(red);
    g.translate(20, 0);
    g.drawImage(blue);
    g.endFrame();
    // Red covers x 80..120 and blue 100..140. At 90 there is only red; 110 lies in the overlap,
    // where the image drawn last has to win.
    EXPECT_EQ(pixel(90, 100), RED);
    EXPECT_EQ(pixel(110, 100), BLUE);
}

TEST_F(LinuxGraphicsTest, ImagesLandCentredWithTheTopRowUp) {
    LinuxGraphics& g = open(800, 600);
    // 20 by 10: the top 5 rows green, below them red on the left and blue on the right.
    Tesk::LinuxImage* pic = pattern(
        20, 10, [](int x, int y) { return y < 5 ? PIC_GREEN : (x < 10 ? PIC_RED : PIC_BLUE); });
    g.beginFrame();
    g.translate(100, 100);
    g.drawImage(pic);
    g.endFrame();
    // The quad covers x 90..110 and y 95..105.
    EXPECT_EQ(pixel(100, 96), GREEN);
    EXPECT_EQ(pixel(92, 103), RED);
    EXPECT_EQ(pixel(108, 103), BLUE);
    EXPECT_EQ(pixel(90, 103), RED);
    EXPECT_EQ(pixel(109, 103), BLUE);
    // The edges are half open: columns 90 and 109 belong to the quad, 89 and 110 do not. The same
    // holds for rows 95 to 104, so a shift by one pixel fails here.
    EXPECT_EQ(pixel(89, 100), BLACK);
    EXPECT_EQ(pixel(110, 100), BLACK);
    EXPECT_EQ(pixel(100, 94), BLACK);
    EXPECT_EQ(pixel(100, 105), BLACK);
    // The pixels went to the texture.
    EXPECT_EQ(pic->getPixels(), nullptr);
    EXPECT_NE(pic->getTexture(), 0u);
    EXPECT_EQ(pic->getWidth(), 20);
}

// A backdrop's first draw frees its pixels, which is enough to give memory back after the frame;
// a picture already drawn frees nothing more.
TEST_F(LinuxGraphicsTest, FirstDrawOfALargePictureCountsItsPixelsForTheReturn) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* backdrop = solid(1000, 600, PIC_WHITE); // a 1024 x 1024 texture
    // Guards the test's premise. The 1000x600 picture is padded to 1024 x 1024, and 1024 * 1024 *
    // 4 = 4194304 bytes is exactly the threshold; with another threshold or padding the
    // expectations below would mean nothing.
    ASSERT_EQ(size_t(backdrop->getTextureWidth()) * backdrop->getTextureHeight() * 4,
              Tesk::RETURN_AFTER_BYTES);
    // Called first so that memory freed by earlier tests does not count towards the threshold.
    Tesk::returnFreedMemory();
    g.beginFrame();
    g.translate(400, 300);
    g.drawImage(backdrop);
    g.endFrame();
    EXPECT_EQ(backdrop->getPixels(), nullptr);
    EXPECT_TRUE(Tesk::returnFreedMemoryWhenMuch());
    g.beginFrame();
    g.translate(400, 300);
    g.drawImage(backdrop);
    g.endFrame();
    // False for two reasons: the second draw had no pixels left to free, and the call that
    // returned true must have started the count anew, or the old total would still be enough.
    EXPECT_FALSE(Tesk::returnFreedMemoryWhenMuch());
    EXPECT_EQ(pixel(400, 300), WHITE);
}

// A picture drawn long after loading gives its pixels up until then; its first draw decodes it
// again and shows it as loaded. One already drawn keeps its texture.
TEST_F(LinuxGraphicsTest, APictureWhosePixelsWereDroppedIsDecodedAgainByItsFirstDraw) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* pic = solid(40, 40, PIC_RED);
    Tesk::Image& asLoaded = *pic;
    asLoaded.dropPixelsUntilDrawn();
    EXPECT_EQ(pic->getPixels(), nullptr);
    EXPECT_EQ(pic->getWidth(), 40);
    // Dropping the pixels decodes nothing by itself and keeps the size, so layout code can still
    // ask for the width.
    EXPECT_EQ(mLoader.loads, 1);
    g.beginFrame();
    g.translate(100, 100);
    g.drawImage(pic);
    g.endFrame();
    EXPECT_EQ(mLoader.loads, 2);
    EXPECT_EQ(pixel(100, 100), RED);
    const unsigned int texture = pic->getTexture();
    // The picture now lives in its texture, so this second drop must neither delete that texture
    // nor cause another load.
    asLoaded.dropPixelsUntilDrawn();
    EXPECT_EQ(pic->getTexture(), texture);
    EXPECT_EQ(mLoader.loads, 2);
}

TEST_F(LinuxGraphicsTest, SourceRectanglesPickPartOfTheImage) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* pic = pattern(16, 8, [](int x, int) { return x < 8 ? PIC_RED : PIC_BLUE; });
    g.beginFrame();
    g.translate(100, 100);
    Graphics& base = g;
    // Both 8.9s are cut to 8, so the source is columns 8 to 15, the blue half. Rounding up to 9
    // would start one column late and reach past the image's 16 columns. The quad is centred by
    // the source's width, not the image's, and covers x 96..104; columns 95 and 104 must stay
    // black.
    base.drawImage(pic, TeskLib::Rect(false, 8.9f, 0, 8.9f, 8));
    g.translate(100, 0);
    base.drawImage(pic, TeskLib::Rect(false, 4, 0, 0, 8)); // zero width: nothing seen
    g.endFrame();
    // Left 8 (truncated from 8.9) pixels of blue, 8 wide, centred on 100.
    EXPECT_EQ(pixel(97, 100), BLUE);
    EXPECT_EQ(pixel(102, 100), BLUE);
    EXPECT_EQ(pixel(95, 100), BLACK);
    EXPECT_EQ(pixel(104, 100), BLACK);
    EXPECT_EQ(pixel(200, 100), BLACK);
}

TEST_F(LinuxGraphicsTest, ColorizationTintsImagesByTheCurrentColour) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* white = solid(10, 10, PIC_WHITE);
    g.beginFrame();
    g.setColor(0xff00ff00);
    g.translate(50, 50);
    g.drawImage(white); // colorization off: drawn white
    g.setColorizationEnabled(true);
    g.translate(50, 0);
    g.drawImage(white);
    g.setColor(0xffff8000);
    // Has to follow setColor, which sets the alpha byte as well. The blend then gives 255 * 127 /
    // 255 = 127 (0x7f) for red and 128 * 127 / 255, about 64 (0x40), for green.
    g.setAlpha(0.5f);
    g.translate(50, 0);
    g.drawImage(white);
    g.endFrame();
    EXPECT_EQ(pixel(50, 50), WHITE);
    EXPECT_EQ(pixel(100, 50), GREEN);
    // Half of orange over the black clear.
    EXPECT_TRUE(near(pixel(150, 50), 0xff7f4000));
}

TEST_F(LinuxGraphicsTest, SetAlphaReplacesOnlyTheAlphaByte) {
    LinuxGraphics& g = open(800, 600);
    // 0.5 * 255 = 127.5 is truncated to 0x7f; rounding would give 0x80.
    g.setAlpha(0.5f);
    EXPECT_EQ(g.getColor(), 0x7fffffffu);
    g.setColor(0x80102030);
    g.setAlpha(1.0f);
    EXPECT_EQ(g.getColor(), 0xff102030u);
    g.setAlpha(0.0f);
    EXPECT_EQ(g.getColor(), 0x00102030u);
}

TEST_F(LinuxGraphicsTest, LinesRectanglesAndStripsIgnoreTheTransform) {
    LinuxGraphics& g = open(800, 600);
    std::unique_ptr<Tesk::LinuxTriStrip> strip(new Tesk::LinuxTriStrip(4));
    strip->setColor(BLUE);
    strip->setPosition(0, 300, 240, 0.9f); // z of its own; the draw depth is not used
    strip->setPosition(1, 300, 200, 0.9f);
    strip->setPosition(2, 340, 240, 0.9f);
    strip->setPosition(3, 340, 200, 0.9f);
    // Only the strip's second triangle, v1 v2 v3, uses this vertex. The first one, v0 v1 v2, stays
    // pure blue, which is why the point (302, 238) can be compared exactly.
    strip->setColor(3, GREEN);

    g.beginFrame();
    // With this move and turn applied, the shapes below would land far from the points checked, so
    // any use of the transform shows.
    g.translate(300, 300);
    g.rotateDegrees(30);
    g.setColor(RED);
    // The arguments are x, y, width and height, so the rectangle covers x 10..40 and y 20..60. The
    // points checked lie one or two pixels inside and two outside.
    g.fillRect(10, 20, 30, 40);
    g.setColor(WHITE);
    g.drawLine(50, 150, 150, 150);
    g.setZ(5.0f); // outside [-1, 1]: would clip the strip if it used the draw depth
    g.drawTriStrip(strip.get());
    g.endFrame();

    EXPECT_EQ(pixel(25, 40), RED);
    EXPECT_EQ(pixel(11, 21), RED);
    EXPECT_EQ(pixel(38, 58), RED);
    EXPECT_EQ(pixel(8, 40), BLACK);
    EXPECT_EQ(pixel(42, 40), BLACK);
    EXPECT_EQ(pixel(25, 62), BLACK);
    // A smoothed line at y 150 lights rows 149 and 150 only.
    const uint32_t lineRow = pixel(100, 149) | pixel(100, 150);
    // Smoothing may share the line between the two rows, so they are combined and only a minimum
    // brightness is asked for. The line is white, so the blue byte stands for all three channels.
    EXPECT_GE(lineRow & 0xff, 0x60u);
    EXPECT_EQ(pixel(100, 146), BLACK);
    EXPECT_EQ(pixel(100, 153), BLACK);
    EXPECT_EQ(pixel(40, 150), BLACK);
    // The strip's quad, blue but for the green corner's smooth blend.
    EXPECT_EQ(pixel(302, 238), BLUE);
    // (330, 210) is halfway from the edge v1-v2 to the green corner v3.
    EXPECT_TRUE(near(pixel(330, 210), 0xff007f80, 4));
    EXPECT_EQ(pixel(298, 220), BLACK);
    EXPECT_EQ(pixel(320, 242), BLACK);
}

TEST_F(LinuxGraphicsTest, TransformsComposeAsLocalAndParentOperations) {
    // Each sequence places a 20 by 10 image, red on its left half and blue on its right; the
    // expected points are where its left half, its right half and its old spot land.
    struct Case {
        const char* name;
        void (*apply)(Graphics&);
        int redX, redY, blueX, blueY;
    };
    const Case cases[] = {
        {"translate then local rotation",
         [](Graphics& g) {
             g.translate(400, 300);
             // The centres of the halves are at local (-5, 0) and (5, 0). After the turn local x
             // points up the screen, so red lands at 300 + 5 = 305 and blue at 300 - 5 = 295.
             g.rotateDegrees(90); // counter-clockwise on the screen: the left half goes down
         },
         400, 305, 400, 295},
        {"pre-rotation then pre-translation equal the local forms in reverse",
         [](Graphics& g) {
             // Pre-operations act after what is already there, in the parent's axes, so the turn
             // has to come first. In the other order the turn would swing the point (400, 300)
             // about the origin to (300, -400), off the screen.
             g.preRotateDegrees(90);
             g.preTranslate(400, 300);
         },
         400, 305, 400, 295},
        {"local translation after rotation moves along the turned axis",
         [](Graphics& g) {
             g.translate(400, 300);
             // A quarter turn in radians, the same as rotateDegrees(90). The move by 50 along the
             // turned x axis then takes the centre from y 300 to 250, with the halves at 255 and
             // 245.
             g.rotate(1.5707964f);
             g.translate(50, 0); // local x now points up the screen
         },
         400, 255, 400, 245},
        {"pre-translation acts in the parent frame after everything",
         [](Graphics& g) {
             g.translate(400, 300);
             g.rotateDegrees(90);
             // Moves along the screen's own x axis despite the turn: the centre goes to x 450 and
             // the halves keep their y of 305 and 295.
             g.preTranslate(50, 0);
         },
         450, 305, 450, 295},
        {"local scale stretches the image, pre-scale the placement too",
         [](Graphics& g) {
             g.translate(200, 150);
             // The local scale makes the image 40 by 10 about its own centre. The pre-scale then
             // doubles size and position alike, so each half is 40 wide and its centre lies 20
             // from x 400.
             g.scale(2, 1);
             g.preScale(2, 2); // centre to (400, 300); image now 80 by 20
         },
         380, 300, 420, 300},
        {"pushed transforms come back",
         [](Graphics& g) {
             g.translate(400, 300);
             // The pop has to discard both the move by 300 and the turn by 45 degrees, leaving the
             // image upright around x 400 with its halves centred at 395 and 405.
             g.pushTransform();
             g.translate(300, 0);
             g.rotateDegrees(45);
             g.popTransform();
         },
         395, 300, 405, 300},
    };
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* pic = pattern(20, 10, [](int x, int) { return x < 10 ? PIC_RED : PIC_BLUE; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases rely on beginFrame resetting the transform and clearing the window; otherwise
        // each would start from where the previous one left off.
        g.beginFrame();
        c.apply(g);
        g.drawImage(pic);
        // Must be 0 even after the case that pushes, since its pop balances the push.
        EXPECT_EQ(g.getTransformDepth(), 0);
        g.endFrame();
        EXPECT_EQ(pixel(c.redX, c.redY), RED);
        EXPECT_EQ(pixel(c.blueX, c.blueY), BLUE);
    }
}

TEST_F(LinuxGraphicsTest, GreaterDepthsLieNearerAndOnlyMinusOneToOneShows) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* red = solid(20, 20, PIC_RED);
    Tesk::LinuxImage* blue = solid(20, 20, PIC_BLUE);
    g.beginFrame();
    // With LESS an image shows only where it is nearer than what was drawn before. This needs the
    // depth writes that beginFrame turns on, or red would leave no depth for blue to fail against.
    g.setZFunction(Graphics::COMPARE_LESS);
    g.translate(100, 100);
    g.setZ(0.5f);
    g.drawImage(red);
    g.setZ(0.2f);
    g.drawImage(blue); // farther: hidden behind red
    g.translate(100, 0);
    g.setZ(1.5f);
    g.drawImage(red); // beyond the near plane
    g.setZFunction(Graphics::COMPARE_ALWAYS);
    g.endFrame();
    EXPECT_EQ(pixel(100, 100), RED);
    EXPECT_EQ(pixel(200, 100), BLACK);
}

TEST_F(LinuxGraphicsTest, DepthFunctionSetWhileTheTestIsOffWaits) {
    LinuxGraphics& g = open(800, 600);
    GLint func = 0;
    // While the test is off, a new depth function does not reach GL, and turning the test back on
    // does not send it either, so GL still has ALWAYS.
    g.setZEnabled(false);
    g.setZFunction(Graphics::COMPARE_LESS);
    g.setZEnabled(true);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_ALWAYS);
    // The same value again, now with the test on, must reach GL; a wrapper that skipped it as
    // unchanged would leave ALWAYS in force.
    g.setZFunction(Graphics::COMPARE_LESS);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
}

TEST_F(LinuxGraphicsTest, EveryFrameStartsWithDepthWritesOnAndTheClearColour) {
    LinuxGraphics& g = open(800, 600);
    g.setClearColor(0xff203040);
    g.beginFrame();
    // Left off on purpose at the end of the frame. glClear does not touch the depth buffer while
    // depth writes are off, so the next beginFrame has to turn them on for its clear to work.
    g.setZWriteEnabled(false);
    g.endFrame();
    g.beginFrame();
    EXPECT_TRUE(g.isZWriteEnabled());
    g.endFrame();
    EXPECT_EQ(pixel(400, 300), 0xff203040u);
}

TEST_F(LinuxGraphicsTest, AdditiveModeAddsAndAlphaTestFilters) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* blue = solid(10, 10, PIC_BLUE);
    // Half transparent red, alpha 0x80. Added to blue it contributes 255 * 128 / 255 = 0x80 of red
    // and leaves blue at 0xff, while normal blending would cut blue to about 0x7f.
    Tesk::LinuxImage* halfRed = solid(10, 10, 0xff000080);
    g.beginFrame();
    g.translate(50, 50);
    g.drawImage(blue);
    g.setDrawMode(Graphics::DRAW_MODE_ADDITIVE);
    g.drawImage(halfRed);
    g.setDrawMode(Graphics::DRAW_MODE_NORMAL);
    g.translate(50, 0);
    g.setAlphaTestEnabled(true);
    g.setAlphaFunction(Graphics::COMPARE_GREATER);
    // A pixel passes only with alpha above 200. Without the test, the half red at (100, 50) would
    // show as a dark red instead of black.
    g.setAlphaTestReference(200);
    EXPECT_TRUE(g.isAlphaTestEnabled());
    g.drawImage(halfRed); // alpha 128 fails the test
    g.setAlphaTestEnabled(false);
    g.endFrame();
    EXPECT_TRUE(near(pixel(50, 50), 0xff8000ff));
    EXPECT_EQ(pixel(100, 50), BLACK);
}

TEST_F(LinuxGraphicsTest, ImagesReloadWhenTheirTextureIsGoneAndFailuresDrawNothing) {
    LinuxGraphics& g = open(800, 600);
    Tesk::LinuxImage* pic = solid(10, 10, PIC_GREEN);
    g.beginFrame();
    g.drawImage(pic);
    g.endFrame();
    EXPECT_EQ(mLoader.loads, 1);
    // The first draw already gave up the decoded pixels, so with the texture gone too the next
    // draw has to load the picture again, bringing the count to 2.
    pic->deleteTexture();

    g.beginFrame();
    g.translate(50, 50);
    g.drawImage(pic);
    g.endFrame();
    EXPECT_EQ(mLoader.loads, 2);
    EXPECT_EQ(pixel(50, 50), GREEN);

    pic->deleteTexture();
    // From here loads fail. Both draws in the next frame try again and add one load each, 2 + 2 =
    // 4, and a failed draw leaves the clear colour without stopping the frame.
    mLoader.succeed = false;
    g.beginFrame();
    g.translate(50, 50);
    g.drawImage(pic);
    g.drawImage(pic);
    g.endFrame();
    EXPECT_EQ(mLoader.loads, 4); // one retry per draw
    EXPECT_EQ(pixel(50, 50), BLACK);
}

TEST_F(LinuxGraphicsTest, WrongKindsAndRangesAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    // Here g is used only inside the assertion macros, so it would count as unused in a build
    // where they expand to nothing.
    [[maybe_unused]] LinuxGraphics& g = open(800, 600);
    // drawTriStrip accepts only the strip class that belongs to LinuxGraphics, and this is another
    // platform's.
    Tesk::OSXTriStrip foreign(3);
    ZV_EXPECT_ASSERT(g.drawTriStrip(&foreign));
    ZV_EXPECT_ASSERT(g.drawImage(nullptr));
    ZV_EXPECT_ASSERT(g.setZFunction(static_cast<Graphics::CompareFunc>(8)));
    ZV_EXPECT_ASSERT(g.setDrawMode(static_cast<Graphics::DrawMode>(2)));
}

TEST_F(LinuxGraphicsTest, SwitchingToFullScreenAndBackKeepsTexturesAndViewport) {
    LinuxGraphics& g = open(1024, 768);
    Tesk::LinuxImage* pic = solid(10, 10, PIC_GREEN);
    // Drawn once before the switch so that the picture is already in a texture and its decoded
    // pixels are gone when the video mode changes.
    g.beginFrame();
    g.drawImage(pic);
    g.endFrame();
    g.setWindowed(false);
    EXPECT_FALSE(g.isWindowed());
    g.setWindowed(true);
    EXPECT_TRUE(g.isWindowed());
    EXPECT_EQ(g.getSurfaceWidth(), 1024);
    EXPECT_EQ(g.getWidth(), 800);
    g.beginFrame();
    g.translate(50, 50);
    g.drawImage(pic);
    g.endFrame();
    // Virtual (50, 50) at a scale of 1.28.
    EXPECT_EQ(pixel(64, 64), GREEN);
}
