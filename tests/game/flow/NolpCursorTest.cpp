// The cursor's formulas (edge fade, trail smoothing, copy scales, the hinge-drag line) and its
// trail bookkeeping, without a window.
#include "game/flow/NolpCursor.h"

#include "support/FakeEnvironment.h"
#include "support/RecordingGraphics.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using TeskLib::Vector2;

TEST(NolpCursorFormulas, EdgeFadeOfAGuestMouse) {
    struct Case {
        float x, y, width, height, alpha;
    } cases[] = {
        {400, 300, 800, 600, 300.0f / 420.0f}, // the centre of 800 x 600
        {-1, 300, 800, 600, 0.0f},             // left of the window
        {801, 300, 800, 600, 0.0f},            // right of it
        {400, 601, 800, 600, 0.0f},            // below it
        {42, 300, 800, 600, 0.1f},             // near the left edge
        {760, 500, 800, 600, 40.0f / 420.0f},  // near the right edge
        {533, 300, 1066, 600, 300.0f / 420.0f},
        {533, 100, 1066, 600, 100.0f / 420.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.alpha, NolpCursor::edgeAlpha(c.x, c.y, c.width, c.height), 1e-6f)
            << c.x << "," << c.y;
    }
}

TEST(NolpCursorFormulas, AMouseAtRestDrawsEveryCopyAtFullSize) {
    Vector2 trail[NolpCursor::TRAIL_LENGTH];
    for (Vector2& p : trail) {
        p = Vector2(120, 80);
    }
    for (float size : {1.0f, 0.7f}) {
        const int f = NolpCursor::smoothTrail(trail, size);
        EXPECT_EQ(23, f);
        for (int k = 0; k < NolpCursor::TRAIL_LENGTH; ++k) {
            EXPECT_FLOAT_EQ(0.7f * size, NolpCursor::trailScale(k, f, size));
        }
    }
}

TEST(NolpCursorFormulas, AFastMovePullsTheTrailTogether) {
    Vector2 trail[NolpCursor::TRAIL_LENGTH];
    for (Vector2& p : trail) {
        p = Vector2(100, 100);
    }
    trail[0] = Vector2(150, 100); // 50 pixels in one update
    for (float size : {1.0f, 0.7f}) {
        Vector2 t[NolpCursor::TRAIL_LENGTH];
        std::copy(trail, trail + NolpCursor::TRAIL_LENGTH, t);
        EXPECT_EQ(1, NolpCursor::smoothTrail(t, size));
        // A point farther than 5 x size lands at 3.5 x size; a nearer one stays where it is.
        int pulled = 0;
        for (int i = 1; i < NolpCursor::TRAIL_LENGTH; ++i) {
            const float d = (t[i] - t[i - 1]).length();
            EXPECT_LE(d, 5.0f * size) << i;
            if (std::fabs(d - 3.5f * size) < 1e-3f) {
                ++pulled;
            }
        }
        EXPECT_EQ(int(50.0f / (3.5f * size) - 0.5f), pulled) << size;
        EXPECT_NEAR(150.0f - 3.5f * size, t[1].x, 1e-4f);
        EXPECT_FLOAT_EQ(100.0f, t[1].y);
    }
    // Behind the first moved point the copies shrink by 0.96 a step.
    EXPECT_FLOAT_EQ(0.7f, NolpCursor::trailScale(1, 1, 1.0f));
    EXPECT_FLOAT_EQ(0.7f * 0.96f * 0.96f, NolpCursor::trailScale(3, 1, 1.0f));
}

TEST(NolpCursorFormulas, CoreAndLineScales) {
    EXPECT_FLOAT_EQ(float(std::pow(double(0.9f * 0.7f), 1.3)), NolpCursor::coreScale(0.7f));
    EXPECT_FLOAT_EQ(0.7f * float(std::pow(0.96, 24.0)), NolpCursor::lineScale(0));
    EXPECT_FLOAT_EQ(0.7f * 0.96f, NolpCursor::lineScale(23));
    for (int k = 1; k < NolpCursor::TRAIL_LENGTH; ++k) {
        EXPECT_GT(NolpCursor::lineScale(k), NolpCursor::lineScale(k - 1)); // grows to the mouse
    }
}

TEST(NolpCursorFormulas, TheHingeDragLineIsCutTo100Pixels) {
    Vector2 trail[NolpCursor::TRAIL_LENGTH];
    NolpCursor::layLine(trail, Vector2(200, 200), Vector2(500, 200)); // 300 pixels away
    EXPECT_FLOAT_EQ(200.0f, trail[0].x);
    for (int k = 0; k < NolpCursor::TRAIL_LENGTH; ++k) {
        EXPECT_NEAR(200.0f + 100.0f * float(k) / 24.0f, trail[k].x, 1e-4f);
        EXPECT_FLOAT_EQ(200.0f, trail[k].y);
    }
    NolpCursor::layLine(trail, Vector2(0, 0), Vector2(0, 48)); // short: kept
    EXPECT_NEAR(46.0f, trail[23].y, 1e-4f);
}

TEST(NolpCursor, UpdateShiftsTheTrailAndWarnsOnceWithoutItsImage) {
    FakeEnvironment env; // no resources: the image is missing
    NolpCursor cursor(2);
    EXPECT_EQ(1, env.countLogLines("WARNING: NolpCursor: image IMAGE_GLOBAL_CURSOR_CIRCLE"));
    for (int i = 0; i < 30; ++i) {
        cursor.update(Vector2(float(i), 0));
    }
    EXPECT_FLOAT_EQ(29.0f, cursor.getTrailPoint(0).x);
    EXPECT_FLOAT_EQ(6.0f, cursor.getTrailPoint(23).x);
    RecordingGraphics graphics;
    cursor.draw(&graphics, nullptr);
    EXPECT_TRUE(graphics.calls().empty());
    EXPECT_EQ(1, env.countLogLines("WARNING"));
    EXPECT_EQ(nullptr, cursor.clone());
    EXPECT_FALSE(cursor.tick());
    EXPECT_TRUE(cursor.getDeleteWhenFinished());
}

} // namespace
