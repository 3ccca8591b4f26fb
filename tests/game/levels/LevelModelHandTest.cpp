// The player's hand on a level: hovering, dragging, tearing off, the slingshot, strand
// building and the drop, balls attaching and walking by themselves, the retry hint, the tank's
// continue button and the level's buttons laid out again (the HUD alone: LevelHudTest). Balls
// stand in a bare physics world (no gravity, never stepped), so every position is where the test
// put it; the mice are real Tesk::Mouse objects of the fake environment.
#include "game/levels/LevelModel.h"

#include "engine/core/Mouse.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "support/FakeGameServices.h"

#include "game/balls/BallTestKit.h"
#include "game/effects/AnimTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using TeskLib::Vector2;

namespace {

// The rising sounds of the slingshot band.
std::string flingSounds() {
    std::string sounds;
    for (int i = 0; i <= 9; ++i) {
        sounds += "<Sound id='SOUND_GLOBAL_FLING" + std::to_string(i) + "' path='fling'/>";
    }
    return sounds;
}

class HandTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.storage.addFile("properties/text.xml",
                              "<strings><string id='RETRY_BUTTON_TEXT' text='Retry'/></strings>");
        world.reloadResources();
        world.addFont("fonts/test");
        world.setImageSize("menu", 80, 38);
        world.setImageSize("retry", 100, 40);
        world.loadGroup(
            "res/hand.resrc",
            std::string("<m><Resources id='hand'><Font id='FONT_OUTLINE_18' path='fonts/test'/>"
                        "<Image id='IMAGE_GLOBAL_MENU_BUTTON_UP' path='menu'/>"
                        "<Image id='IMAGE_GLOBAL_UI_RETRY_UP_TRANSPARENT' path='retry'/>"
                        "<Image id='IMAGE_GLOBAL_UI_RETRY_OVER' path='retry'/>") +
                flingSounds() + "</Resources></m>",
            "hand");
        world.game.setState(GameState::LEVEL);
        level.setScene(&scene);
        type = balltest::springType();
        type->climbspeed = 1.0f;
        type->strandMaxLen1 = 120;
        type->detachStrandMaxLen = 50;
    }
    void TearDown() override { world.resources->unloadResourceGroup("hand"); }

    NolpBall* ball(float x, float y, const BallTemplate* t = nullptr) {
        NolpBall* b = new NolpBall("", t != nullptr ? t : type.get());
        b->setPosition(x, y);
        level.addBall(b);
        return b;
    }
    NolpStrand* join(NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(a->getType(), a, b);
        s->setEnabled(true);
        level.addStrand(s);
        return s;
    }
    // Puts the cursor's mouse, connected and in the window, over a world point.
    void pointAt(int cursor, const Vector2& p) {
        Tesk::Mouse* mouse = world.mice[cursor].get();
        mouse->setConnected(true);
        mouse->enter();
        const Vector2 s = scene.getCamera()->worldToScreen(p, 0.0f);
        mouse->move(int(std::lround(s.x)), int(std::lround(s.y)));
    }
    Vector2 cursorWorld(int cursor) {
        Vector2 p;
        EXPECT_TRUE(level.getHand().getCursorWorldPosition(cursor, &p));
        return p;
    }
    // A held ball, as a press would leave it.
    NolpBall* hold(int cursor, NolpBall* b) {
        level.getHand().pickUpBall(cursor, b, false);
        return b;
    }

    animtest::AnimTestWorld world;
    balltest::FactoryScope factories;
    std::unique_ptr<BallTemplate> type;
    Tesk::Scene scene{"level", true};
    LevelModel level;
};

// --- hover ---

TEST_F(HandTest, BallChoicePrefersFreeThenDraggableThenNearest) {
    auto heavy = balltest::springType("Heavy");
    heavy->draggable = false;
    NolpBall* free = ball(0, 0);
    NolpBall* stuck = ball(10, 0, heavy.get()); // free, undraggable, nearer to (8, 0)
    NolpBall* a = ball(6, 0);                   // attached, nearest of all
    NolpBall* b = ball(6, 200);
    join(a, b);
    struct Case {
        bool strands, noStrands, undraggable;
        NolpBall* expected;
    } cases[] = {
        {false, true, false, free}, // the undraggable one does not qualify
        {false, true, true, free},  // qualifies, but a draggable ball beats it
        {true, false, false, a},    // attached balls only when asked for
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, level.getHand().findBallAt(c.strands, c.noStrands, c.undraggable,
                                                         false, false, {8, 0}));
    }
    heavy->draggable = true;
    EXPECT_EQ(stuck,
              level.getHand().findBallAt(false, true, false, false, false, {8, 0})); // nearer wins
}

TEST_F(HandTest, HoverSticksWithinTheMarginOfItsBall) {
    // A ball 30 wide: the cursor stays on it within 15 + 60 of its centre (15 + 30 attached),
    // even with another ball nearer.
    struct Case {
        bool attached;
        float x;
        bool stays;
    } cases[] = {{false, 70, true}, {false, 80, false}, {true, 40, true}, {true, 50, false}};
    for (const Case& c : cases) {
        Tesk::Scene freshScene("level", true);
        LevelModel fresh;
        fresh.setScene(&freshScene);
        NolpBall* held = new NolpBall("", type.get());
        fresh.addBall(held);
        if (c.attached) {
            NolpBall* other = new NolpBall("", type.get());
            other->setPosition(0, -100);
            fresh.addBall(other);
            NolpStrand* s = new NolpStrand(type.get(), held, other);
            fresh.addStrand(s);
        }
        NolpBall* near = new NolpBall("", type.get());
        near->setPosition(c.x + 5, 0);
        fresh.addBall(near);
        if (c.attached) { // free balls come first: the rival is attached as well
            NolpBall* other = new NolpBall("", type.get());
            other->setPosition(c.x + 5, -100);
            fresh.addBall(other);
            fresh.addStrand(new NolpStrand(type.get(), near, other));
        }
        world.mice[0]->enter();
        const Vector2 s0 = freshScene.getCamera()->worldToScreen({0, 0}, 0);
        world.mice[0]->move(int(s0.x), int(s0.y));
        fresh.getHand().updateHover(0, nullptr);
        ASSERT_EQ(held, fresh.getHoveredBall(0));
        const Vector2 s1 = freshScene.getCamera()->worldToScreen({c.x, 0}, 0);
        world.mice[0]->move(int(s1.x), int(s1.y));
        fresh.getHand().updateHover(0, nullptr);
        EXPECT_EQ(c.stays ? held : near, fresh.getHoveredBall(0)) << c.x;
    }
}

TEST_F(HandTest, NoHoverWithoutAMouseInTheWindowOrForABallInThePipe) {
    NolpBall* b = ball(0, 0);
    level.getHand().updateHover(1, nullptr); // mouse 1 is not connected
    EXPECT_EQ(nullptr, level.getHoveredBall(1));
    pointAt(0, {0, 0});
    b->setState(NolpBall::PIPE);
    level.getHand().updateHover(0, nullptr);
    EXPECT_EQ(nullptr, level.getHoveredBall(0));
    b->setState(NolpBall::FALLING);
    level.getHand().updateHover(0, nullptr);
    EXPECT_EQ(b, level.getHoveredBall(0));
    world.mice[0]->leave();
    level.getHand().updateHover(0, nullptr);
    EXPECT_EQ(nullptr, level.getHoveredBall(0));
}

// --- picking up and dragging ---

TEST_F(HandTest, DragForcePullsByAFifthOfMassTimesDistanceCappedAndDamped) {
    // Held balls weigh their type's dragmass (60).
    struct Case {
        bool hinge;
        Vector2 delta, velocity;
        float cap;
        Vector2 expected;
    } cases[] = {
        {false, {10, 0}, {0, 0}, 1e30f, {120, 0}},
        {false, {100, 0}, {0, 0}, 500, {500, 0}},
        {false, {0, 0}, {5, 0}, 1e30f, {-0.6f * 60 * 5, 0}},
        // Hinged: measured from the grab point (10, 0), damped by 0.4 and lifted by 30 there.
        {true, {20, 0}, {0, 0}, 1e30f, {120, 30}},
        {true, {10, 0}, {5, 0}, 1e30f, {-0.4f * 60 * 5, 30}},
        {true, {110, 0}, {5, 0}, 600, {600 - 0.4f * 60 * 5 * 0.5f, 30}},
    };
    for (const Case& c : cases) {
        type->hingedrag = c.hinge;
        type->maxdragforce = c.cap;
        NolpBall* b = ball(0, 0);
        pointAt(0, {10, 0});
        hold(0, b);
        ASSERT_EQ(NolpBall::DRAGGING, b->getState());
        b->setLinearVelocity(c.velocity);
        b->resetAccumulatedForce();
        level.getHand().applyDragForce(b, c.delta);
        EXPECT_NEAR(c.expected.x, b->getAccumulatedForce().x, 0.01f) << c.delta.x;
        EXPECT_NEAR(c.expected.y, b->getAccumulatedForce().y, 0.01f) << c.delta.x;
        level.releaseBall(0, b->getPosition(), false);
        level.removeBall(b);
        delete b;
    }
}

TEST_F(HandTest, AStaticBallIsGrabbedWithoutAPhysicsBody) {
    auto rock = balltest::springType("Rock");
    rock->isStatic = true;
    NolpBall* b = ball(100, 50, rock.get());
    ASSERT_EQ(nullptr, b->getOdeId());
    pointAt(0, {112, 45});
    hold(0, b);
    EXPECT_EQ(b, level.getHeldBall(0));
    EXPECT_NEAR(12, b->getDragOffset().x, 0.5f);
    EXPECT_NEAR(-5, b->getDragOffset().y, 0.5f);
}

TEST_F(HandTest, ATornOffBallComesToTheCursorByHalves) {
    NolpBall* b = ball(0, 0);
    pointAt(0, {200, 0});
    level.getHand().setHeldBall(0, b);
    b->setState(NolpBall::DETACHED);
    level.getHand().createDetachmentStrand(0, b);
    const float expected[] = {100, 150};
    for (float x : expected) {
        level.getHand().updateDrag(0);
        EXPECT_FLOAT_EQ(x, b->getPosition().x);
        EXPECT_EQ(NolpBall::DETACHED, b->getState());
    }
    level.getHand().updateDrag(0); // halfway would be 175, within 30 of the cursor: grabbed
    EXPECT_FLOAT_EQ(150, b->getPosition().x);
    EXPECT_EQ(NolpBall::DRAGGING, b->getState());
    EXPECT_EQ(nullptr, level.getHand().getDetachmentStrand(0));
}

TEST_F(HandTest, PullingAnAttachedBallTearsItOffBeyondTheDetachLength) {
    NolpBall* left = ball(-50, 0);
    NolpBall* right = ball(50, 0);
    NolpBall* top = ball(0, 80);
    join(left, right);
    join(left, top);
    join(right, top);
    pointAt(0, {0, 80});
    level.getHand().updateHover(0, nullptr);
    ASSERT_EQ(top, level.getHoveredBall(0));
    ASSERT_FALSE(level.getHand().mouseDown(0));
    EXPECT_EQ(NolpBall::DETACHING, top->getState());
    ASSERT_NE(nullptr, level.getHand().getDetachmentStrand(0));
    pointAt(0, {0, 120}); // 40: within the type's 50
    level.getHand().updateDrag(0);
    EXPECT_EQ(2, top->getStrandCount());
    EXPECT_EQ(0, world.game.countCalls("move"));
    pointAt(0, {0, 140}); // 60: torn off
    level.getHand().updateDrag(0);
    EXPECT_EQ(0, top->getStrandCount());
    EXPECT_EQ(1, level.getStrandCount());
    EXPECT_EQ(NolpBall::DETACHED, top->getState());
    EXPECT_EQ(1, world.game.countCalls("move"));
}

TEST_F(HandTest, LettingGoBeforeTearingOffSnapsBackAndTheBandRetractsByThirds) {
    NolpBall* left = ball(-50, 0);
    NolpBall* top = ball(0, 80);
    join(left, top);
    pointAt(0, {0, 120});
    hold(0, top);
    level.getHand().updateDrag(0);
    level.releaseBall(0, cursorWorld(0), true);
    EXPECT_EQ(NolpBall::ATTACHED, top->getState());
    DetachmentStrand* band = level.getHand().getDetachmentStrand(0);
    ASSERT_NE(nullptr, band);
    // 40 from the ball: the first third brings it to 26.7, within 30: the kick away from the
    // pull point follows at once.
    top->setLinearVelocity(0, 0);
    level.getHand().updateFlingLaunch(0);
    EXPECT_EQ(nullptr, level.getHand().getDetachmentStrand(0));
    EXPECT_NEAR(0, top->getLinearVelocity().x, 1e-4f);
    EXPECT_NEAR(-2, top->getLinearVelocity().y, 1e-4f);
}

TEST_F(HandTest, TheSlingshotPullsRetractsAndLaunchesWithinFortyFive) {
    type->flingStrength = 2.0f;
    type->flingMaxLength = 100.0f;
    NolpBall* b = ball(0, 0);
    b->setState(NolpBall::WALKING);
    pointAt(0, {0, 0});
    level.getHand().updateHover(0, nullptr);
    ASSERT_FALSE(level.getHand().mouseDown(0));
    ASSERT_TRUE(b->isHeldForFling());
    DetachmentStrand* band = level.getHand().getDetachmentStrand(0);
    ASSERT_NE(nullptr, band);
    struct Pull {
        float x, pullX, zoom;
    } pulls[] = {{-50, -50, 0.85f}, {-200, -100, 0.7f}};
    for (const Pull& p : pulls) {
        pointAt(0, {p.x, 0});
        level.getHand().updateDrag(0);
        EXPECT_FLOAT_EQ(p.pullX, band->getPullPoint().x);
        EXPECT_FLOAT_EQ(p.zoom, level.getHand().getDragZoom());
    }
    level.getHand().updateFlingLaunch(0); // held: nothing happens
    EXPECT_FLOAT_EQ(-100, band->getPullPoint().x);
    level.releaseBall(0, cursorWorld(0), true);
    EXPECT_EQ(NolpBall::FALLING, b->getState());
    EXPECT_FLOAT_EQ(200, b->getFlingVelocity().x); // (ball - pull point) x strength
    EXPECT_EQ(1, world.game.countCalls("move"));
    // 100 from the ball, then 66.7 and 44.4 (both at least 30 after the next third), then the
    // launch: within 45 the next third lands under 30.
    const float distances[] = {-66.67f, -44.44f};
    for (float d : distances) {
        b->resetAccumulatedForce();
        level.getHand().updateFlingLaunch(0);
        ASSERT_NE(nullptr, level.getHand().getDetachmentStrand(0));
        EXPECT_NEAR(d, band->getPullPoint().x, 0.01f);
        EXPECT_EQ(0, b->getAccumulatedForce().x);
    }
    world.game.setGameTime(10.0f);
    level.getHand().updateFlingLaunch(0);
    EXPECT_EQ(nullptr, level.getHand().getDetachmentStrand(0));
    // The launch force is the stored velocity reversed: towards the side the player pulled to.
    EXPECT_FLOAT_EQ(-200, b->getAccumulatedForce().x);
    EXPECT_FLOAT_EQ(10.3f, b->getAttachDelayEnd());
    EXPECT_EQ(Vector2(0, 0), b->getFlingVelocity());
}

TEST_F(HandTest, ASecondMouseTakesTheBallOverWithoutAttaching) {
    NolpBall* b = ball(0, 0);
    pointAt(0, {0, 0});
    pointAt(1, {5, 0});
    hold(0, b);
    hold(1, b);
    EXPECT_EQ(nullptr, level.getHeldBall(0));
    EXPECT_EQ(b, level.getHeldBall(1));
    EXPECT_EQ(1, world.game.countCalls("discard 0"));
}

TEST_F(HandTest, EdgePanningPushesWithinAFifthOfTheHeight) {
    // 800 by 600: margin 120; at speed 10 a cursor on the left edge pushes left by 10.
    struct Case {
        Vector2 at;
        float speed;
        Vector2 push;
    } cases[] = {
        {{400, 300}, 10, {0, 0}},          {{0, 300}, 10, {-10, 0}}, {{60, 300}, 10, {-5, 0}},
        {{800, 300}, 7, {7, 0}},           {{400, 0}, 10, {0, 10}},  {{400, 570}, 10, {0, -7.5f}},
        {{0, 0}, 10, {-7.0711f, 7.0711f}}, // the corner is capped at the speed
    };
    for (const Case& c : cases) {
        const Vector2 v = LevelHand::edgePanPush(c.at, 800, 600, c.speed);
        EXPECT_NEAR(c.push.x, v.x, 1e-3f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(c.push.y, v.y, 1e-3f) << c.at.x << "," << c.at.y;
    }
    // Two connected mice: speed 7, fed to the camera as its destination.
    world.mice[0]->enter();
    world.mice[0]->move(0, 300);
    world.mice[1]->setConnected(true);
    world.game.setControllingMouse(0);
    level.updateEdgePanning(0.02f);
    EXPECT_FLOAT_EQ(-7, scene.getCamera()->getDestination().x);
}

// --- strand building ---

// A structure to build on: J1-J2 joined on the ground, K1 and K2 unjoined on a shelf above
// (each held by a strand to a ball further out).
class BuildTest : public HandTest {
protected:
    void SetUp() override {
        HandTest::SetUp();
        level.setSnap(75);
        j1 = ball(0, 0);
        j2 = ball(100, 0);
        ground = join(j1, j2);
        k1 = ball(0, 400);
        k2 = ball(80, 400);
        join(ball(-80, 400), k1);
        join(k2, ball(160, 400));
    }
    int previews(int cursor = 0) { return level.getHand().getPreviewCount(cursor); }

    const Vector2 kCand{50, 60};  // over J1-J2: a triangle
    const Vector2 kWalk{50, 10};  // on the ground strand
    const Vector2 kPair{40, 410}; // between K1 and K2
    const Vector2 kNone{1000, 1000};
    NolpBall *j1 = nullptr, *j2 = nullptr, *k1 = nullptr, *k2 = nullptr;
    NolpStrand* ground = nullptr;
};

TEST_F(BuildTest, CandidatesFollowTheStrandCountAndThePairRule) {
    auto one = balltest::springType("One");
    one->strands = 1;
    one->strandMaxLen1 = 120;
    auto single = balltest::springType("Single");
    single->strands = 1;
    single->strandMaxLen1 = -1;
    single->strandHasMaxLen1 = false;
    auto three = balltest::springType("Three");
    three->strands = 3;
    struct Case {
        const BallTemplate* t;
        Vector2 at;
        std::vector<NolpBall*> expected;
    } cases[] = {
        {type.get(), kCand, {j1, j2}}, // joined pair, good triangle: two strands
        {type.get(), {50, 2}, {}},     // flat triangle (angles under 20 degrees)
        {type.get(), kPair, {k1, k2}}, // unjoined, within maxlen1, near their line
        {type.get(), kNone, {}},
        {one.get(), kCand, {j1}},        // one strand with maxlen1: the nearest
        {single.get(), kCand, {j1, j2}}, // one strand without maxlen1: only a pair of two
        {three.get(), kCand, {j1, j2}},  // three strands, two candidates: the pair rule
    };
    for (const Case& c : cases) {
        NolpBall* b = ball(c.at.x, c.at.y, c.t);
        NolpBall* out[4];
        const int n = level.findStrandCandidates(b, out);
        ASSERT_EQ(int(c.expected.size()), n) << c.t->name << " " << c.at.x << "," << c.at.y;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(c.expected[i], out[i]);
        }
        level.removeBall(b);
        delete b;
    }
    // Three or more candidates: a 1-strand type without maxlen1 connects to none, a 3-strand
    // type to the three nearest.
    NolpBall* extra = ball(50, -60);
    join(extra, j1);
    NolpBall* out[4];
    NolpBall* s = ball(50, 30, single.get());
    EXPECT_EQ(0, level.findStrandCandidates(s, out));
    NolpBall* t = ball(50, 30, three.get());
    EXPECT_EQ(3, level.findStrandCandidates(t, out));
}

// Three unjoined candidates, each tied to a far anchor of its own. The first pass of the pair
// rule asks only that the held ball lies within 30 of the straight line through the nearest and
// another: a ball beyond the nearest's end, 10 from the line to the farthest, bridges those two,
// though the second pass would have taken the nearer q1 (38 from its line). Only when the ball
// is near neither line does the second pass choose. The drop makes the strand the choice shows.
TEST_F(BuildTest, ThePairRuleBridgesTheTwoWhoseLineTheBallLiesNear) {
    const Vector2 o(-1000, -1000); // clear of the fixture's balls
    NolpBall* first = ball(o.x, o.y);
    NolpBall* q1 = ball(o.x + 10, o.y - 70);
    NolpBall* q2 = ball(o.x + 100, o.y);
    join(first, ball(o.x, o.y + 300));
    join(q1, ball(o.x + 10, o.y - 300));
    join(q2, ball(o.x + 400, o.y));
    type->strandMaxLen1 = 140;
    struct Case {
        Vector2 at; // from the nearest
        NolpBall* pair;
    } cases[] = {
        {{-40, 10}, q2}, // beyond the nearest's end, near the line to q2: the first pass
        {{-40, 35}, q1}, // near no line: the second pass, the nearer one within maxlen1
    };
    for (const Case& c : cases) {
        const Vector2 at = o + c.at;
        NolpBall* b = ball(at.x, at.y);
        NolpBall* out[4];
        ASSERT_EQ(2, level.findStrandCandidates(b, out)) << c.at.x << "," << c.at.y;
        EXPECT_EQ(first, out[0]) << c.at.x << "," << c.at.y;
        EXPECT_EQ(c.pair, out[1]) << c.at.x << "," << c.at.y;
        pointAt(0, at);
        hold(0, b);
        const int strands = level.getStrandCount();
        level.releaseBall(0, at, true);
        ASSERT_EQ(strands + 1, level.getStrandCount()) << c.at.x << "," << c.at.y;
        NolpStrand* made = level.getStrand(strands);
        EXPECT_EQ(b, made->getCarriedBall()) << c.at.x << "," << c.at.y;
        EXPECT_TRUE(first->hasStrandTo(c.pair)) << c.at.x << "," << c.at.y;
        level.removeStrand(made, true, false);
        level.removeBall(b);
        delete b;
    }
}

TEST_F(BuildTest, CanJoinPairRefusesTrianglesWithAnAngleUnderTwentyDegrees) {
    struct Case {
        Vector2 at;
        bool ok;
    } cases[] = {{{50, 60}, true}, {{50, 20}, true}, {{50, 17}, false}, {{-30, 5}, false}};
    for (const Case& c : cases) {
        NolpBall* b = ball(c.at.x, c.at.y);
        EXPECT_EQ(c.ok, level.canJoinPair(b, j1, j2)) << c.at.x << "," << c.at.y;
        level.removeBall(b);
        delete b;
    }
    // On the line of a joined pair, or on one of its balls: never a triangle. The pair is
    // slanted so that the sides' rounding puts the cosines at both ends just above 1 at these
    // points (acos of it is NaN, which no angle test refuses).
    NolpBall* m1 = ball(300, 0);
    NolpBall* m2 = ball(373, 41);
    join(m1, m2);
    for (float t : {0.109f, 0.211f, 0.5f, 0.896f, 0.0f, 1.0f}) {
        const Vector2 at = m1->getPosition() + (m2->getPosition() - m1->getPosition()) * t;
        NolpBall* on = ball(at.x, at.y);
        EXPECT_FALSE(level.canJoinPair(on, m1, m2)) << "at " << t << " of the way";
        level.removeBall(on);
        delete on;
    }
    NolpBall* b = ball(40, 500);
    EXPECT_TRUE(level.canJoinPair(b, k1, k2)); // unjoined: 80 under maxlen1 120
    type->strandMaxLen1 = 80;
    EXPECT_FALSE(level.canJoinPair(b, k1, k2));
}

TEST_F(BuildTest, PreviewsFollowTheTableOfCountsCandidatesAndWalkableStrands) {
    struct Case {
        Vector2 from; // where the previews were made (kNone: none)
        Vector2 to;
        int count;
        bool ghost, pulled;
    } cases[] = {
        {kNone, kCand, 2, false, true}, {kNone, kWalk, 0, true, true},
        {kNone, kNone, 0, false, true}, {kPair, kCand, 2, false, true},
        {kPair, kNone, 0, false, true}, {kCand, kPair, 1, false, true},
        {kCand, kWalk, 0, true, false}, {kCand, kNone, 0, false, true},
    };
    for (const Case& c : cases) {
        NolpBall* b = ball(c.from.x, c.from.y);
        pointAt(0, c.from);
        hold(0, b);
        level.getHand().updatePreview(0, c.from, false, false, true, 1e9f);
        b->setPosition(c.to);
        b->resetAccumulatedForce();
        level.getHand().updatePreview(0, c.to + Vector2(10, 0), false, false, true, 1e9f);
        EXPECT_EQ(c.count, previews()) << c.from.x << " -> " << c.to.x;
        EXPECT_EQ(c.ghost, b->getShowGhost()) << c.from.x << " -> " << c.to.x;
        EXPECT_EQ(c.pulled, b->getAccumulatedForce().x != 0) << c.from.x << " -> " << c.to.x;
        level.releaseBall(0, c.to, false);
        EXPECT_EQ(0, previews());
        level.removeBall(b);
        delete b;
    }
}

TEST_F(BuildTest, EachCursorRecomputesItsPreviewsEveryFourthUpdate) {
    world.mice[2]->setConnected(true);
    NolpBall* b = ball(kCand.x, kCand.y);
    pointAt(2, kCand);
    hold(2, b);
    for (int tick = 0; tick < 8; ++tick) {
        level.getHand().removePreviewStrands(2);
        world.game.setUpdateCount(tick);
        level.getHand().updatePreview(2, kCand, false, false, false, 1e9f);
        EXPECT_EQ(tick % 4 == 2 ? 2 : 0, previews(2)) << tick;
    }
}

TEST_F(BuildTest, PreviewStrengthFadesOverTwentyBeyondMaxlen2) {
    struct Case {
        float d, strength;
    } cases[] = {{100, 1}, {130, 0}, {140, 0.5f}, {160, 0}, {200, 0}};
    // At exactly maxlen2 the fade has begun: 1 - 0 / 20 is 1.
    cases[1].strength = 1;
    for (const Case& c : cases) {
        NolpBall* far = ball(c.d, 700);
        NolpBall* near = ball(0, 700);
        NolpStrand s(type.get(), near, far);
        EXPECT_FLOAT_EQ(c.strength, level.getHand().getPreviewStrength(&s)) << c.d;
        s.detachBalls();
    }
}

TEST_F(BuildTest, DroppingBuildsTheStrandsAtTheirCurrentLength) {
    NolpBall* b = ball(kCand.x, kCand.y);
    pointAt(0, kCand);
    hold(0, b);
    world.game.clearCalls();
    level.releaseBall(0, kCand, true);
    ASSERT_EQ(2, b->getStrandCount());
    for (int i = 0; i < 2; ++i) {
        NolpStrand* s = b->getStrand(i);
        EXPECT_TRUE(s->isEnabled());
        EXPECT_EQ(0, s->getStrengthRamp());
        EXPECT_FLOAT_EQ(s->getLength(), s->getRestLength());
    }
    EXPECT_EQ(NolpBall::ATTACHED, b->getState());
    EXPECT_EQ(0, previews());
    EXPECT_EQ(2, world.game.countCalls("keep 0"));
    EXPECT_EQ(1, world.game.countCalls("move"));
    EXPECT_EQ(nullptr, level.getHeldBall(0));
}

TEST_F(BuildTest, ABallBetweenTwoUnjoinedBallsBecomesTheirStrandAndComesBackWhenItGoes) {
    NolpBall* b = ball(kPair.x, kPair.y);
    pointAt(0, kPair);
    hold(0, b);
    const int strands = level.getStrandCount();
    level.releaseBall(0, kPair, true);
    ASSERT_EQ(strands + 1, level.getStrandCount());
    NolpStrand* made = level.getStrand(strands);
    EXPECT_EQ(b, made->getCarriedBall());
    EXPECT_TRUE(k1->hasStrandTo(k2));
    for (int i = 0; i < level.getBallCount(); ++i) {
        EXPECT_NE(b, level.getBall(i));
    }
    level.removeStrand(made, true, false);
    EXPECT_EQ(b, level.getBall(level.getBallCount() - 1));
    EXPECT_EQ(Vector2(40, 400), b->getPosition()); // the middle of K1 and K2
}

TEST_F(BuildTest, DroppingWithoutCandidatesOrTooFastBuildsNothing) {
    struct Case {
        Vector2 at;
        Vector2 velocity;
        bool attach;
    } cases[] = {{kNone, {0, 0}, true}, {kCand, {20, 0}, true}, {kCand, {0, 0}, false}};
    for (const Case& c : cases) {
        NolpBall* b = ball(c.at.x, c.at.y);
        pointAt(0, c.at);
        hold(0, b);
        level.getHand().updatePreview(0, c.at, false, false, true, 1e9f);
        b->setLinearVelocity(c.velocity); // over maxattachspeed 10 in the second case
        const int strands = level.getStrandCount() - previews();
        level.releaseBall(0, c.at, c.attach);
        EXPECT_EQ(strands, level.getStrandCount());
        EXPECT_EQ(NolpBall::FALLING, b->getState());
        EXPECT_TRUE(b->isIgnitionBlocked());
        level.removeBall(b);
        delete b;
    }
}

TEST_F(BuildTest, FallingBallsAttachByThemselvesWithoutCountingAMove) {
    NolpBall* b = ball(kCand.x, kCand.y);
    level.autoAttachBall(b);
    EXPECT_EQ(2, b->getStrandCount());
    EXPECT_EQ(NolpBall::ATTACHED, b->getState());
    NolpBall* c = ball(kPair.x, kPair.y);
    level.autoAttachBall(c);
    EXPECT_TRUE(k1->hasStrandTo(k2));
    EXPECT_EQ(c, level.getStrand(level.getStrandCount() - 1)->getCarriedBall());
    NolpBall* d = ball(kNone.x, kNone.y);
    level.autoAttachBall(d);
    EXPECT_FALSE(d->hasStrands());
    EXPECT_EQ(0, world.game.countCalls("move"));
    EXPECT_EQ(0, world.game.countCalls("keep 0"));
}

TEST_F(BuildTest, LooseBallsClimbOntoNearStrandsOrJumpAndWake) {
    // Standing within range of the ground strand's middle (50, 0): a jump of mass x distance
    // / 50, at most 5 x mass.
    NolpBall* jumper = ball(50, -100);
    jumper->setState(NolpBall::STANDING);
    jumper->resetAccumulatedForce();
    level.seekStrand(jumper, false, 4, 150, 1);
    EXPECT_NEAR(0, jumper->getAccumulatedForce().x, 1e-3f);
    EXPECT_NEAR(20 * 100 / 50.0f, jumper->getAccumulatedForce().y, 1e-3f);
    jumper->resetAccumulatedForce();
    level.seekStrand(jumper, false, 4, 100, 1); // 100 is not below the range: no target
    EXPECT_EQ(Vector2(0, 0), jumper->getAccumulatedForce());
    // Within reach of the line and of both ends: onto the strand, climbing.
    NolpBall* near = ball(kWalk.x, kWalk.y + 2);
    level.seekStrand(near, false, 4, 0, 1); // 12 from the line: out of reach 4
    EXPECT_NE(NolpBall::CLIMBING, near->getState());
    level.seekStrand(near, false, 15, 0, 1);
    EXPECT_EQ(NolpBall::CLIMBING, near->getState());
    EXPECT_EQ(ground, near->getClimbedStrand());
    // Waking: discovered once; a type that jumps on waking seeks a strand at once (eagerly:
    // any walkable strand may be the target), with at most 5 x mass.
    type->jumponwakeup = true;
    NolpBall* sleeper = ball(50, -150);
    sleeper->setDiscovered(false);
    sleeper->setState(NolpBall::STANDING);
    sleeper->resetAccumulatedForce();
    level.wakeBall(sleeper);
    EXPECT_TRUE(sleeper->isDiscovered());
    const float pushed = sleeper->getAccumulatedForce().length();
    EXPECT_GT(pushed, 0.0f);
    EXPECT_LE(pushed, 100.0f + 1e-3f);
    sleeper->resetAccumulatedForce();
    level.wakeBall(sleeper);
    EXPECT_EQ(Vector2(0, 0), sleeper->getAccumulatedForce());
}

// --- undo captures and the physics step ---

TEST_F(HandTest, UndoCaptureWaitsUntilThePhysicsWorldCanBeCopied) {
    NolpBall* b = ball(0, 0);
    pointAt(0, {0, 0});
    // A sweep body of the step is in the world.
    auto* sweep = new PhysTesk::Body("sweep_geom_0", 1);
    sweep->setIsStatic(true);
    ASSERT_TRUE(scene.getWorld()->add(sweep));
    hold(0, b);
    EXPECT_EQ(0, world.game.countCalls("capture 0"));
    EXPECT_TRUE(level.getHand().hasDeferredUndoCapture(0));
    level.getHand().captureDeferredUndoPoints();
    EXPECT_EQ(0, world.game.countCalls("capture 0"));
    scene.getWorld()->remove(sweep);
    delete sweep;
    level.getHand().captureDeferredUndoPoints();
    EXPECT_EQ(1, world.game.countCalls("capture 0"));
    EXPECT_FALSE(level.getHand().hasDeferredUndoCapture(0));
    // The next drag step makes a waiting capture once the world can be copied.
    level.releaseBall(0, {0, 0}, false);
    world.game.clearCalls();
    sweep = new PhysTesk::Body("sweep_geom_0", 1);
    sweep->setIsStatic(true);
    ASSERT_TRUE(scene.getWorld()->add(sweep));
    hold(0, b);
    EXPECT_EQ(0, world.game.countCalls("capture 0"));
    scene.getWorld()->remove(sweep);
    delete sweep;
    level.getHand().updateDrag(0);
    EXPECT_EQ(1, world.game.countCalls("capture 0"));
    // Outside both, at once.
    level.releaseBall(0, {0, 0}, false);
    world.game.clearCalls();
    hold(0, b);
    EXPECT_EQ(1, world.game.countCalls("capture 0"));
}

// --- retry hint, buttons ---

TEST_F(HandTest, RetryHintRuleOnItsCounts) {
    struct Case {
        int attached, sleeping, detachable, free, bugs, needed;
        bool hint;
    } cases[] = {
        {5, 2, 3, 4, 0, 10, true},                            // 7 < 10 and 10 > 7 + 2
        {5, 3, 3, 4, 0, 10, false},                           // 10 = 7 + 3
        {0, 0, 3, 4, 0, 1, true},                             // no ball has a strand
        {5, 0, 0, 0, 0, 1, true},                             // nothing left to use
        {5, 0, 0, 0, 0, 0, false},  {5, 1, 2, 2, 1, 5, true}, // 4 < 5 < 6
        {5, 0, 2, 2, 1, 5, false},                            // 5 = reserve
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hint, LevelModel::retryHintWanted(c.attached, c.sleeping, c.detachable, c.free,
                                                      c.bugs, c.needed))
            << c.attached << " " << c.sleeping << " " << c.needed;
    }
    level.createRetryButton();
    ASSERT_NE(nullptr, level.getHud().getRetryButton());
    EXPECT_EQ(0x40FFFFFFu, level.getHud().getRetryButton()->getCurrentTextColor());
    ball(0, 0); // no ball has a strand
    level.updateRetryHint();
    EXPECT_EQ(0xFFFFFFFFu, level.getHud().getRetryButton()->getCurrentTextColor());
}

// After the screen size changed the game lays the heads-up objects out again.
TEST_F(HandTest, LayingTheHudOutAgainFollowsANewScreenSize) {
    world.graphics.setSize(800, 600);
    world.env.setUiInset(0);
    Tesk::Scene s("hud", true);
    LevelModel hud;
    hud.setScene(&s);
    hud.createMenuButton();
    hud.createRetryButton();
    world.graphics.setSize(1920, 1080);
    hud.layoutHud();
    EXPECT_EQ(Vector2(1920 - 40, 1080 - 19), hud.getHud().getMenuButton()->getPosition());
    EXPECT_EQ(Vector2(50, 1080 - 20), hud.getHud().getRetryButton()->getPosition());
    world.graphics.setSize(800, 600);
}

TEST_F(HandTest, ContinueButtonFollowsTheInputSwitch) {
    level.enableContinueButton(); // no tank scene: only the time scale
    EXPECT_EQ(1.0f, world.game.getTimeScale());
    NolpBall* b = ball(0, 0);
    pointAt(0, {0, 0});
    hold(0, b);
    level.disableContinueButton();
    EXPECT_EQ(0.0f, world.game.getTimeScale());
    EXPECT_EQ(nullptr, level.getHeldBall(0));
    EXPECT_EQ(NolpBall::FALLING, b->getState());
}

} // namespace
