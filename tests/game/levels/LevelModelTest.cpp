/*
 * Checks what a level holds and lets go of: cursor slots, balls, exit, pipe, fires, button state,
 * text effects and its name in the level registry. Each test builds a LevelModel on the stack,
 * gives it a scene if it needs one, calls it and then looks at the scene, the physics world or the
 * registry for the effect. Where there is a scene it is declared before the level, so the level is
 * destroyed first and can still take its objects out. What the level owns is left to its
 * destructor, and a leak would show under ASan.
 */
#include "game/levels/LevelModel.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/TextEffect.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"
#include "support/TestAssert.h"

#include "game/balls/BallTestKit.h"
#include "game/effects/AnimationTestKit.h"
#include "LevelObjectTestKit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each n gives its own non-null address, 0x1010 for 1 and 0x1020 for 2, so slots can be told apart
// without building balls. No ball lies there: such a pointer may go only to code that stores,
// compares or overwrites it.
NolpBall* fakeBall(int n) {
    // Only compared, never used.
    return reinterpret_cast<NolpBall*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// The level objects' world: the exit's counter needs its fonts.
class LevelModelTest : public levelobjtest::LevelObjectTest {
protected:
    FakeEnvironment& env = world.env;
    RecordingGraphics& graphics = world.graphics;
    balltest::FactoryScope factories; // for the balls the tests make
};

TEST_F(LevelModelTest, StartsEmptyWithNormalSpeed) {
    LevelModel level;
    EXPECT_EQ(level.getScene(), nullptr);
    EXPECT_EQ(level.getTankScene(), nullptr);
    EXPECT_EQ(level.getExit(), nullptr);
    EXPECT_EQ(level.getPipe(), nullptr);
    EXPECT_FALSE(level.getStrandGeometry());
    EXPECT_FLOAT_EQ(level.getBallSpeedFactor(), 1.0f);
    for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
        EXPECT_EQ(level.getHeldBall(cursor), nullptr);
        EXPECT_EQ(level.getHoveredBall(cursor), nullptr);
    }
}

TEST_F(LevelModelTest, CursorSlotsHoldTheirOwnBalls) {
    LevelModel level;
    // Written through the hand and read through the level: both must reach the same slots. Held
    // and hovered balls are kept apart, so cursor 2 holds a ball and still hovers over none.
    level.getHand().setHeldBall(2, fakeBall(1));
    level.getHand().setHoveredBall(3, fakeBall(2));
    EXPECT_EQ(level.getHeldBall(2), fakeBall(1));
    EXPECT_EQ(level.getHoveredBall(2), nullptr);
    EXPECT_EQ(level.getHoveredBall(3), fakeBall(2));
}

TEST_F(LevelModelTest, CursorOutsideTheFourIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    LevelModel level;
    ZV_EXPECT_ASSERT(level.getHeldBall(4));
    ZV_EXPECT_ASSERT(level.getHoveredBall(-1));
}

TEST_F(LevelModelTest, FindClosestBallsClearsTheOutListAndFindsNoneYet) {
    LevelModel level;
    // Filled with non-null pointers first, so a null afterwards proves that the call wrote the
    // slot.
    NolpBall* out[3] = {fakeBall(1), fakeBall(2), fakeBall(3)};
    EXPECT_EQ(level.findClosestBalls(TeskLib::Vector2(0, 0), out, 2, false, false, -1.0f, nullptr),
              0);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], fakeBall(3)); // beyond the count: untouched
}

TEST_F(LevelModelTest, OwnsExitPipeFiresAndTankSceneAndTakesThemOutOfTheScene) {
    Tesk::Scene scene("level", false);
    {
        // The inner block ends the level while the scene lives on, so the check after it sees what
        // the level's destructor took out.
        LevelModel level;
        level.setScene(&scene);
        level.setExit(new LevelExit(10, 20, 30));
        level.setTankScene(new Tesk::Scene("tank", false));
        Pipe* pipe = new Pipe("NORMAL");
        level.setPipe(pipe);
        Fire* fire = new Fire("", "", 40.0f, 0.0f);
        level.addFire(fire);
        EXPECT_EQ(level.getPipe(), pipe);
        EXPECT_TRUE(scene.hasObject(pipe));
        EXPECT_TRUE(scene.hasObject(fire));
        EXPECT_FLOAT_EQ(level.getExit()->getRadius(), 30.0f);
    }
    EXPECT_TRUE(scene.getObjects().empty()); // and ASan finds nothing left over
}

TEST_F(LevelModelTest, ButtonsSwitchTheTerminalButton) {
    Tesk::Scene scene("level", false);
    LevelModel level;
    // The level is never handed the button, so it has to reach it through this scene. The on or
    // off state is also kept in the HUD, which is asked separately below.
    level.setScene(&scene);
    Tesk::ButtonGizmo* button =
        new Tesk::ButtonGizmo("pterminalbutton", nullptr, nullptr, nullptr, nullptr, 1.0f);
    scene.addObject(button);
    level.setButtonsEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(level.getHud().getButtonsEnabled());
    level.setButtonsEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(LevelModelTest, LevelNameComesFromTheRegistry) {
    LevelFactory::create();
    LevelModel level;
    LevelModel other;
    // The registry does not own what it lists: both levels are locals, and GoingUp is still
    // registered when the factory is destroyed, so the factory must not delete them.
    LevelFactory::instance()->registerLevel("GoingUp", &level);
    LevelFactory::instance()->registerLevel("Tumbler", &other);
    EXPECT_EQ(level.getLevelName(), "GoingUp");
    EXPECT_EQ(LevelFactory::instance()->getLevelName(&other), "Tumbler");
    EXPECT_EQ(LevelFactory::instance()->getLevel("Tumbler"), &other);
    LevelFactory::instance()->unregisterLevel(&other);
    EXPECT_EQ(LevelFactory::instance()->getLevel("Tumbler"), nullptr);
    LevelFactory::destroy();
}

TEST_F(LevelModelTest, NameOfALevelTheRegistryDoesNotHoldIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    LevelFactory::create();
    LevelModel level;
    // The factory exists but was never told of this level, so what fails is the missing entry and
    // not a missing registry.
    ZV_EXPECT_ASSERT(level.getLevelName());
    LevelFactory::destroy();
}

// A ball type the level can hold; static types (no motor, no body) stand where they are put.
std::unique_ptr<BallTemplate> ballType(bool isStatic, bool grumpy = false) {
    auto t = std::make_unique<BallTemplate>();
    t->name = grumpy ? "Grump" : "Blob";
    t->shapeWidth = 20;
    t->shapeHeight = 20;
    t->mass = 10;
    t->towermass = 10;
    t->dragmass = 10;
    t->isStatic = isStatic;
    t->grumpy = grumpy;
    return t;
}

TEST_F(LevelModelTest, FindClosestBallsTakesTheNearestAttachableBallsInOrder) {
    Tesk::Scene scene("level", true);
    auto peg = ballType(true);
    auto grump = ballType(true, true);
    auto loose = ballType(false);
    auto catcher = ballType(false);
    catcher->fallingattachment = true;
    LevelModel level;
    level.setScene(&scene);
    // The level owns each ball once addBall has taken it; the returned pointers are only for
    // comparing and for small changes while the level lives.
    auto add = [&](const BallTemplate* t, float x) {
        NolpBall* b = new NolpBall("", t);
        b->setPosition(x, 0);
        level.addBall(b);
        return b;
    };
    NolpBall* far = add(peg.get(), 50);
    NolpBall* near = add(peg.get(), 10);
    NolpBall* tie = add(peg.get(), -10); // as near as `near`, added later
    NolpBall* grumpy = add(grump.get(), 5);
    NolpBall* unattached = add(loose.get(), 1); // falling, no strand: not attachable
    NolpBall* falling = add(catcher.get(), 30); // falling with fallingattachment: taken
    NolpBall* sleeping = add(peg.get(), 2);
    // At distance 2 this ball would come before near in every case, so its absence shows that
    // undiscovered balls are passed over.
    sleeping->setDiscovered(false);
    // One search from (0, 0); a negative maxDistance sets no limit. The distances are grumpy 5,
    // near 10, tie 10, falling 30 and far 50. Count 3 gives near, tie, falling, as equal distances
    // keep the order of adding. A limit of 12 cuts off 30 and 50, so asking for 5 gives two.
    // Grumpy balls count only when the flag is set, and when near is excluded the next ones move
    // up.
    struct Case {
        int count;
        bool grumpy;
        float maxDistance;
        const NolpBall* excluded;
        std::vector<NolpBall*> expected;
    } cases[] = {
        {3, false, -1.0f, nullptr, {near, tie, falling}},
        {2, true, -1.0f, nullptr, {grumpy, near}},
        {5, false, 12.0f, nullptr, {near, tie}},
        {2, false, -1.0f, near, {tie, falling}},
        {6, false, -1.0f, nullptr, {near, tie, falling, far}},
    };
    for (const Case& c : cases) {
        NolpBall* out[6];
        // The call must null the slots it cannot fill: asking for 6 finds 4, so out[4] and out[5]
        // have to change from this filler to null.
        std::fill(std::begin(out), std::end(out), fakeBall(9));
        const int found = level.findClosestBalls(TeskLib::Vector2(0, 0), out, c.count, c.grumpy,
                                                 false, c.maxDistance, c.excluded);
        ASSERT_EQ(static_cast<int>(c.expected.size()), found) << "count " << c.count;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(i < found ? c.expected[i] : nullptr, out[i]) << "slot " << i;
        }
    }
    // Assuming attachment, a loose ball counts as attachable.
    NolpBall* out[1];
    EXPECT_EQ(1,
              level.findClosestBalls(TeskLib::Vector2(0, 0), out, 1, false, true, -1.0f, nullptr));
    EXPECT_EQ(unattached, out[0]);
}

TEST_F(LevelModelTest, AddedBallsLiveInTheScenesWorldUntilTheLevelGoes) {
    Tesk::Scene scene("level", true);
    auto t = ballType(false);
    // Made outside the block because it outlives the level: removeBall gives a ball back to the
    // caller, who deletes it at the end, while its type t is still there.
    NolpBall* kept = new NolpBall("", t.get());
    {
        LevelModel level;
        level.setScene(&scene);
        NolpBall* b = new NolpBall("", t.get());
        level.addBall(b);
        level.addBall(kept);
        EXPECT_TRUE(b->isInWorld(scene.getWorld()));
        EXPECT_EQ(&scene, b->getLevelScene()) << "told it is in the level";
        ASSERT_EQ(2, level.getBallCount());
        level.removeBall(kept);
        EXPECT_EQ(1, level.getBallCount());
        EXPECT_FALSE(kept->isInWorld());
        EXPECT_EQ(nullptr, kept->getLevelScene());
        level.removeBall(kept); // not there: nothing
    }
    EXPECT_EQ(0, scene.getWorld()->getBodyCount()) << "the level deleted its ball";
    delete kept;
}

TEST_F(LevelModelTest, TextEffectShowsItsLabelWhileTheAnimationRuns) {
    // Alpha falls from 255 to 0 over one second, which sets the times used below. The form fetched
    // must have the same offset width that the parser is told.
    const animtest::CompiledForms& forms =
        animtest::compileSource("<animation><track type=\"alpha\"><key time=\"0\" alpha=\"255\"/>"
                                "<key time=\"1\" alpha=\"0\"/></track></animation>");
    ASSERT_TRUE(forms.ok);
    auto record = animtest::parseForm(forms.form(AnimationRecord::nativeOffsetWidth()),
                                      AnimationRecord::nativeOffsetWidth());
    ASSERT_NE(nullptr, record);
    Tesk::Scene scene("level", false);
    LevelModel level;
    level.setScene(&scene);
    level.setTextColor(0xFF102030u);
    // createTextEffect only builds: the effect does not join the level's list, and the caller owns
    // it.
    TextEffect* effect = level.createTextEffect("FONT_OUTLINE_18", Tesk::UString("!"), "", false,
                                                level.getTextColor(), 40, 50, 1.0f, -1.0f, 5.0f);
    delete effect; // never ticked: nothing was shown, nothing leaks
    TextEffect text(&scene, nullptr, Tesk::UString("!"), new ImageAnimation(record), false, 40, 50,
                    1.0f, -1.0f, 5.0f);
    text.setColor(0xFF102030u);
    LabelGizmo* label = text.getLabel();
    EXPECT_FALSE(scene.hasObject(label)) << "shown from the first tick";
    // The animation runs from this first tick, at 1000 ms. At 1500 it is halfway and tick returns
    // false; at 2100 it has run 1.1 seconds, so tick returns true and takes the label out of the
    // scene.
    env.setTimeMs(1000);
    EXPECT_FALSE(text.tick());
    EXPECT_TRUE(scene.hasObject(label));
    EXPECT_EQ(0xFF102030u, label->getColor());
    EXPECT_FLOAT_EQ(40.0f, label->getPosition().x);
    env.setTimeMs(1500);
    EXPECT_FALSE(text.tick());
    env.setTimeMs(2100);
    EXPECT_TRUE(text.tick()) << "the animation has ended";
    EXPECT_FALSE(scene.hasObject(label));
    EXPECT_TRUE(text.tick());
}

TEST_F(LevelModelTest, LevelKeepsItsTextEffectsUntilTheyFinish) {
    Tesk::Scene scene("level", false);
    LevelModel level;
    level.setScene(&scene);
    // No such animation: the effect shows nothing and ends at its first tick.
    level.addTextEffect("FONT_OUTLINE_18", Tesk::UString("!"), "nosuchanimation", 0, 0, -1.0f, 0.0f);
    ASSERT_EQ(1u, level.getTextEffects().size());
    // Finished effects leave the list during this call, so no iterator into the list may be kept
    // across it.
    level.tickTextEffects();
    EXPECT_TRUE(level.getTextEffects().empty());
    level.addTextEffect("FONT_OUTLINE_18", Tesk::UString("?"), "nosuchanimation", 0, 0, -1.0f, 0.0f);
    // ... and one still listed when the level goes is cancelled and deleted with it (ASan).
}

} // namespace
