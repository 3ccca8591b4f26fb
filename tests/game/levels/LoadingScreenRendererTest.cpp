/*
 * Checks the loading screen's phrases, its rising and fading text lines, and what it draws. The
 * phrase order and the gaps between lines both come from rand(), so the tests seed it, take the
 * same values themselves and work out the expected result. The point of seeding matters: the
 * constructor draws for the shuffle, update() draws for the gaps. One update() is one step of
 * time, and the recording graphics keeps the draw calls for inspection.
 */
#include "game/levels/LoadingScreenRenderer.h"

#include "game/effects/LabelGizmo.h"

#include "LevelObjectTestKit.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The next `count` values of rand() after srand(seed); srand(seed) again afterwards, so the code
// under test draws the same values.
std::vector<int> randSequence(unsigned seed, int count) {
    std::srand(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(std::rand());
    }
    std::srand(seed);
    return values;
}

class LoadingScreenTest : public levelobjtest::LevelObjectTest {
protected:
    // Blanks around the phrases and the two commas at the end are deliberate: the first must be
    // trimmed away, and the empty pieces must not become phrases.
    LoadingScreenTest() { loadingText = " Waking the balls, Oiling the pipe ,Counting to three,,"; }

    std::vector<std::string> phrases(const LoadingScreenRenderer& screen) const {
        std::vector<std::string> out;
        for (const Tesk::UString& phrase : screen.getPhrases()) {
            out.push_back(phrase.toUtf8());
        }
        return out;
    }
};

// The seed is set before the screen is built, because the constructor shuffles. Three phrases take
// two draws, for positions 2 and 1.
TEST_F(LoadingScreenTest, PhrasesAreTrimmedAndShuffledFromTheLastDown) {
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        std::vector<int> r = randSequence(seed, 2);
        std::vector<std::string> expected = {"Waking the balls", "Oiling the pipe",
                                             "Counting to three"};
        for (int k = 2, i = 0; k >= 1; --k, ++i) {
            // With r[0] = 7, for example, 7 % 3 = 1 swaps the last phrase with the middle one.
            std::swap(expected[k], expected[r[i] % (k + 1)]);
        }
        LoadingScreenRenderer screen;
        EXPECT_EQ(phrases(screen), expected) << seed;
    }
}

TEST_F(LoadingScreenTest, FirstCallAddsALineAndEachNextFollowsTwentyToFortyFiveCallsLater) {
    LoadingScreenRenderer screen;
    const std::vector<std::string> order = phrases(screen);
    // Seeding comes after construction, so r[0] is the first gap and not a shuffle draw.
    std::vector<int> r = randSequence(5, 20);
    std::vector<int> addedAt;
    // In 200 calls no line lives out its 288, so the count just grows and the last index is the
    // newest line. Gaps of 45 still give lines at 1, 46, 91, 136 and 181, hence at least five.
    for (int call = 1; call <= 200; ++call) {
        int before = screen.getLineCount();
        screen.update();
        if (screen.getLineCount() > before) {
            addedAt.push_back(call);
            EXPECT_EQ(screen.getLine(screen.getLineCount() - 1)->getText().toUtf8(),
                      order[(addedAt.size() - 1) % order.size()]);
        }
    }
    ASSERT_GE(addedAt.size(), 5u);
    EXPECT_EQ(addedAt[0], 1);
    for (size_t i = 1; i < addedAt.size(); ++i) {
        EXPECT_EQ(addedAt[i], addedAt[i - 1] + 20 + r[i - 1] % 26) << i;
    }
}

TEST_F(LoadingScreenTest, NewLineAtTheBottomLeftPushesTheOthersUp) {
    LoadingScreenRenderer screen;
    screen.update();
    ASSERT_EQ(screen.getLineCount(), 1);
    EXPECT_EQ(screen.getLine(0)->getPosition(), TeskLib::Vector2(30, 580));
    // Index 0 is the oldest line, 40 pixels higher for each later one. The third comes by call 91,
    // long before the first has faded.
    while (screen.getLineCount() < 3) {
        screen.update();
    }
    EXPECT_EQ(screen.getLine(0)->getPosition(), TeskLib::Vector2(30, 500));
    EXPECT_EQ(screen.getLine(1)->getPosition(), TeskLib::Vector2(30, 540));
    EXPECT_EQ(screen.getLine(2)->getPosition(), TeskLib::Vector2(30, 580));
}

TEST_F(LoadingScreenTest, LineFadesFor288CallsAndAddingStoppedLetsTheScreenEmpty) {
    LoadingScreenRenderer screen;
    screen.update();
    EXPECT_TRUE(screen.isEmpty()); // the line added by this call does not count
    screen.setAdding(false);
    int calls = 0;
    // The cap ends the loop if a line never goes. A straight fade from 1 to 0 would stand near
    // 0.49 at call 147, so 0.356 pins the curve.
    while (screen.getLineCount() > 0 && calls < 1000) {
        screen.update();
        ++calls;
        if (calls == 147) {
            EXPECT_NEAR(screen.getAlpha(0), 0.356f, 0.001f);
        }
        EXPECT_EQ(screen.isEmpty(), screen.getLineCount() == 0);
    }
    EXPECT_EQ(calls, 288);
    EXPECT_TRUE(screen.isEmpty());
    // More than two of the longest gaps, so a line that was merely postponed would show up.
    for (int i = 0; i < 100; ++i) {
        screen.update();
    }
    EXPECT_EQ(screen.getLineCount(), 0);
    EXPECT_TRUE(screen.isEmpty());
}

TEST_F(LoadingScreenTest, DrawsBackgroundFadingLinesAndCentredTitle) {
    LoadingScreenRenderer screen;
    // The first call adds the line and the next is due at call 21 or later, so exactly one is
    // drawn.
    for (int i = 0; i < 10; ++i) {
        screen.update();
    }
    world.graphics.clear();
    screen.draw(&world.graphics);
    const auto& calls = world.graphics.calls();
    ASSERT_FALSE(calls.empty());
    // The 64 x 32 stand-in background: scaled (800 / 64, 600 / 32) x 1.2 in whole quotients,
    // then moved by half its size.
    ASSERT_EQ(calls[1].name, "preScale");
    EXPECT_FLOAT_EQ(calls[1].args[0], 12 * 1.2f);
    EXPECT_FLOAT_EQ(calls[1].args[1], 18 * 1.2f);
    ASSERT_EQ(calls[3].name, "drawImage");
    // The move is in screen pixels: had it been scaled too, x would be 32 x 14.4 = 460.8.
    auto centre = calls[3].transform.apply(0, 0);
    EXPECT_FLOAT_EQ(centre.first, 32);
    EXPECT_FLOAT_EQ(centre.second, 16);

    // The line's glyphs in white at the alpha of 9 fading calls; the title "Loading" (70 pixels)
    // centred at y 50, after colourisation went off.
    std::vector<const RecordingGraphics::Call*> glyphs = world.graphics.named("drawImage");
    const std::string phrase = screen.getLine(0)->getText().toUtf8();
    const int letters = static_cast<int>(phrase.size()); // the blank has a glyph too
    ASSERT_EQ(glyphs.size(), 1u + letters + 7u);
    EXPECT_TRUE(glyphs[1]->colorization);
    // Alpha is cut to a whole number and fills the top byte: 0.5 gives 127, so 0x7FFFFFFF.
    EXPECT_EQ(glyphs[1]->color, uint32_t(255.0f * screen.getAlpha(0)) << 24 | 0xFFFFFFu);
    const RecordingGraphics::Call* title = glyphs[1 + letters];
    EXPECT_FALSE(title->colorization);
    auto left = title->transform.apply(-5, 0); // the left edge of the first 10-pixel glyph
    EXPECT_FLOAT_EQ(left.first, 400 - 35);
    EXPECT_EQ(world.graphics.getTransformDepth(), 0);
}

class EmptyLoadingTextTest : public levelobjtest::LevelObjectTest {
protected:
    EmptyLoadingTextTest() { loadingText = ""; }
};

// With no phrases, an index taken modulo their count would divide by zero. The final draw() has no
// expectation; it just has to return.
TEST_F(EmptyLoadingTextTest, NoPhraseAddsNoLineAndNeverDividesByTheirCount) {
    LoadingScreenRenderer screen;
    EXPECT_TRUE(screen.getPhrases().empty());
    for (int i = 0; i < 100; ++i) {
        screen.update();
    }
    EXPECT_EQ(screen.getLineCount(), 0);
    EXPECT_TRUE(screen.isEmpty());
    screen.draw(&world.graphics);
}

} // namespace
