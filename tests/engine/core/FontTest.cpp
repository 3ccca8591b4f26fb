/*
 * Loads fonts from text descriptors in a fake storage and checks measuring, drawing, reloading and
 * the refusal of bad data. A Font asks the loader for its image when constructed; load() prepares
 * that image first and then parses the descriptor, unless the glyphs are already there. Each load,
 * even a failed one, is paired with a release where the image's count matters. Widths add up glyph
 * width, spacing and kerning, times the scale, and drawing is judged by the recorded calls. The
 * last tests run the real font tool and load what it writes.
 */
#include "engine/core/Font.h"

#include "engine/core/Image.h"
#include "engine/core/PngDecoder.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/UString.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeStorage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Tesk::Font;
using Tesk::UString;

namespace {

// An image without pixels that counts its init and destroy calls, so tests can tell a reload from
// a reuse. Whether init succeeds is fixed at construction.
class TestImage : public Tesk::Image {
public:
    TestImage(Tesk::ResourceLoader* loader, const std::string& path, bool loads)
        : Image(loader, path), mLoads(loads) {}
    bool init(bool) override {
        ++mInits;
        return mLoads;
    }
    void destroy(bool) override { ++mDestroys; }
    int getWidth() const override { return 256; }
    int getHeight() const override { return 64; }

    bool mLoads;
    int mInits = 0;
    int mDestroys = 0;
};

// Hands out TestImages and remembers the latest one, so a test can look at the image inside a
// font. That pointer is valid only while the font lives.
class TestLoader : public Tesk::ResourceLoader {
public:
    TestLoader() : ResourceLoader("en", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string& path) override {
        mLast = new TestImage(this, path, mImagesLoad);
        return mLast;
    }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }

    // Copied into an image when it is created, so a test must change it before it makes the font.
    bool mImagesLoad = true;
    TestImage* mLast = nullptr; // owned by the font that asked for it
};

const char* const kPath = "res/fonts/test";

// Characters A and B, widths 10 and 12, one line tall.
const std::string kTwoGlyphs = "# two glyphs\n"
                               "Define CharList ('A', 'B')\n"
                               "Define WidthList (10, 12)\n"
                               "Define RectList ((0,0,10,20), (10,0,12,20))\n"
                               "Define OffsetList ((0,0), (0,0))\n";

// Holds the environment, storage, loader and graphics for one test. Fonts are locals of the test
// body and so go away before the loader and storage they use.
class FontTest : public ::testing::Test {
protected:
    FontTest() { mEnv.setStorage(&mStorage); }

    // Puts the descriptor where the font will look for it, at its path plus ".txt". Nothing is
    // parsed until load(), so a test can still change the storage or fetch the image in between.
    std::unique_ptr<Font> makeFont(const std::string& descriptor) {
        mStorage.addFile(std::string(kPath) + ".txt", descriptor);
        return std::make_unique<Font>(&mLoader, kPath);
    }

    // Gives the horizontal steps between glyphs, not their positions, and checks that text stays
    // on its line with a vertical step of 0. For positions, add the steps up: 5 and 10 put the
    // second glyph at 15.
    std::vector<double> translations() const {
        std::vector<double> xs;
        for (const RecordingGraphics::Call* call : mGraphics.named("translate")) {
            EXPECT_EQ(call->args[1], 0.0);
            xs.push_back(call->args[0]);
        }
        return xs;
    }

    FakeEnvironment mEnv;
    FakeStorage mStorage;
    TestLoader mLoader;
    RecordingGraphics mGraphics;
};

TEST_F(FontTest, MeasuresWidthsAndHeight) {
    auto font = makeFont(kTwoGlyphs);
    ASSERT_TRUE(font->load());
    EXPECT_TRUE(font->hasChar('A'));
    EXPECT_TRUE(font->hasChar('B'));
    EXPECT_EQ(font->getHeight(), 20);
    EXPECT_EQ(font->getLineSpacing(), 20);
    // Without spacing or kerning this is just 10 + 12.
    EXPECT_EQ(font->getStringWidth(UString("AB")), 22);
    EXPECT_EQ(font->getStringWidth(UString("")), 0);
    // A well-formed descriptor loads without a word in the log.
    EXPECT_TRUE(mEnv.logLines().empty());
}

TEST_F(FontTest, SpacingAndKerningInMeasuringAndDrawing) {
    auto font = makeFont(kTwoGlyphs + "Define KerningPairs (\"AB\")\n"
                                      "Define KerningValues (-3)\n"
                                      "LayerSetSpacing Main 2;\n");
    ASSERT_TRUE(font->load());
    // The spacing follows the last character as well: (10 + 2 - 3) + (12 + 2) = 23.
    EXPECT_EQ(font->getStringWidth(UString("AB")), 23);
    // the pair applies in its order only
    EXPECT_EQ(font->getStringWidth(UString("BA")), 26);

    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString("AB"), 1.0f), 23.0f);
    // The transform moves from centre to centre. A's centre is at 10 / 2 = 5; B starts at 10 + 2 -
    // 3 = 9, so its centre is at 9 + 6 = 15, a step of 10.
    EXPECT_EQ(translations(), std::vector<double>({5.0, 10.0}));
    EXPECT_EQ(mGraphics.texts("drawImage"),
              std::vector<std::string>({"drawImage(res/fonts/test, 0, 0, 10, 20)",
                                        "drawImage(res/fonts/test, 10, 0, 12, 20)"}));
    // Pushed and popped transforms must balance, or whatever is drawn next would be shifted.
    EXPECT_EQ(mGraphics.getTransformDepth(), 0);
}

TEST_F(FontTest, DrawScaleAndFontScaleMultiply) {
    auto font = makeFont(kTwoGlyphs + "LayerSetScale Main 2;\nLayerSetSpacing Main 2;\n");
    ASSERT_TRUE(font->load());
    EXPECT_EQ(font->getHeight(), 40);
    // The font's scale applies to the spacing too: (10 + 2 + 12 + 2) * 2 = 52. Drawing at 0.5 then
    // returns half of that, 26.
    EXPECT_EQ(font->getStringWidth(UString("AB")), 52);
    // s = 0.5 * 2 = 1: the glyphs are drawn at their own size
    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString("AB"), 0.5f), 26.0f);
    ASSERT_EQ(mGraphics.count("drawImage"), 2);
    for (const RecordingGraphics::Call* call : mGraphics.named("drawImage")) {
        // The distance between the mapped points (0,0) and (1,1) is the scale by itself, whatever
        // the glyph's position.
        const std::pair<float, float> origin = call->transform.apply(0.0f, 0.0f);
        const std::pair<float, float> corner = call->transform.apply(1.0f, 1.0f);
        EXPECT_FLOAT_EQ(corner.first - origin.first, 1.0f);
        EXPECT_FLOAT_EQ(corner.second - origin.second, 1.0f);
    }
    // Drops the calls of the first drawing, since translations() collects all that are recorded.
    mGraphics.clear();
    // s = 3: kerning-free steps scale, the first glyph's left edge stays at the origin
    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString("AB"), 1.5f), 78.0f);
    // A's centre lies at 10 * 3 / 2 = 15 and B's at (12 + 6) * 3 = 54, which makes the second step
    // 39.
    EXPECT_EQ(translations(), std::vector<double>({15.0, 39.0}));
}

TEST_F(FontTest, CodePointsWithoutGlyphsAreSkipped) {
    auto font = makeFont(kTwoGlyphs);
    ASSERT_TRUE(font->load());
    // The three bytes are one code point, U+20AC. It and the x have no glyph and add no width, not
    // even a replacement box, so 10 + 12 remains.
    EXPECT_EQ(font->getStringWidth(UString("A\xE2\x82\xAC"
                                           "xB")),
              22);
    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString("AxB"), 1.0f), 22.0f);
    EXPECT_EQ(mGraphics.count("drawImage"), 2);
    EXPECT_FALSE(font->hasChar('x'));
    EXPECT_FALSE(font->hasChar(0x20AC));
}

TEST_F(FontTest, SecondInitAfterDestroyReloadsOnlyTheImage) {
    auto font = makeFont(kTwoGlyphs);
    // The image exists before load() because the font's constructor asks for it.
    TestImage* image = mLoader.mLast;
    ASSERT_TRUE(font->load());
    font->release();
    EXPECT_FALSE(font->isLoaded());
    EXPECT_EQ(image->mDestroys, 1);
    EXPECT_TRUE(font->hasChar('A')); // the glyphs stay
    ASSERT_TRUE(font->load());
    // Two inits but a single opened descriptor: the second load brings back the image and uses the
    // glyphs it kept.
    EXPECT_EQ(image->mInits, 2);
    EXPECT_EQ(mStorage.openCount(), 1);
    EXPECT_EQ(font->getStringWidth(UString("AB")), 22);
    EXPECT_EQ(mStorage.openHandles(), 0);
}

TEST_F(FontTest, ImageThatFailsToLoadFailsTheFontWithoutParsing) {
    // Set before makeFont, because the image takes over the flag when the font is constructed.
    mLoader.mImagesLoad = false;
    auto font = makeFont(kTwoGlyphs);
    TestImage* image = mLoader.mLast;
    EXPECT_FALSE(font->load());
    // The image comes first, so its failure ends the load before the descriptor is opened.
    EXPECT_EQ(mStorage.openCount(), 0);
    // the failed load still counts; its release gives the image's reference back
    font->release();
    EXPECT_EQ(image->mDestroys, 1);
}

TEST_F(FontTest, QuotesCommasAndParenthesesAsCharactersAndInKerningPairs) {
    // In CharList the character between single quotes stands for itself, even a quote or a
    // backslash. KerningPairs uses double-quoted text in which a backslash escapes the next
    // character, so its two entries mean "' and \(. The widths 1 to 6 all differ, so a list read
    // one place off would show.
    auto font = makeFont("Define CharList (''', ',', ')', '\"', '\\', '(')\n"
                         "Define WidthList (1, 2, 3, 4, 5, 6)\n"
                         "Define RectList ((0,0,1,9), (1,0,2,9), (3,0,3,9), (6,0,4,9), "
                         "(10,0,5,9), (15,0,6,9))\n"
                         "Define OffsetList ((0,0), (0,0), (0,0), (0,0), (0,0), (0,0))\n"
                         "Define KerningPairs (\"\\\"'\", \"\\\\(\")\n"
                         "Define KerningValues (10, 20)\n");
    ASSERT_TRUE(font->load()) << mEnv.logText();
    EXPECT_EQ(font->getStringWidth(UString("'")), 1);
    EXPECT_EQ(font->getStringWidth(UString(",")), 2);
    EXPECT_EQ(font->getStringWidth(UString(")")), 3);
    EXPECT_EQ(font->getStringWidth(UString("\"")), 4);
    EXPECT_EQ(font->getStringWidth(UString("\\")), 5);
    EXPECT_EQ(font->getStringWidth(UString("(")), 6);
    EXPECT_EQ(font->getStringWidth(UString("\"'")), 4 + 10 + 1);
    EXPECT_EQ(font->getStringWidth(UString("\\(")), 5 + 20 + 6);
}

TEST_F(FontTest, CharWidthsCommandAddsTheBlank) {
    auto font = makeFont(kTwoGlyphs + "LayerSetCharWidths Main (' ') (5);\n");
    ASSERT_TRUE(font->load()) << mEnv.logText();
    // The command alone gives the blank a glyph; it has no entry in the lists. Both measuring and
    // drawing then advance by its width of 5.
    EXPECT_TRUE(font->hasChar(' '));
    EXPECT_EQ(font->getStringWidth(UString("  ")), 10);
    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString(" "), 1.0f), 5.0f);
}

// Such a font loaded, and the first label asking for its height ended the program on an
// assertion: data must be refused where it is read.
TEST_F(FontTest, RegressionFontWhoseGlyphsAllHaveZeroHeightIsRefusedAtLoad) {
    // The first descriptor has nothing but a blank, which brings no height. The second has a glyph
    // whose rectangle is 10 wide and 0 high.
    for (const std::string& descriptor :
         {std::string("LayerSetCharWidths Main (' ') (5);\n"),
          std::string("Define CharList ('A')\nDefine WidthList (10)\n"
                      "Define RectList ((0,0,10,0))\nDefine OffsetList ((0,0))\n")}) {
        auto font = makeFont(descriptor);
        EXPECT_FALSE(font->load()) << descriptor;
        EXPECT_FALSE(font->hasGlyphs());
        EXPECT_EQ(
            mEnv.countLogLines("ERROR: could not load font descriptor \"res/fonts/test.txt\": "
                               "no glyph has a height"),
            1);
        font->release();
        // The check above expects exactly one line, so the log must be empty again for the next
        // descriptor.
        mEnv.clearLog();
    }
}

TEST_F(FontTest, CarriageReturnLineEnds) {
    // The added command makes the parser meet a carriage return after a semicolon too. The width
    // is then 10 + 1 + 12 + 1 = 24.
    std::string descriptor = kTwoGlyphs + "LayerSetSpacing Main 1;\n";
    std::string crlf;
    for (char c : descriptor)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto font = makeFont(crlf);
    ASSERT_TRUE(font->load()) << mEnv.logText();
    EXPECT_EQ(font->getStringWidth(UString("AB")), 24);
}

struct BadDescriptor {
    const char* name;
    std::string text;
};

// Test names show the case, not its bytes.
void PrintTo(const BadDescriptor& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the font fixture, so each bad descriptor runs as a test of its own with
// fresh storage and an empty log.
class FontBadDescriptor : public FontTest, public ::testing::WithParamInterface<BadDescriptor> {};

// Descriptors are data files: whatever they hold, a bad one fails the load with a log line,
// in every build, and leaves the font without glyphs.
TEST_P(FontBadDescriptor, FailsToLoadWithALogLine) {
    auto font = makeFont(GetParam().text);
    EXPECT_FALSE(font->load());
    EXPECT_EQ(mEnv.countLogLines("ERROR: could not load font descriptor \"res/fonts/test.txt\""), 1)
        << mEnv.logText();
    EXPECT_FALSE(font->hasChar('A'));
    // The descriptor must be closed on the failing paths too.
    EXPECT_EQ(mStorage.openHandles(), 0);
    font->release();
}

// Each entry breaks one rule. CharList has to come before the lists that describe its characters,
// those lists need the same count, and a character may be listed once. Numbers are ASCII digits
// that fit their range: \xC2\xB9 is a superscript one and 99999999999 exceeds 32 bits. A kerning
// pair has two characters, the first with a glyph, and a value to go with it. The scale must be
// above 0, and layer commands end with a semicolon.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontBadDescriptor,
    ::testing::Values(
        BadDescriptor{"Empty", ""}, BadDescriptor{"OnlyComments", "# nothing\n\n"},
        BadDescriptor{"UnknownList", kTwoGlyphs + "Define Colours (1)\n"},
        BadDescriptor{"WidthsOfAnotherCount", "Define CharList ('A', 'B')\nDefine WidthList (1)\n"},
        BadDescriptor{"RectsBeforeChars", "Define RectList ((0,0,1,1))\n" + kTwoGlyphs},
        BadDescriptor{"OffsetListMissing", "Define CharList ('A')\nDefine WidthList (1)\n"
                                           "Define RectList ((0,0,1,1))\n"},
        BadDescriptor{"WidthListUnclosed", "Define CharList ('A')\nDefine WidthList (1"},
        BadDescriptor{"RectListUnclosed", "Define CharList ('A')\nDefine WidthList (1)\n"
                                          "Define RectList ((0,0,1"},
        BadDescriptor{"CharListUnclosed", "Define CharList ('A', 'B"},
        BadDescriptor{"NonAsciiNumber", "Define CharList ('A')\nDefine WidthList (\xC2\xB9)\n"
                                        "Define RectList ((0,0,1,1))\nDefine OffsetList ((0,0))\n"},
        BadDescriptor{"HugeNumber", "Define CharList ('A')\nDefine WidthList (99999999999)\n"
                                    "Define RectList ((0,0,1,1))\nDefine OffsetList ((0,0))\n"},
        BadDescriptor{"CharListedTwice", "Define CharList ('A', 'A')\nDefine WidthList (1, 1)\n"
                                         "Define RectList ((0,0,1,1), (0,0,1,1))\n"
                                         "Define OffsetList ((0,0), (0,0))\n"},
        BadDescriptor{"KerningPairOfOneCharacter",
                      kTwoGlyphs + "Define KerningPairs (\"A\")\nDefine KerningValues (1)\n"},
        BadDescriptor{"KerningForAnUnknownCharacter",
                      kTwoGlyphs + "Define KerningPairs (\"xA\")\nDefine KerningValues (1)\n"},
        BadDescriptor{"KerningValuesMissing", kTwoGlyphs + "Define KerningPairs (\"AB\")\n"},
        BadDescriptor{"KerningPairsUnclosed", kTwoGlyphs + "Define KerningPairs (\"AB"},
        BadDescriptor{"ScaleNotPositive", kTwoGlyphs + "LayerSetScale Main 0;\n"},
        BadDescriptor{"ScaleNotANumberAtAll", kTwoGlyphs + "LayerSetScale Main nan;\n"},
        BadDescriptor{"SpacingWithoutSemicolon", kTwoGlyphs + "LayerSetSpacing Main 2\n"},
        BadDescriptor{"CharWidthsForAnotherCharacter", "LayerSetCharWidths Main ('x') (5);\n"},
        BadDescriptor{"CharWidthOfZero", "LayerSetCharWidths Main (' ') (0);\n"},
        BadDescriptor{"DefineAtTheEnd", kTwoGlyphs + "Define"}),
    [](const ::testing::TestParamInfo<BadDescriptor>& info) {
        // GoogleTest builds the test's name from this, so the case names must be unique and hold
        // only letters and digits.
        return std::string(info.param.name);
    });

TEST_F(FontTest, MissingDescriptorFailsWithALogLine) {
    // Made without makeFont, which would add the missing file to the storage.
    auto font = std::make_unique<Font>(&mLoader, "res/fonts/absent");
    EXPECT_FALSE(font->load());
    EXPECT_TRUE(mEnv.logContains("ERROR: could not load font descriptor \"res/fonts/absent.txt\""));
}

TEST_F(FontTest, UnreadableDescriptorFailsWithALogLine) {
    auto font = makeFont(kTwoGlyphs);
    // The file exists but reading it fails, a different path from a missing file, and the handle
    // must still be closed.
    mStorage.setFailReads(true);
    EXPECT_FALSE(font->load());
    EXPECT_TRUE(mEnv.logContains("ERROR: could not load font descriptor"));
    EXPECT_EQ(mStorage.openHandles(), 0);
}

TEST_F(FontTest, RegressionEveryTruncationOfADescriptorLoadsOrFailsCleanly) {
    // Uses each list and command once, so the cuts fall inside all the kinds of statement. The
    // second pair ends in an escaped quote, a character without a glyph: that is accepted for the
    // second place of a pair, though not for the first.
    const std::string full = kTwoGlyphs + "Define KerningPairs (\"AB\", \"B\\\"\")\n"
                                          "Define KerningValues (-3, 2)\n"
                                          "LayerSetScale Main 1.5;\n"
                                          "LayerSetSpacing Main 2;\n"
                                          "LayerSetCharWidths Main (' ') (5);\n";
    int loaded = 0;
    // Runs from the empty text up to and including the whole one.
    for (size_t n = 0; n <= full.size(); ++n) {
        auto font = makeFont(full.substr(0, n));
        if (font->load()) {
            ++loaded;
            // A cut that loads must have kept the complete lists, so A has to be there.
            EXPECT_TRUE(font->hasChar('A'));
        }
        // Needed after a failed load as well, since that one counts too.
        font->release();
    }
    // the whole text and the cuts that only shorten its last commands still load
    EXPECT_GT(loaded, 0);
    auto font = makeFont(full);
    ASSERT_TRUE(font->load());
    // The sum is 30 and the scale 1.5, so 45. The blank gets the spacing of 2 like the other
    // characters.
    EXPECT_EQ(font->getStringWidth(UString("AB ")),
              static_cast<int32_t>((10 + 2 - 3 + 12 + 2 + 5 + 2) * 1.5f));
}

TEST_F(FontTest, RegressionGarbageDescriptorsNeverReadOutOfBounds) {
    // seeded noise made of the descriptor's own punctuation, so the parser goes deep
    const char alphabet[] =
        "Define CharListWidthRectOffsetKerningPairsValues()'\",\\;\n\r 0123456789-";
    unsigned seed = 12345;
    for (int round = 0; round < 300; ++round) {
        // Even rounds add the noise to a valid font, so it meets a parser that already has glyphs;
        // odd rounds are noise from the first character.
        std::string text = round % 2 == 0 ? kTwoGlyphs : std::string();
        const int length = 20 + round % 80;
        for (int i = 0; i < length; ++i) {
            // A small generator with a fixed start, so a failing round can be repeated. Unsigned
            // overflow wraps by definition. The index comes from the upper bits because the low
            // bits of such a generator repeat in short cycles.
            seed = seed * 1103515245u + 12345u;
            // sizeof counts the closing zero of the alphabet, and the - 1 keeps it out of the
            // text.
            text += alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        auto font = makeFont(text);
        font->load(); // either way: no crash, no read outside the text
        font->release();
    }
    EXPECT_EQ(mStorage.openHandles(), 0);
}

// Fonts made by the font tool from the DejaVu TrueType fonts (fonts-dejavu-core).
class ToolFontTest : public FontTest {
protected:
    // A failure here keeps GoogleTest from running the test body, so the tests may use the font
    // from toolFont without the tool's absence in mind.
    void SetUp() override {
#if !defined(ZVFONT_PATH)
        FAIL() << "the font tool is not built (FreeType is missing)";
#endif
        ASSERT_TRUE(mTemp.made());
        mDir = mTemp.path();
    }

    // Runs the tool on a DejaVu font, writing mDir/font.png and mDir/font.txt; its exit status.
    int runTool(const std::string& ttf, const std::string& size, const std::string& options) {
#if defined(ZVFONT_PATH)
        const std::string command = std::string(ZVFONT_PATH) +
                                    " /usr/share/fonts/truetype/dejavu/" + ttf + " " + size + " " +
                                    mDir + "/font " + options + " >/dev/null 2>&1";
        // This is the raw status of std::system, so compare it with 0 only; the -1 used without
        // the tool also reads as a failure.
        return std::system(command.c_str());
#else
        return -1;
#endif
    }

    // Runs the tool and hands its descriptor to the fake storage; the image stays on disk.
    std::unique_ptr<Font> toolFont(const std::string& ttf, int size, const std::string& options) {
        std::unique_ptr<Font> font;
#if defined(ZVFONT_PATH)
        EXPECT_EQ(runTool(ttf, std::to_string(size), options), 0) << options;
        std::ifstream in(mDir + "/font.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The descriptor goes through the same fake storage as the hand-written ones, and the font
        // still gets a TestImage. A test that needs the real pixels decodes font.png itself.
        font = makeFont(text.str());
        EXPECT_TRUE(font->load()) << mEnv.logText();
#endif
        return font;
    }

    int32_t width(Font& font, const char* text) {
        return font.getStringWidth(UString(text));
    }

    TempDir mTemp{"fonts"};
    std::string mDir;
};

TEST_F(ToolFontTest, MonospaceGlyphsShareOneAdvanceAndOneHeight) {
    auto font = toolFont("DejaVuSansMono.ttf", 20, "");
    // DejaVu Sans Mono advances 1233/2048 em: 12 pixels at 20 pixels
    EXPECT_EQ(width(*font, "iii"), 36);
    EXPECT_EQ(width(*font, "MMM"), 36);
    // Two letters of two bytes each, U+00E9 and U+00E7, so two advances of 12.
    EXPECT_EQ(width(*font, "\xC3\xA9\xC3\xA7"), 24); // Latin-1 letters are in by default
    EXPECT_GE(font->getHeight(), 20);
    EXPECT_LE(font->getHeight(), 30);
    font->drawString(&mGraphics, UString("iM"), 1.0f);
    ASSERT_EQ(mGraphics.count("drawImage"), 2);
    for (const RecordingGraphics::Call* call : mGraphics.named("drawImage")) {
        // The cell may be wider than the advance, yet the text keeps its pitch because the glyph
        // is centred on the advance.
        EXPECT_GE(call->args[2], 12.0); // the cell: the advance plus equal margins
        EXPECT_EQ(call->args[3], font->getHeight());
    }
    // Half an advance to the first centre, then a full one to the next.
    EXPECT_EQ(translations(), std::vector<double>({6.0, 12.0}));
}

TEST_F(ToolFontTest, ProportionalFontKeepsItsOwnKerning) {
    auto font = toolFont("DejaVuSans.ttf", 24, "");
    EXPECT_LT(width(*font, "i"), width(*font, "M"));
    // DejaVu Sans kerns A before V closer together
    EXPECT_LT(width(*font, "AV"), width(*font, "A") + width(*font, "V"));
    const Font::Glyph* a = font->getGlyph('A');
    ASSERT_NE(a, nullptr);
    // Kerning is stored with the left glyph under the right character. at() throws if the pair is
    // absent, which fails the test too.
    EXPECT_LT(a->kerning.at('V'), 0);
}

TEST_F(ToolFontTest, SpacingAndExplicitKerningFromTheToolOptions) {
    // --chars limits the set to two letters, and --no-kerning leaves the pair given with --kern as
    // the only one.
    auto font = toolFont("DejaVuSans.ttf", 20, "--chars AB --no-kerning --spacing 3 --kern AB=-4");
    EXPECT_TRUE(font->hasChar('A'));
    EXPECT_FALSE(font->hasChar('C'));
    const int32_t a = width(*font, "A");
    const int32_t b = width(*font, "B");
    EXPECT_EQ(a, font->getGlyph('A')->width + 3);
    // Both single widths already include the spacing of 3, so the pair differs from their sum by
    // the kerning alone.
    EXPECT_EQ(width(*font, "AB"), a + b - 4);
    EXPECT_EQ(width(*font, "BA"), a + b);
    EXPECT_FLOAT_EQ(font->drawString(&mGraphics, UString("AB"), 1.0f),
                    static_cast<float>(a + b - 4));
    const std::vector<double> steps = translations();
    ASSERT_EQ(steps.size(), 2u);
    // The first centre depends on the glyph's own width; the spacing comes after the glyph and
    // does not move it.
    EXPECT_FLOAT_EQ(steps[0], font->getGlyph('A')->width * 0.5f);
}

TEST_F(ToolFontTest, ImageHoldsEachGlyphInsideItsRectangle) {
    // The quotes are for the shell, so that the blank stays part of the character set.
    auto font = toolFont("DejaVuSans.ttf", 20, "--chars \" AW.\"");
    Tesk::PngDecoder::Picture picture;
    std::string error;
    ASSERT_EQ(Tesk::PngDecoder::decodeFile((mDir + "/font.png").c_str(), picture, error),
              Tesk::PngDecoder::PNG_OK)
        << error;
    // Adds up the fourth byte of the pixels in a glyph's rectangle, after checking that the
    // rectangle lies inside the picture. Zero means nothing was drawn there.
    auto inkIn = [&](int32_t ch) {
        const TeskLib::Rect& r = font->getGlyph(ch)->subrect;
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, picture.width);
        EXPECT_LE(r.bottom, picture.height);
        int ink = 0;
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
                ink += picture.pixels[(static_cast<size_t>(y) * picture.texWidth + x) * 4 + 3];
        return ink;
    };
    EXPECT_EQ(inkIn(' '), 0);
    EXPECT_GT(inkIn('A'), 0);
    // A coarse check that the rectangles belong to the right letters: a W has more ink than a full
    // stop.
    EXPECT_GT(inkIn('W'), inkIn('.'));
    // The decoder hands over the pixel array, and it is given back with free, not delete[].
    std::free(picture.pixels);
}

// The tool once read its numbers with atoi: "3px" became 3 and 70000 went into the descriptor,
// which the font then refused to load.
TEST_F(ToolFontTest, RegressionNumbersTheFontCannotReadAreRefused) {
    // Covers a unit behind a number, a word in place of one, and values out of range for both
    // options.
    const std::pair<const char*, const char*> cases[] = {
        {"20px", ""},
        {"20", "--spacing 70000"},
        {"20", "--spacing 3px"},
        {"20", "--kern AB=-70000"},
        {"20", "--kern AB=x"},
    };
    for (const auto& c : cases)
        EXPECT_NE(runTool("DejaVuSans.ttf", c.first, c.second), 0) << c.first << " " << c.second;
    // The ends of the range, -65536 and 65536, still pass, so the tool refuses just what lies
    // beyond them.
    EXPECT_EQ(runTool("DejaVuSans.ttf", "20", "--spacing -65536 --kern AB=65536"), 0);
}

} // namespace
