// The hand on its own, over a small level that answers from plain fields (FakeLevel below): it
// asks the level only what HandLevel offers, and previews what the attach rule makes of the
// level's candidates.
#include "game/levels/LevelHand.h"

#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/levels/HandLevel.h"
#include "physics/World.h"

#include "game/balls/BallTestKit.h"
#include "game/effects/AnimTestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using TeskLib::Vector2;

namespace {

// A level of balls and strands kept in lists, out of any world; the candidates of every ball
// are the ones the test sets.
class FakeLevel : public HandLevel {
public:
    // Strands go first because each one points at two balls. A list entry is owned from the moment
    // it is added, so a ball the test made is freed here and not by the test.
    ~FakeLevel() override {
        for (NolpStrand* strand : strands) {
            NolpStrand::destroy(strand);
        }
        for (NolpBall* ball : balls) {
            ball->removedFromLevel();
            delete ball;
        }
    }

    Tesk::Scene* getScene() const override { return scene; }
    LevelExit* getExit() const override { return nullptr; }
    bool isTowerLevel() const override { return false; }
    bool isLevelEnding() const override { return false; }
    bool isPanningEnabled() const override { return true; }
    bool isLetterboxShown() const override { return false; }
    bool getTextEffectsEnabled() const override { return false; }
    bool getStrandGeometry() const override { return false; }
    float getSnap() const override { return 0.0f; }
    float getTopBallY() const override { return 0.0f; }
    float getExitSearchDistance() const override { return 1e8f; }

    int getBallCount() const override { return int(balls.size()); }
    // There is no bounds check: the index has to lie from 0 to getBallCount() - 1.
    NolpBall* getBall(int index) const override { return balls[size_t(index)]; }
    int getStrandCount() const override { return int(strands.size()); }
    void addBall(NolpBall* ball) override { balls.push_back(ball); }
    bool addStrand(NolpStrand* strand) override {
        strands.push_back(strand);
        return true;
    }
    // The strand has to be in the list, since erase needs the position of a real element. Both
    // flags are ignored, and the strand is destroyed here, so the caller's pointer is dead
    // afterwards.
    void removeStrand(NolpStrand* strand, bool, bool) override {
        strands.erase(std::find(strands.begin(), strands.end(), strand));
        NolpStrand::destroy(strand);
    }
    bool admitToWorld(PhysTesk::World*, PhysTesk::Body*, const char*) override { return true; }

    // Fills the caller's array in the order the test chose, whichever ball is asked about. The
    // array needs room for the whole list; the tests set three at most.
    int findStrandCandidates(NolpBall*, NolpBall** out) override {
        for (size_t i = 0; i < candidates.size(); ++i) {
            out[i] = candidates[i];
        }
        return int(candidates.size());
    }
    // With no strand to walk on, the candidates alone decide what is previewed.
    NolpStrand* findWalkableStrandAt(const Vector2&) override { return nullptr; }
    void placeOnStrand(NolpBall*, NolpStrand*) override {}
    void turnIntoStrand(NolpBall*, NolpStrand*) override {}
    void detachFromStructure(NolpBall*, bool) override {}
    bool hasDiscoveredStructure() override { return true; }
    void updateExitDistances() override {}
    void setStrandsHighlighted(NolpBall*, bool) override {}
    void splatAt(const std::string&, const Vector2&, const Vector2&, int) override {}
    void addTextEffect(const std::string&, const Tesk::UString&, const std::string&, float, float,
                       float, float) override {}

    // Borrowed from the fixture and null until SetUp has run.
    Tesk::Scene* scene = nullptr;
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
    std::vector<NolpBall*> candidates;
};

class LevelHandTest : public ::testing::Test {
protected:
    void SetUp() override {
        level.scene = &scene;
        type = balltest::springType();
    }
    // The ball belongs to the level once added; a test keeps the pointer only to compare and to
    // place it among the candidates.
    NolpBall* ball(float x, float y) {
        NolpBall* b = new NolpBall("", type.get());
        b->setPosition(x, y);
        level.addBall(b);
        return b;
    }
    // The held ball's previews now, without pulling it (forced: not waiting for its tick).
    void preview(LevelHand& hand, NolpBall* held) {
        // The target is the ball's own position, which leaves no distance to pull over. The fifth
        // argument is the forcing one: with false there, BuildTest sees new previews on every
        // fourth update only.
        hand.setHeldBall(0, held);
        hand.updatePreview(0, held->getPosition(), true, false, true, 1e6f);
    }
    // Either order of the ends counts, so a test does not depend on which ball the hand names
    // first.
    bool joins(NolpStrand* strand, NolpBall* a, NolpBall* b) {
        return (strand->getBall1() == a && strand->getBall2() == b) ||
               (strand->getBall1() == b && strand->getBall2() == a);
    }

    // Members are destroyed in reverse order, so the level frees its balls and strands while the
    // scene, the type, the factories and the world still exist.
    animtest::AnimTestWorld world;
    balltest::FactoryScope factories;
    std::unique_ptr<BallTemplate> type;
    Tesk::Scene scene{"level", true};
    FakeLevel level;
};

// The candidates stand 80 apart with no strand between them. The single preview runs from a to b
// and leaves out the held ball, which would itself become that strand when dropped.
TEST_F(LevelHandTest, TwoUnjoinedCandidatesArePreviewedAsOneStrandBetweenThem) {
    NolpBall* a = ball(-40, 0);
    NolpBall* b = ball(40, 0);
    NolpBall* held = ball(0, 30);
    level.candidates = {a, b};
    LevelHand hand(level);
    preview(hand, held);
    // An assertion and not an expectation: the lines below read preview 0, which has to exist.
    ASSERT_EQ(1, hand.getPreviewCount(0));
    EXPECT_TRUE(joins(hand.getPreviewStrand(0, 0), a, b));
    EXPECT_FALSE(hand.getPreviewStrand(0, 0)->isEnabled()) << "a preview, not structure yet";
    hand.clearSlots();
}

// Three candidates rule out the bridge, although a and b stand exactly as in the test above.
// Preview i belongs to candidate i, so the order of the list is checked as well.
TEST_F(LevelHandTest, OtherwiseEachCandidateIsPreviewedFromTheHeldBall) {
    NolpBall* a = ball(-40, 0);
    NolpBall* b = ball(40, 0);
    NolpBall* c = ball(0, -40);
    NolpBall* held = ball(0, 30);
    level.candidates = {a, b, c};
    LevelHand hand(level);
    preview(hand, held);
    ASSERT_EQ(3, hand.getPreviewCount(0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(joins(hand.getPreviewStrand(0, i), held, level.candidates[size_t(i)])) << i;
    }
    // Emptied before a second hand takes the same held ball.
    hand.clearSlots();

    // A pair that a strand joins already is no bridge: the held ball reaches both.
    level.addStrand(new NolpStrand(type.get(), a, b));
    // The balls and their places are those of the bridge case; the strand just added is the one
    // difference, and it turns one preview into two.
    level.candidates = {a, b};
    LevelHand second(level);
    preview(second, held);
    ASSERT_EQ(2, second.getPreviewCount(0));
    EXPECT_TRUE(joins(second.getPreviewStrand(0, 0), held, a));
    EXPECT_TRUE(joins(second.getPreviewStrand(0, 1), held, b));
    second.clearSlots();
}

} // namespace
