/*
 * Checks the counter that shows "3 of 12 collected" in the bottom right corner of the screen.
 * Adding it to a scene makes and places its four labels, and removing it drops them again.
 * `ballCollected` reads the new count from the level, updates the number and colours, and starts a
 * swell when the count is beyond the requirement; `tick` then lets the swell fade and `draw`
 * applies it. The tests therefore set the level's counts before they call `add` or
 * `ballCollected`.
 */
#include "game/levels/CollectedGizmo.h"

#include "engine/scene/Scene.h"
#include "game/effects/LabelGizmo.h"

#include "LevelObjectTestKit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class CollectedGizmoTest : public levelobjtest::LevelObjectTest {
protected:
    // Screen size, inset and level counts have to be set before this call, because the labels are
    // laid out when the counter enters the scene. Ownership stays with the fixture.
    CollectedGizmo* add(int required) {
        counter = new CollectedGizmo(required);
        scene.addObject(counter);
        return counter;
    }
    // Removing an object does not delete it, so the test does both, in that order and before the
    // base class takes its world down. A test that has already deleted its counter sets the
    // pointer to null to skip this.
    void TearDown() override {
        if (counter != nullptr) {
            scene.removeObject(counter);
            delete counter;
        }
        LevelObjectTest::TearDown();
    }
    std::string text(int i) const { return counter->getLabel(i)->getText().toUtf8(); }

    Tesk::Scene scene{"level", false};
    CollectedGizmo* counter = nullptr;
};

// Each label is right-aligned, so the row is worked out from its end: 800 - 100 = 700 for
// "collected", then 700 - 90 - 6 = 604 for "12", 604 - 26 = 578 for "of" and 578 - 26 = 552 for
// "3". An inset of 10 moves the row 10 left and 10 up.
TEST_F(CollectedGizmoTest, RowEndsAHundredPixelsLeftOfTheCornerNumbersFourPixelsLower) {
    struct Case {
        int inset, width;
        float x[4], y[4];
    } cases[] = {
        // "3" 10, "of" 20, "12" 20, "collected" 90 pixels wide; 6 apart.
        {0, 800, {552, 578, 604, 700}, {604, 600, 604, 600}},
        {10, 1000, {742, 768, 794, 890}, {594, 590, 594, 590}},
    };
    for (const Case& c : cases) {
        world.env.setUiInset(c.inset);
        world.graphics.setSize(c.width, 600);
        level.ballsCollected = 3;
        level.ballsRequired = 12;
        add(12);
        EXPECT_EQ(text(0), "3");
        EXPECT_EQ(text(1), "of");
        EXPECT_EQ(text(2), "12");
        EXPECT_EQ(text(3), "collected");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(counter->getLabel(i)->getPosition(), TeskLib::Vector2(c.x[i], c.y[i])) << i;
            EXPECT_EQ(counter->getLabel(i)->getColor(), CollectedGizmo::DIM_COLOR);
        }
        scene.removeObject(counter);
        EXPECT_EQ(counter->getLabel(0), nullptr);
        delete counter;
        counter = nullptr;
    }
}

// Reaching 4 of 4 only changes the colour and the swell stays 1; the fifth ball sets it to 1.5.
// Each tick keeps 95 percent of the excess: 1 + 0.5 * 0.95 = 1.475.
TEST_F(CollectedGizmoTest, MeetingTheRequirementLightsTheLabelsAndEachBallBeyondSwells) {
    level.ballsRequired = 4;
    level.ballsCollected = 3;
    add(4);
    counter->ballCollected();
    EXPECT_EQ(counter->getLabel(3)->getColor(), CollectedGizmo::DIM_COLOR);
    level.ballsCollected = 4;
    counter->ballCollected();
    EXPECT_EQ(text(0), "4");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(counter->getLabel(i)->getColor(), CollectedGizmo::MET_COLOR);
    }
    EXPECT_FLOAT_EQ(counter->getSwell(), 1.0f);
    level.ballsCollected = 5;
    counter->ballCollected();
    EXPECT_EQ(text(0), "5");
    EXPECT_FLOAT_EQ(counter->getSwell(), 1.5f);
    counter->tick();
    EXPECT_FLOAT_EQ(counter->getSwell(), 1.475f);
    // With the tick above this makes 60, after which the excess is 0.5 * 0.95^60, about 0.023.
    for (int i = 1; i < 60; ++i) {
        EXPECT_FALSE(counter->tick());
    }
    EXPECT_NEAR(counter->getSwell(), 1.0f + 0.5f * std::pow(0.95f, 60.0f), 1e-4);
    EXPECT_NEAR(counter->getSwell(), 1.02f, 0.01f);
}

// Zero collected already equals zero required, so the labels are lit on being added, without any
// `ballCollected`.
TEST_F(CollectedGizmoTest, NothingRequiredIsMetFromTheStart) {
    level.ballsRequired = 0;
    add(0);
    EXPECT_EQ(counter->getLabel(0)->getColor(), CollectedGizmo::MET_COLOR);
    EXPECT_EQ(text(0), "0");
}

// With 2 of 1 collected the swell is 1.5, so the 10 by 20 glyph of the number is drawn 15 by 30
// and grows to the left of its fixed right edge.
TEST_F(CollectedGizmoTest, SwellScalesTheCollectedNumberAboutItsOwnCorner) {
    level.ballsRequired = 1;
    level.ballsCollected = 2;
    add(1);
    counter->ballCollected();
    world.graphics.clear();
    counter->draw(&world.graphics, nullptr);
    // One "drawImage" per glyph: "2", "of", "1", "collected".
    std::vector<const RecordingGraphics::Call*> glyphs = world.graphics.named("drawImage");
    ASSERT_EQ(glyphs.size(), 1u + 2u + 1u + 9u);
    // The right-aligned "2" ends at its label's position whatever the swell: its glyph's far
    // edge keeps its place, its size is 1.5 times.
    TeskLib::Vector2 at = counter->getLabel(0)->getPosition();
    auto corner = glyphs[0]->transform.apply(5, 10); // bottom right of a 10 x 20 glyph
    auto origin = glyphs[0]->transform.apply(-5, -10);
    EXPECT_NEAR(corner.first - origin.first, 15.0, 1e-3);
    EXPECT_NEAR(corner.second - origin.second, 30.0, 1e-3);
    EXPECT_NEAR(corner.first, at.x, 1e-3);
    // Glyph 4 is the first letter of "collected", after one for "2", two for "of" and one for "1".
    // It keeps its width of 10, so the swell does not reach the other labels.
    auto word = glyphs[4]->transform.apply(5, 10);
    auto wordOrigin = glyphs[4]->transform.apply(-5, -10);
    EXPECT_NEAR(word.first - wordOrigin.first, 10.0, 1e-3);
    EXPECT_EQ(world.graphics.getTransformDepth(), 0);

    counter->setVisible(false);
    world.graphics.clear();
    counter->draw(&world.graphics, nullptr);
    EXPECT_TRUE(world.graphics.calls().empty());
}

// The copy is in no scene yet, which is why it has no labels, and it starts at rest although its
// source is swollen.
TEST_F(CollectedGizmoTest, CopyHasTheRequirementAndNeitherSwellNorLabels) {
    level.ballsRequired = 1;
    level.ballsCollected = 2;
    add(1);
    counter->ballCollected();
    TeskLib::CloneMap map;
    std::unique_ptr<CollectedGizmo> copy(counter->clone(&map));
    EXPECT_EQ(map[counter], copy.get());
    EXPECT_EQ(copy->getRequired(), 1);
    EXPECT_FLOAT_EQ(copy->getSwell(), 1.0f);
    EXPECT_EQ(copy->getLabel(0), nullptr);
    EXPECT_TRUE(copy->isTransient());
}

} // namespace
