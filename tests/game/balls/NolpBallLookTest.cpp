// Eyes, drawing and sounds of a ball: eye modes and where the pupils point, eye openness and
// hiding by cursor distance, blinking, the ghost and the squash on a recording renderer, and
// the sound throttle and distance attenuation through a recording sound player.
#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelServices.h"

#include "tests/game/balls/BallTypeTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/FakeLevelServices.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/TestMedia.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using TeskLib::Vector2;

namespace {

// Stands in for the real player and keeps the arguments of the three-argument play in call order.
// Tests read plays to see which sound was asked for and how loud. One recorder serves a whole
// test, so tests that loop over cases clear plays before the call they measure.
class RecordingSoundPlayer : public testmedia::QuietSoundPlayer {
public:
    struct Play {
        Tesk::Sound* sound;
        bool loop;
        float volume;
    };
    std::vector<Play> plays;

    void play(Tesk::Sound* sound, bool loop, float volume) override {
        plays.push_back({sound, loop, volume});
    }
};

// A body, then eyes 20 by 20 screen pixels (pupil radius 10) at (-6, 4) and (6, 4).
const char* const kBodyPart = "<part name=\"body\" x=\"0\" y=\"0\" image=\"IMG_BODY\"/>";
// The x offset is an int, so std::to_string writes plain digits such as -6. The y offset is fixed
// at 4, and both images come from the same two ids, which is why the eyes of one ball share their
// picture pointers.
std::string eyePart(const std::string& name, int x) {
    return "<part name=\"" + name + "\" x=\"" + std::to_string(x) +
           "\" y=\"4\" image=\"IMG_EYE\" eye=\"true\" pupil=\"IMG_PUPIL\"/>";
}
// The order matters: tests index getParts() with 0 for the body, 1 for the left eye and 2 for the
// right eye.
const std::string kEyes = std::string(kBodyPart) + eyePart("left", -6) + eyePart("right", 6);
const char* const kSnap = "<sound event=\"snap\" id=\"SND_SNAP\"/>";
// Must match the id that the event name "snap" in kSnap is loaded under;
// EmptySoundSlotLogsTheEvent also expects this 8 in the log text.
const int kSnapEvent = 8;

// Screen size 800 by 600 and a camera at the origin: one world unit is one pixel and the world
// origin is the screen centre (400, 300), world y up.
class NolpBallLookTest : public BallTypeTest {
protected:
    void SetUp() override {
        BallTypeTest::SetUp();
        env.setGraphics(&graphics);
        env.setSoundPlayer(&sounds);
        // The environment gets raw pointers while the mice vector keeps ownership, so the slots
        // must be emptied again in TearDown before the fixture's members go.
        for (int i = 0; i < 4; ++i) {
            mice.push_back(std::make_unique<Tesk::Mouse>(i));
            env.setMouse(i, mice.back().get());
        }
        level.scene = &scene;
        level.tankScene = &tankScene;
        // Has to come before the first makeBall: a ball created while no level model is set has no
        // level scene, as PlaySoundWithoutSceneSkipsTheAttenuation shows.
        game.setCurrentLevelModel(&level);
        // Glances, blinks and the openness after lookAt are random. A fixed seed gives each test
        // the same sequence on every run, so the statistical checks do not flicker.
        srand(7);
    }
    void TearDown() override {
        // Balls go first, while the fake services, renderer and scenes they may refer to are still
        // in place. The environment's pointers are cleared next, and the base fixture is taken
        // down last, the reverse of SetUp.
        balls.clear();
        for (int i = 0; i < 4; ++i) {
            env.setMouse(i, nullptr);
        }
        env.setSoundPlayer(nullptr);
        env.setGraphics(nullptr);
        BallTypeTest::TearDown();
    }

    // A ball of a new type `name` (eye images 20 by 20 screen pixels) at (x, y).
    NolpBall* makeBall(const std::string& name, const std::string& attributes,
                       const std::string& children, float x = 0, float y = 0) {
        // Registered before createBall so that the size is known when the type's images are
        // loaded. Ball art is drawn scaled down by screenSize, so the texel size is multiplied by
        // BALL_ART_SCALE to end up 20 pixels wide on screen, which gives the pupil radius of 10
        // that the expected offsets use.
        loader.sizes["res/balls/" + name + "/eye"] = {20 * BallArt::BALL_ART_SCALE,
                                                      20 * BallArt::BALL_ART_SCALE};
        writeType(name, typeXml(name, attributes, children));
        NolpBall* b = factory()->createBall(name);
        // ASSERT macros return void and cannot be used in a function that returns a pointer. The
        // failure is recorded here with the log, and the null result lets the caller stop with its
        // own ASSERT_NE.
        EXPECT_NE(nullptr, b) << env.logText();
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(x, y);
        // The fixture takes ownership, so the returned raw pointer stays valid until TearDown and
        // tests must not delete it.
        balls.emplace_back(b);
        return b;
    }

    // Cursor `i` connected, at a world point.
    void cursorAt(int i, float x, float y) {
        mice[i]->setConnected(true);
        // The inverse of the view of a camera at the origin: world (-6, 34) becomes screen (394,
        // 266). The cast drops fractions, so use whole world coordinates. A camera that has been
        // moved is not taken into account, which the tank test relies on.
        mice[i]->move(static_cast<int>(400 + x), static_cast<int>(300 - y));
    }

    // The drawImage calls of one image, in order.
    std::vector<const RecordingGraphics::Call*> drawsOf(Tesk::Image* image) const {
        // Matches by image pointer, so parts that share a picture come back mixed together, in
        // drawing order. The pointers refer to the recorder's own calls; read them before
        // graphics.clear().
        std::vector<const RecordingGraphics::Call*> out;
        for (const RecordingGraphics::Call* c : graphics.named("drawImage")) {
            if (c->object == image) {
                out.push_back(c);
            }
        }
        return out;
    }

    // A part's picture is ball art: one texel is this much of a screen pixel at scale 1.
    static constexpr float ART = BallArt::screenSize(1.0f);

    // Where the picture's own (0, 0) lands on the screen, that is, the translation part of the
    // recorded transform.
    static Vector2 origin(const RecordingGraphics::Call* c) {
        auto p = c->transform.apply(0, 0);
        return Vector2(p.first, p.second);
    }
    // Where the call's transform takes the unit x and y vectors (scale and turn).
    static Vector2 axisX(const RecordingGraphics::Call* c) {
        // Subtracting the origin removes the translation, so that only scale and turn remain. An
        // unscaled, unturned part gives (ART, 0) here and (0, ART) from axisY.
        auto p = c->transform.apply(1, 0);
        return Vector2(p.first, p.second) - origin(c);
    }
    static Vector2 axisY(const RecordingGraphics::Call* c) {
        auto p = c->transform.apply(0, 1);
        return Vector2(p.first, p.second) - origin(c);
    }

    FakeGameServices game;
    RecordingGraphics graphics;
    RecordingSoundPlayer sounds;
    std::vector<std::unique_ptr<Tesk::Mouse>> mice;
    Tesk::Scene scene{"level", false};
    // A scene of its own, so that its camera can be moved independently of the level's and a test
    // can tell which of the two a ball reads.
    Tesk::Scene tankScene{"tank", false};
    FakeLevelServices level;
    std::vector<std::unique_ptr<NolpBall>> balls;
};

} // namespace

// --- eye modes ---

TEST_F(NolpBallLookTest, GlanceGivesEveryEyeOnePupilDirectionDrawnXFirst) {
    NolpBall* b = makeBall("Eyes", "", kEyes);
    ASSERT_NE(nullptr, b);
    // Replays the generator: the expected direction is computed from seed 11, then the same seed
    // is set again so that the setter draws the same two numbers. Reading x before y is part of
    // what is checked.
    srand(11);
    // Maps a draw from 0 up to 2^31 onto -0.9 to 0.9: 0 gives -0.9 and 2^30 gives 0. With a pupil
    // radius of 10 the offset stays within 9 pixels on either axis.
    const float x = static_cast<float>(rand()) / 2147483648.0f * 1.8f - 0.9f;
    const float y = static_cast<float>(rand()) / 2147483648.0f * 1.8f - 0.9f;
    srand(11);
    b->setEyeMode(0);
    EXPECT_EQ(0, b->getEyeMode());
    const auto& parts = b->getParts();
    EXPECT_EQ(Vector2(0, 0), parts[0]->pupilOffset);
    // Both eyes must match the first two random numbers. If each eye drew its own pair, the right
    // eye would differ.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FLOAT_EQ(10.0f * x, parts[i]->pupilOffset.x);
        EXPECT_FLOAT_EQ(10.0f * y, parts[i]->pupilOffset.y);
    }
}

// A copy sets its eye mode again through the setter: a glance draws a pupil direction of its
// own, and a type whose eyes follow the cursor keeps mode 3.
TEST_F(NolpBallLookTest, ACopySetsItsEyeModeThroughTheSetter) {
    NolpBall* b = makeBall("Eyes", "", kEyes);
    ASSERT_NE(nullptr, b);
    b->setEyeMode(0);
    // Wipes the original's offsets so that the values found on the copy cannot have been copied
    // from it; they have to come from a fresh draw while cloning.
    for (BallPart* part : b->getParts()) {
        part->pupilOffset = Vector2(0, 0);
    }
    srand(11);
    const float x = static_cast<float>(rand()) / 2147483648.0f * 1.8f - 0.9f;
    const float y = static_cast<float>(rand()) / 2147483648.0f * 1.8f - 0.9f;
    srand(11);
    std::unique_ptr<NolpBall> copy(b->clone(nullptr));
    EXPECT_EQ(0, copy->getEyeMode());
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FLOAT_EQ(10.0f * x, copy->getParts()[i]->pupilOffset.x);
        EXPECT_FLOAT_EQ(10.0f * y, copy->getParts()[i]->pupilOffset.y);
    }
    b->setEyeMode(2);
    // The caller owns what clone returns. The temporary unique_ptr frees the copy at the end of
    // the statement, after the mode has been read.
    EXPECT_EQ(2, std::unique_ptr<NolpBall>(b->clone(nullptr))->getEyeMode());
}

// What the level and the game renderer read and write on a ball: the last-bump time (copied
// with the ball), the marker images and their turning speed.
TEST_F(NolpBallLookTest, BumpTimeAndMarkersAreTheLevelsToReadAndWrite) {
    NolpBall* b =
        makeBall("Marked", "", "<marker drag=\"IMG_BODY\" detach=\"IMG_EYE\" rotspeed=\"1.5\"/>");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(NolpBall::NEVER_BUMPED, b->getLastBumpTime());
    b->setLastBumpTime(12.5f);
    EXPECT_FLOAT_EQ(12.5f, std::unique_ptr<NolpBall>(b->clone(nullptr))->getLastBumpTime());
    EXPECT_EQ(Tesk::Environment::getImage("IMG_BODY"), b->getMarkerDragImage());
    EXPECT_EQ(Tesk::Environment::getImage("IMG_EYE"), b->getMarkerDetachImage());
    // Without this check the comparison above would also pass if both lookups gave null.
    EXPECT_NE(nullptr, b->getMarkerDragImage());
    EXPECT_FLOAT_EQ(1.5f, b->getMarkerRotSpeed());
    NolpBall* plain = makeBall("Unmarked", "", "");
    EXPECT_EQ(nullptr, plain->getMarkerDragImage());
    EXPECT_EQ(nullptr, plain->getMarkerDetachImage());
}

// The type attribute wins over later requests: setEyeMode, a change of state and lookAt all leave
// mode 3 in place. The plain ball at the end is the contrast, where lookAt does switch to mode 4.
TEST_F(NolpBallLookTest, AlwaysLookAtMouseStaysThree) {
    NolpBall* b = makeBall("Watcher", "alwayslookatmouse=\"true\"", kEyes);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, b->getEyeMode());
    for (int mode : {0, 1, 2, 4}) {
        b->setEyeMode(mode);
        EXPECT_EQ(3, b->getEyeMode()) << mode;
    }
    b->setState(NolpBall::DRAGGING);
    EXPECT_EQ(3, b->getEyeMode());
    // Although the mode is kept, lookAt still stores the point and sets a random openness from 5
    // up to 10. The part above 1 works as a delay: at 0.05 a tick, a value of 5 needs about 80
    // ticks before the eyes begin to narrow.
    b->lookAt(Vector2(30, 40));
    EXPECT_EQ(3, b->getEyeMode());
    EXPECT_EQ(Vector2(30, 40), b->getLookPoint());
    EXPECT_GE(b->getEyeOpenness(), 5.0f);
    EXPECT_LT(b->getEyeOpenness(), 10.0f);

    NolpBall* plain = makeBall("Plain", "", kEyes);
    ASSERT_NE(nullptr, plain);
    plain->lookAt(Vector2(1, 2));
    EXPECT_EQ(4, plain->getEyeMode());
    // lookAt remembers the mode it replaced, here the starting mode 1, so that the ball can go
    // back to it when the look point is given up.
    EXPECT_EQ(1, plain->getPreviousEyeMode());
}

TEST_F(NolpBallLookTest, EyeModesAimThePupils) {
    // Velocity (6, 8) over a reference speed of 1 gives the look vector (0.6, 0.8).
    struct Case {
        const char* what;
        // Mode 1 follows the ball's velocity, 2 looks straight ahead, 3 follows the nearest cursor
        // and 4 a fixed point.
        int mode;
        Vector2 cursor0, cursor1;
        bool cursor1Active;
        // Unit direction times the pupil radius: (0.6, 0.8) gives (6, 8). Cursor directions are
        // taken from the ball's centre, not from the eye: a cursor at (100, 0) gives exactly (10,
        // 0), although the left eye sits at (-6, 4).
        Vector2 pupil;        // of the left eye, pupil radius 10
        // Separate from the pupil: in modes 3 and 4 the pupil follows its target while this
        // direction still comes from the velocity. Looking ahead, or having the cursor inside the
        // ball, sets both to zero.
        Vector2 eyeDirection; // look direction of the left eye
    } cases[] = {
        {"velocity", 1, {100, 0}, {0, 0}, false, {6, 8}, {0.6f, 0.8f}},
        {"ahead", 2, {100, 0}, {0, 0}, false, {0, 0}, {0, 0}},
        {"cursor", 3, {100, 0}, {0, 0}, false, {10, 0}, {0.6f, 0.8f}},
        {"nearest cursor", 3, {100, 0}, {0, 40}, true, {0, 10}, {0.6f, 0.8f}},
        {"inactive cursor ignored", 3, {100, 0}, {0, 40}, false, {10, 0}, {0.6f, 0.8f}},
        {"cursor inside the ball", 3, {5, 5}, {0, 0}, false, {0, 0}, {0, 0}},
        {"look point", 4, {100, 0}, {0, 0}, false, {0, -10}, {0.6f, 0.8f}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A type name per case, because makeBall writes a new type definition each time. The
        // attributes pin the reference speed to 1, so the speed of 10 is cut to a look vector of
        // length 1.
        NolpBall* b =
            makeBall("Modes" + std::to_string(n++), "climbspeed=\"1\" speedvariance=\"0\"", kEyes);
        ASSERT_NE(nullptr, b);
        b->setLinearVelocity(6, 8);
        cursorAt(0, c.cursor0.x, c.cursor0.y);
        cursorAt(1, c.cursor1.x, c.cursor1.y);
        // cursorAt connects the second mouse in all cases, so this flag alone decides whether it
        // counts. At 40 units it is nearer than the first at 100 and wins when enabled.
        mice[1]->setEnabled(c.cursor1Active);
        // Mode 4 is entered through lookAt because it needs a point to look at; the setter takes
        // no point.
        if (c.mode == 4) {
            b->lookAt(Vector2(0, -50));
        } else {
            b->setEyeMode(c.mode);
        }
        b->updateLook();
        const BallPart* eye = b->getParts()[1];
        EXPECT_NEAR(c.pupil.x, eye->pupilOffset.x, 1e-4) << c.what;
        EXPECT_NEAR(c.pupil.y, eye->pupilOffset.y, 1e-4) << c.what;
        EXPECT_NEAR(c.eyeDirection.x, eye->lookDirection.x, 1e-5) << c.what;
        EXPECT_NEAR(c.eyeDirection.y, eye->lookDirection.y, 1e-5) << c.what;
        // Non-eye parts only look; their pupils never move.
        EXPECT_EQ(Vector2(0, 0), b->getParts()[0]->pupilOffset) << c.what;
    }
}

// The mouse stays at screen (500, 300) throughout. The level camera at the origin reads that as
// world (100, 0); the tank camera, centred on -300, reads it as (-200, 0). The ball's state
// chooses the camera, and with no cursor connected the result is (0, 0).
TEST_F(NolpBallLookTest, CursorsAreReadThroughTheTankCameraInTank) {
    NolpBall* b = makeBall("Tanked", "", kEyes);
    ASSERT_NE(nullptr, b);
    cursorAt(0, 100, 0);
    tankScene.getCamera()->setPosition(-300, 0);
    EXPECT_EQ(Vector2(100, 0), b->findNearestCursor());
    b->setState(NolpBall::TANK);
    EXPECT_EQ(Vector2(-200, 0), b->findNearestCursor());
    mice[0]->setConnected(false);
    EXPECT_EQ(Vector2(0, 0), b->findNearestCursor());
}

TEST_F(NolpBallLookTest, MovablePartsEaseTowardsTheirLookTarget) {
    NolpBall* b = makeBall("Mover", "climbspeed=\"1\" speedvariance=\"0\"",
                           "<part name=\"body\" x=\"0\" y=\"0\" xrange=\"-10,10\" "
                           "image=\"IMG_BODY\"/>" +
                               eyePart("eye", -6));
    ASSERT_NE(nullptr, b);
    b->setLinearVelocity(0.6f, 0);
    b->updateLook();
    // The look vector 0.6 times the range limit 10 gives the target 6.
    EXPECT_NEAR(6.0f, b->getParts()[0]->getLookTarget().x, 1e-5);
    EXPECT_NEAR(0.0f, b->getParts()[0]->drawPosition.x, 1e-5); // target set after the move
    b->updateLook();
    // Each update covers a fifth of the remaining way: 0 + 0.2 * 6 = 1.2, then 1.2 + 0.2 * 4.8 =
    // 2.16. The first update still moved towards the old target, so the easing shows one call
    // later.
    EXPECT_NEAR(1.2f, b->getParts()[0]->drawPosition.x, 1e-5);
    b->updateLook();
    EXPECT_NEAR(2.16f, b->getParts()[0]->drawPosition.x, 1e-5);
    // A fixed part sits at its offset.
    EXPECT_EQ(Vector2(-6, 4), b->getParts()[1]->drawPosition);
    // Held balls look against their motion.
    b->setState(NolpBall::DRAGGING);
    // The velocity is still (0.6, 0), but a dragged ball negates the look vector, so the target
    // flips from 6 to -6.
    b->updateLook();
    EXPECT_NEAR(-6.0f, b->getParts()[0]->getLookTarget().x, 1e-5);
}

// Glances start at random inside updateLook, so the test runs many updates: the falling ball must
// come through 3000 without one, while the walking ball must have one within the same number.
TEST_F(NolpBallLookTest, RandomGlanceOnlyWhenSettledAndEndsAtTheNextLookUpdate) {
    NolpBall* falling = makeBall("Faller", "", kEyes);
    NolpBall* walker = makeBall("Walker", "", kEyes);
    ASSERT_TRUE(falling && walker);
    game.setGameTime(1.0f);
    for (int i = 0; i < 3000; ++i) {
        falling->updateLook();
    }
    EXPECT_EQ(1, falling->getEyeMode());

    walker->setState(NolpBall::WALKING);
    int updates = 0;
    // The bound keeps the test from hanging if no glance comes. At about one in 67 updates, 3000
    // tries without one are practically impossible.
    while (walker->getEyeMode() != 0 && updates < 3000) {
        walker->updateLook();
        ++updates;
    }
    ASSERT_EQ(0, walker->getEyeMode()) << "no glance in " << updates << " look updates";
    // A lower bound as well, so that a glance on nearly every update would also fail.
    EXPECT_GT(updates, 5); // about one in 67 updates with two eyes
    EXPECT_EQ(1, walker->getPreviousEyeMode());
    const Vector2 glance = walker->getParts()[1]->pupilOffset;
    EXPECT_EQ(glance, walker->getParts()[2]->pupilOffset);
    walker->updateLook(); // same game time: the glance goes on
    EXPECT_EQ(0, walker->getEyeMode());
    EXPECT_EQ(glance, walker->getParts()[1]->pupilOffset);
    // The glance is tied to game time, not to the number of calls: the repeated update at 1.0 left
    // it alone, while one at a later time ends it and restores the previous mode.
    game.setGameTime(1.04f);
    walker->updateLook();
    EXPECT_EQ(1, walker->getEyeMode());
}

// --- openness, hiding and blinking ---

TEST_F(NolpBallLookTest, EyeOpennessDropsThenShrinksAwayUnlessTheTypeKeepsItsEyes) {
    NolpBall* open = makeBall("Open", "hideeyes=\"false\"", kEyes);
    NolpBall* b = makeBall("Shy", "", kEyes, 500, 0);
    ASSERT_TRUE(open && b);
    open->lookAt(Vector2(0, 0));
    open->updateEyeOpenness();
    // With hideeyes off, an update sets the openness straight to 1 whatever lookAt had stored.
    EXPECT_EQ(1.0f, open->getEyeOpenness());

    b->lookAt(Vector2(0, 0));
    float before = b->getEyeOpenness();
    b->updateEyeOpenness();
    EXPECT_NEAR(before - 0.05f, b->getEyeOpenness(), 1e-5);
    // One tick budget is shared by both loops. The straight part needs at most about 180 ticks,
    // from 10 down to 1 in steps of 0.05, and the shrinking part some dozens more, so 400 leaves
    // room.
    int ticks = 0;
    while (b->getEyeOpenness() >= 1.0f && ticks++ < 400) {
        b->updateEyeOpenness();
    }
    before = b->getEyeOpenness();
    // Guards against the loop having ended on the tick limit; the power step below applies to
    // values under 1.
    ASSERT_LT(before, 1.0f);
    b->updateEyeOpenness();
    // Below 1 the value is raised to the power 1.2, which shrinks slowly at first and then faster:
    // 0.96 becomes about 0.952, while 0.1 becomes about 0.063.
    EXPECT_NEAR(std::pow(before, 1.2f), b->getEyeOpenness(), 1e-6);
    while (b->getEyeOpenness() >= 0.05f && ticks++ < 400) {
        b->updateEyeOpenness();
    }
    ASSERT_LT(b->getEyeOpenness(), 0.05f);
    // Drawn without a cursor near: the eyeballs are gone under their shut lids (the eye's
    // picture in the lid colour, one per eye) and the look point is given up.
    b->draw(&graphics, nullptr, 0, 0);
    EXPECT_EQ(0.0f, b->getEyeOpenness());
    EXPECT_EQ(1, b->getEyeMode());
    const auto lids = drawsOf(b->getParts()[1]->image); // both eyes share the picture
    ASSERT_EQ(2u, lids.size());
    for (const auto* lid : lids) {
        EXPECT_TRUE(lid->colorization);
        EXPECT_EQ(b->getType()->lidcolor, lid->color);
    }
    EXPECT_TRUE(drawsOf(b->getParts()[1]->pupilImage).empty());
    EXPECT_EQ(1u, drawsOf(b->getParts()[0]->image).size());
}

TEST_F(NolpBallLookTest, CursorDistanceOpensOrHidesTheEyes) {
    // The cursor straight above the left eye at (-6, 4); the eyes start closed.
    // Eyeballs are squashed to the opening over lids that show once the eye is not wide open.
    struct Case {
        float distance;
        float openness;
        int eyeballs;
        // The expected openness fits a straight fall from 1 at distance 50 to 0 at 120: at 85 it
        // is (120 - 85) / 70 = 0.5. At 119 that would be about 0.014, which counts as shut, in
        // line with the 0.05 limit in the test above.
        int lids;
    } cases[] = {{30, 1, 2, 0},  {50, 1, 2, 0},  {85, 0.5f, 2, 2},
                 {119, 0, 0, 2}, {120, 0, 0, 2}, {200, 0, 0, 2}};
    int n = 0;
    for (const Case& c : cases) {
        NolpBall* b = makeBall("Hide" + std::to_string(n++), "", kEyes);
        ASSERT_NE(nullptr, b);
        // The distance is measured to where the eyes are drawn, so they have to be moved to their
        // offsets first.
        b->updateLook(); // eyes to their offsets
        // The left eye's distance decides. With the cursor 50 above it, the right eye is about
        // 51.4 away, which on its own would give less than the full openness expected.
        cursorAt(0, -6, 4 + c.distance);
        graphics.clear();
        // Drawing with a camera is what applies the cursor distance to the openness, so the value
        // is read afterwards.
        b->draw(&graphics, scene.getCamera(), 0, 0);
        EXPECT_NEAR(c.openness, b->getEyeOpenness(), 1e-5) << c.distance;
        int eyeballs = 0, lids = 0;
        for (const auto* e : drawsOf(b->getParts()[1]->image)) {
            // Lid and eyeball use the same picture; the lid is the one drawn tinted.
            if (e->colorization) {
                ++lids; // a lid covers the whole eye
                EXPECT_NEAR(ART, axisY(e).y, 1e-5) << c.distance;
            } else {
                ++eyeballs;
                EXPECT_NEAR(ART, axisX(e).x, 1e-5) << c.distance;
                // The eyeball keeps its width and is squashed in height by the openness, so at 0.5
                // its y axis is half of ART.
                EXPECT_NEAR(ART * c.openness, axisY(e).y, 1e-5) << c.distance;
            }
        }
        EXPECT_EQ(c.eyeballs, eyeballs) << c.distance;
        EXPECT_EQ(c.lids, lids) << c.distance;
        EXPECT_EQ(c.lids > 0, !graphics.named("drawLine").empty()) << c.distance; // lashes
    }
}

TEST_F(NolpBallLookTest, LidsTakeTheTypeColourAndTheLashesMoveWithTheEyes) {
    // Components outside 0-255 are clamped, not spilled into the next channel.
    NolpBall* b = makeBall("Lidded", "hideeyes=\"false\" lidcolor=\"300,-5,16\"", kEyes);
    ASSERT_NE(nullptr, b);
    // 300 is cut to 255 (FF), -5 is raised to 0 (00) and 16 is 10 in hex, behind a full alpha of
    // FF.
    EXPECT_EQ(0xFFFF0010u, b->getType()->lidcolor);
    b->updateLook();
    // Draws one frame with the ball at x and returns its lash strokes as text. The openness is set
    // again on each call, so both frames have half-shut eyes and the strokes differ only through
    // the position.
    auto lashes = [&](float x) {
        b->setPosition(x, 0);
        b->setEyeOpenness(0.5f);
        graphics.clear();
        b->draw(&graphics, scene.getCamera(), 0, 0);
        std::vector<std::string> lines = graphics.texts("drawLine");
        EXPECT_FALSE(lines.empty());
        return lines;
    };
    const std::vector<std::string> here = lashes(0);
    const auto lids = drawsOf(b->getParts()[1]->image);
    // With half-open eyes each eye gives two draws of the shared picture, the lid first and its
    // squashed eyeball on top.
    ASSERT_EQ(4u, lids.size()); // lid, eyeball, lid, eyeball
    EXPECT_EQ(0xFFFF0010u, lids[0]->color);
    // Moved 50 pixels right, the same strokes 50 pixels further right.
    const std::vector<std::string> there = lashes(50);
    ASSERT_EQ(here.size(), there.size());
    for (size_t i = 0; i < here.size(); ++i) {
        int x0, y0, x1, y1, u0, v0, u1, v1;
        // A result of 4 means that all four coordinates were read, so the integers left
        // uninitialised above are set before they are compared.
        ASSERT_EQ(4, std::sscanf(here[i].c_str(), "drawLine(%d, %d, %d, %d)", &x0, &y0, &x1, &y1));
        ASSERT_EQ(4, std::sscanf(there[i].c_str(), "drawLine(%d, %d, %d, %d)", &u0, &v0, &u1, &v1));
        EXPECT_EQ(x0 + 50, u0);
        EXPECT_EQ(x1 + 50, u1);
        EXPECT_EQ(y0, v0);
        EXPECT_EQ(y1, v1);
    }
}

TEST_F(NolpBallLookTest, BlinkWindowsComeOneInTwoHundredTicks) {
    const std::string fourEyes = std::string(kBodyPart) + eyePart("e0", -9) + eyePart("e1", -3) +
                                 eyePart("e2", 3) + eyePart("e3", 9);
    NolpBall* b = makeBall("Blinky", "hideeyes=\"false\" blinkcolor=\"255,0,0\"", fourEyes);
    NolpBall* dull = makeBall("Dull", "hideeyes=\"false\"", fourEyes);
    ASSERT_TRUE(b && dull);
    // Game time stands still during the loop, so the bounds on the windows below can all be
    // counted from 10.
    game.setGameTime(10.0f);
    int blinks = 0;
    float lastStart = b->getBlinkStart(0);
    for (int i = 0; i < 20000; ++i) {
        b->updateBlink();
        dull->updateBlink();
        // A changed start time is taken as a new blink. One in 200 over 20000 ticks makes 100
        // expected, with a standard deviation of about 10, so the tolerance of 30 is three
        // deviations wide.
        if (b->getBlinkStart(0) != lastStart) {
            ++blinks;
            lastStart = b->getBlinkStart(0);
        }
    }
    EXPECT_NEAR(100, blinks, 30);
    // Without a blinkcolor no window is ever opened, and the start keeps its initial -1.
    EXPECT_EQ(-1.0f, dull->getBlinkStart(0));
    // Eye numbers count from 0 over the eyes, not the parts: eye 0 is part 1. A window opens less
    // than 0.15 s after the tick that made it and lasts 0.05 to 0.15 s; the small slack absorbs
    // float rounding near 10.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(b->getBlinkStart(i), 10.0f);
        EXPECT_LT(b->getBlinkStart(i), 10.15f);
        EXPECT_GE(b->getBlinkEnd(i) - b->getBlinkStart(i), 0.05f - 1e-5f);
        EXPECT_LT(b->getBlinkEnd(i) - b->getBlinkStart(i), 0.15f + 1e-5f);
    }

    // Strictly inside a window the eye flashes in the blink colour without its pupil.
    game.setGameTime(b->getBlinkStart(0));
    EXPECT_FALSE(b->isEyeFlashing(0));
    // The midpoint lies strictly inside the window whatever its length: a window from 10.1 to 10.2
    // is tested at 10.15.
    game.setGameTime(0.5f * (b->getBlinkStart(0) + b->getBlinkEnd(0)));
    ASSERT_TRUE(b->isEyeFlashing(0));
    EXPECT_FALSE(b->isEyeFlashing(3));
    // Sets the openness to 1, because this type keeps its eyes. Wide open eyes have no lids, so
    // the eye picture is drawn exactly four times and the call index equals the eye number.
    b->updateEyeOpenness();
    b->updateLook();
    b->draw(&graphics, nullptr, 0, 0);
    auto eyes = drawsOf(b->getParts()[1]->image);
    ASSERT_EQ(4u, eyes.size());
    int flashing = 0;
    for (int k = 0; k < 4; ++k) {
        const bool flash = b->isEyeFlashing(k);
        flashing += flash ? 1 : 0;
        EXPECT_EQ(flash, eyes[k]->colorization) << k;
        if (flash) {
            EXPECT_EQ(0xFFFF0000u, eyes[k]->color) << k;
        }
    }
    EXPECT_EQ(static_cast<size_t>(4 - flashing), drawsOf(b->getParts()[1]->pupilImage).size());
    // The tint used for a flash must be switched off again, or whatever is drawn next would be
    // coloured too.
    EXPECT_FALSE(graphics.isColorizationEnabled());

    // A flash inside the ghost does not take the ghost's tint from the parts drawn after it.
    b->setShowGhost(true);
    graphics.clear();
    b->draw(&graphics, nullptr, 0, 0);
    auto ghostEyes = drawsOf(b->getParts()[1]->image);
    // The ghost's four eyes come first, then the ball's own four, hence the offset of 4 below.
    ASSERT_EQ(8u, ghostEyes.size());
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(ghostEyes[k]->colorization) << k;
        // A flashing eye shows the blink colour even in the ghost. The eyes after it must be back
        // to the ghost's tint, which fails if the flash merely switches colouring off when it
        // ends.
        EXPECT_EQ(b->isEyeFlashing(k) ? 0xFFFF0000u : 0x44FFFFFFu, ghostEyes[k]->color) << k;
        EXPECT_EQ(b->isEyeFlashing(k), ghostEyes[4 + k]->colorization) << k;
    }
}

// --- drawing ---

TEST_F(NolpBallLookTest, GhostIsDrawnTranslucentAndAdditiveBeforeTheBall) {
    NolpBall* b = makeBall("Ghosty", "", kBodyPart, 10, 20);
    ASSERT_NE(nullptr, b);
    b->setGhostPosition(Vector2(100, 50));
    b->setShowGhost(true);
    // With the offset (3, 4), the ghost at (100, 50) lands on (103, -50 + 4) = (103, -46) and the
    // ball at (10, 20) on (13, -20 + 4) = (13, -16).
    b->draw(&graphics, nullptr, 3, 4);
    auto bodies = drawsOf(b->getParts()[0]->image);
    ASSERT_EQ(2u, bodies.size());
    // Without a camera the world point is drawn with y negated, moved by dx, dy.
    EXPECT_EQ(Vector2(103, -46), origin(bodies[0]));
    EXPECT_TRUE(bodies[0]->colorization);
    EXPECT_EQ(0x44FFFFFFu, bodies[0]->color);
    EXPECT_EQ(Tesk::Graphics::DRAW_MODE_ADDITIVE, bodies[0]->drawMode);
    EXPECT_EQ(Vector2(13, -16), origin(bodies[1]));
    EXPECT_FALSE(bodies[1]->colorization);
    EXPECT_EQ(Tesk::Graphics::DRAW_MODE_NORMAL, bodies[1]->drawMode);
    EXPECT_TRUE(b->getShowGhost());
    // Every transform pushed while drawing has been popped, so the ball leaves the renderer's
    // stack as it found it.
    EXPECT_EQ(0, graphics.getTransformDepth());
}

TEST_F(NolpBallLookTest, PartsSquashAlongTheVelocityInMovingStates) {
    // The three stretch numbers are the speed of the full effect, the scale along the motion and
    // the scale across it.
    const char* stretchy = "<part name=\"body\" x=\"0\" y=\"0\" image=\"IMG_BODY\" "
                           "stretch=\"24,1.4,0.8\"/>";
    struct Case {
        const char* what;
        int state;
        Vector2 velocity;
        // At speed 12 of 24 the effect is half: 1 + 0.5 * 0.4 = 1.2 along and 1 - 0.5 * 0.2 = 0.9
        // across. Speed 30 is capped at the full 1.4 and 0.8. In a pipe the shape is fixed, so
        // speeds 1 and 7 give the same axes.
        Vector2 xAxis, yAxis;
    } cases[] = {
        {"half speed along x", NolpBall::FALLING, {12, 0}, {1.2f, 0}, {0, 0.9f}},
        {"full speed along y", NolpBall::DRAGGING, {0, 30}, {0.8f, 0}, {0, 1.4f}},
        {"walking never squashes", NolpBall::WALKING, {24, 0}, {1, 0}, {0, 1}},
        {"pipe at speed 1", NolpBall::PIPE, {1, 0}, {22.0f / 30, 0}, {0, 12.0f / 30}},
        {"pipe at speed 7", NolpBall::PIPE, {7, 0}, {22.0f / 30, 0}, {0, 12.0f / 30}},
    };
    int n = 0;
    for (const Case& c : cases) {
        NolpBall* b = makeBall("Squash" + std::to_string(n++), "", stretchy);
        ASSERT_NE(nullptr, b);
        b->setState(c.state);
        b->setLinearVelocity(c.velocity);
        graphics.clear();
        b->draw(&graphics, nullptr, 0, 0);
        auto bodies = drawsOf(b->getParts()[0]->image);
        ASSERT_EQ(1u, bodies.size()) << c.what;
        // The part's own picture scale ART is in the transform as well, so the expected squash is
        // multiplied by it.
        EXPECT_NEAR(ART * c.xAxis.x, axisX(bodies[0]).x, 1e-5) << c.what;
        EXPECT_NEAR(ART * c.xAxis.y, axisX(bodies[0]).y, 1e-5) << c.what;
        EXPECT_NEAR(ART * c.yAxis.x, axisY(bodies[0]).x, 1e-5) << c.what;
        EXPECT_NEAR(ART * c.yAxis.y, axisY(bodies[0]).y, 1e-5) << c.what;
    }
}

TEST_F(NolpBallLookTest, RotatingPartsTurnWithTheBallAndAnimationsRunInTheirStates) {
    NolpBall* b =
        makeBall("Turner", "",
                 "<part name=\"fixed\" x=\"10\" y=\"0\" image=\"IMG_BODY\"/>"
                 "<part name=\"turning\" x=\"10\" y=\"0\" image=\"IMG_EYE\" rotate=\"true\"/>"
                 "<sinanim part=\"fixed\" state=\"falling\" type=\"scale\" axis=\"x\" freq=\"1\" "
                 "amp=\"0.1\" shift=\"0.25\"/>");
    ASSERT_NE(nullptr, b);
    b->updateLook(); // parts to their offsets
    b->setRotation(static_cast<float>(M_PI / 2));
    // At time 0 the shift of 0.25 puts the wave a quarter period in, where the sine is 1, so the x
    // scale is 1 + 0.1 = 1.1.
    game.setGameTime(0.0f);
    b->draw(&graphics, nullptr, 0, 0);
    auto fixed = drawsOf(b->getParts()[0]->image);
    auto turning = drawsOf(b->getParts()[1]->image);
    ASSERT_EQ(1u, fixed.size());
    ASSERT_EQ(1u, turning.size());
    // World (10, 0) drawn with y negated; turned a quarter: world (0, 10), drawn at (0, -10).
    EXPECT_NEAR(10.0f, origin(fixed[0]).x, 1e-4);
    EXPECT_NEAR(0.0f, origin(fixed[0]).y, 1e-4);
    EXPECT_NEAR(0.0f, origin(turning[0]).x, 1e-4);
    EXPECT_NEAR(-10.0f, origin(turning[0]).y, 1e-4);
    EXPECT_NEAR(ART * 1.1f, axisX(fixed[0]).x, 1e-5); // the pulse at its peak
    EXPECT_NEAR(0.0f, axisX(turning[0]).x, 1e-5);
    // The quarter turn moves the picture's x axis onto the screen's y axis. Its length is what
    // matters here, so the sign is dropped.
    EXPECT_NEAR(ART, std::fabs(axisX(turning[0]).y), 1e-5);

    b->setState(NolpBall::WALKING); // the pulse runs only while falling
    graphics.clear();
    b->draw(&graphics, nullptr, 0, 0);
    EXPECT_NEAR(ART, axisX(drawsOf(b->getParts()[0]->image)[0]).x, 1e-5);
}

TEST_F(NolpBallLookTest, PartsAreDrawnInAscendingLayer) {
    NolpBall* b = makeBall("Layered", "hideeyes=\"false\"",
                           "<part name=\"eye\" x=\"0\" y=\"0\" layer=\"2\" image=\"IMG_EYE\" "
                           "eye=\"true\" pupil=\"IMG_PUPIL\"/>"
                           "<part name=\"body\" x=\"0\" y=\"0\" layer=\"0\" image=\"IMG_BODY\"/>"
                           "<part name=\"spot\" x=\"0\" y=\"0\" layer=\"0\" image=\"IMG_PUPIL\"/>");
    ASSERT_NE(nullptr, b);
    // Opens the eye fully, so that no lid is drawn and the pupil is.
    b->updateEyeOpenness();
    b->draw(&graphics, nullptr, 0, 0);
    std::vector<std::string> drawn;
    for (const auto* c : graphics.named("drawImage")) {
        // getParts() keeps the order of the definition, with the eye at 0 and the body at 1, even
        // though drawing goes by layer. The spot and the pupil use the same picture and cannot be
        // told apart by pointer, so they share a label.
        drawn.push_back(c->object == b->getParts()[0]->image   ? "eye"
                        : c->object == b->getParts()[1]->image ? "body"
                                                               : "pupil or spot");
    }
    // Body and spot share layer 0 and keep their order of definition. The eye, defined first,
    // comes last because of layer 2, with its pupil directly on top of it.
    EXPECT_EQ((std::vector<std::string>{"body", "pupil or spot", "eye", "pupil or spot"}), drawn);
}

TEST_F(NolpBallLookTest, DyingAndOffScreenBallsDrawNothing) {
    // Camera at the origin, screen 800 wide: a ball of width 30 at x shows while 400 + x - 30
    // is left of the right edge.
    struct Case {
        float x;
        int state;
        bool drawn;
    } cases[] = {{0, NolpBall::FALLING, true},
                 {429, NolpBall::FALLING, true},
                 {431, NolpBall::FALLING, false},
                 {0, NolpBall::DYING, false}};
    int n = 0;
    for (const Case& c : cases) {
        NolpBall* b = makeBall("Seen" + std::to_string(n++), "", kBodyPart, c.x, 0);
        ASSERT_NE(nullptr, b);
        b->setState(c.state);
        graphics.clear();
        b->draw(&graphics, scene.getCamera(), 0, 0);
        EXPECT_EQ(c.drawn, !graphics.calls().empty()) << c.x;
    }
}

TEST_F(NolpBallLookTest, PartWithoutImageDrawsNothingForThatImage) {
    NolpBall* b = makeBall("Broken", "hideeyes=\"false\"",
                           std::string(kBodyPart) +
                               "<part name=\"ghostly\" x=\"0\" y=\"0\" image=\"IMG_NONE\"/>"
                               "<part name=\"blind\" x=\"3\" y=\"0\" image=\"IMG_EYE\" "
                               "eye=\"true\" pupil=\"IMG_NONE\"/>");
    ASSERT_NE(nullptr, b);
    // Confirms the setup: an unknown image id leaves a null pointer on the part, and the ball is
    // still created.
    ASSERT_EQ(nullptr, b->getParts()[1]->image);
    ASSERT_EQ(nullptr, b->getParts()[2]->pupilImage);
    b->updateEyeOpenness();
    b->updateLook();
    b->draw(&graphics, nullptr, 0, 0);
    for (const auto* c : graphics.named("drawImage")) {
        EXPECT_NE(nullptr, c->object);
    }
    EXPECT_EQ(2, graphics.count("drawImage")); // the body and the eye
    // Skipping a missing picture must not leave a pushed transform behind.
    EXPECT_EQ(0, graphics.getTransformDepth());
}

TEST_F(NolpBallLookTest, SleepingBallsDrawTheirSleepingPartsOnly) {
    NolpBall* b = makeBall("Sleepy", "",
                           std::string("<part name=\"awake\" x=\"0\" y=\"0\" image=\"IMG_BODY\" "
                                       "state=\"falling\"/>") +
                               "<part name=\"zzz\" x=\"0\" y=\"0\" image=\"IMG_PUPIL\" "
                               "state=\"sleeping\"/>");
    ASSERT_NE(nullptr, b);
    b->draw(&graphics, nullptr, 0, 0);
    EXPECT_EQ(1u, drawsOf(b->getParts()[0]->image).size());
    EXPECT_EQ(0u, drawsOf(b->getParts()[1]->image).size());
    // An undiscovered ball counts as sleeping, whatever its state: the falling part disappears and
    // the sleeping part takes its place.
    b->setDiscovered(false);
    graphics.clear();
    b->draw(&graphics, nullptr, 0, 0);
    EXPECT_EQ(0u, drawsOf(b->getParts()[0]->image).size());
    EXPECT_EQ(1u, drawsOf(b->getParts()[1]->image).size());
}

// --- sounds ---

TEST_F(NolpBallLookTest, SoundThrottleRunsOnRealTime) {
    // The second call comes secondAfter seconds of real time after the first. 0.1 is too early,
    // 0.25 is just enough because the limit itself passes, and without the throttle two sounds at
    // the same instant both play.
    struct Case {
        bool throttle;
        float secondAfter;
        size_t plays;
    } cases[] = {{true, 0.1f, 1}, {true, 0.25f, 2}, {false, 0.0f, 2}};
    int n = 0;
    for (const Case& c : cases) {
        // With distantsounds off, distance has no part in the result, which leaves the throttle
        // alone to be tested.
        NolpBall* b = makeBall("Noisy" + std::to_string(n++), "distantsounds=\"false\"", kSnap);
        ASSERT_NE(nullptr, b);
        sounds.plays.clear();
        // Far enough from 0 that the first throttled call passes; the last sound time of a new
        // ball is 0.
        game.setRealTime(10.0f);
        game.setGameTime(50.0f); // the game clock does not count
        b->playSound(kSnapEvent, c.throttle, 1.0f);
        game.setRealTime(10.0f + c.secondAfter);
        b->playSound(kSnapEvent, c.throttle, 1.0f);
        ASSERT_EQ(c.plays, sounds.plays.size()) << c.throttle << " " << c.secondAfter;
        for (const auto& p : sounds.plays) {
            EXPECT_EQ(b->getSound(kSnapEvent, 0), p.sound);
            EXPECT_FALSE(p.loop);
        }
    }
}

// The last sound time starts at 0: a throttled sound waits until 0.25 s of real time.
TEST_F(NolpBallLookTest, TheFirstThrottledSoundWaitsAQuarterSecondFromZero) {
    struct Case {
        float realTime;
        size_t plays;
    } cases[] = {{0.1f, 0}, {0.25f, 1}};
    int n = 0;
    for (const Case& c : cases) {
        NolpBall* b = makeBall("Early" + std::to_string(n++), "distantsounds=\"false\"", kSnap);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(0.0f, b->getLastSoundTime());
        sounds.plays.clear();
        game.setRealTime(c.realTime);
        b->playSound(kSnapEvent, true, 1.0f);
        EXPECT_EQ(c.plays, sounds.plays.size()) << c.realTime;
    }
}

// Every ball of a type plays the type's one table of sounds; a copy carries none of its own.
TEST_F(NolpBallLookTest, BallsShareTheirTypesSoundTable) {
    NolpBall* a = makeBall("Chorus", "", kSnap);
    ASSERT_NE(nullptr, a);
    // Made directly by the factory, because makeBall would write the type again. Both balls then
    // come from one definition and can be compared for sharing.
    NolpBall* b = factory()->createBall("Chorus");
    ASSERT_NE(nullptr, b);
    balls.emplace_back(b);
    Tesk::Sound* snap = manager()->getSound("SND_SNAP");
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(snap, a->getType()->getSound(kSnapEvent, 0));
    EXPECT_EQ(snap, a->getSound(kSnapEvent, 0));
    EXPECT_EQ(snap, b->getSound(kSnapEvent, 0));
    EXPECT_EQ(snap, std::unique_ptr<NolpBall>(a->clone(nullptr))->getSound(kSnapEvent, 0));
    // Lookups out of range give null: a second slot where the type has one sound, an event below
    // 0, and the first number past the last event.
    EXPECT_EQ(nullptr, a->getSound(kSnapEvent, 1));
    EXPECT_EQ(nullptr, a->getSound(-1, 0));
    EXPECT_EQ(nullptr, a->getSound(NolpBall::NUM_SOUND_EVENTS, 0));
}

TEST_F(NolpBallLookTest, DistantSoundsFadeWithTheDistanceFromTheCamera) {
    struct Case {
        const char* attributes;
        float x;
        // The requested 0.8 is scaled by 1 - distance / 5000: at 2500 that is 0.8 * 0.5 = 0.4. At
        // 7000 the factor would be negative, so it is held at 0.
        float volume;
    } cases[] = {{"", 0, 0.8f},
                 {"", 2500, 0.4f},
                 {"", 5000, 0.0f},
                 {"", 7000, 0.0f},
                 {"distantsounds=\"false\"", 7000, 0.8f}};
    // Camera and balls are both shifted by 1000, so x is the distance between them. A volume
    // computed from the ball's world position alone would fail.
    scene.getCamera()->setPosition(1000, 0);
    int n = 0;
    for (const Case& c : cases) {
        NolpBall* b = makeBall("Far" + std::to_string(n++), c.attributes, kSnap, 1000 + c.x, 0);
        ASSERT_NE(nullptr, b);
        b->setLevelScene(&scene);
        sounds.plays.clear();
        b->playSound(kSnapEvent, false, 0.8f);
        // A sound faded to volume 0 is still passed to the player, so one play is expected in each
        // case.
        ASSERT_EQ(1u, sounds.plays.size()) << c.x;
        EXPECT_NEAR(c.volume, sounds.plays[0].volume, 1e-5) << c.x;
    }
}

TEST_F(NolpBallLookTest, PlaySoundWithoutSceneSkipsTheAttenuation) {
    // Cleared before the ball is made, so that it gets no scene. At x = 9000 a fade measured from
    // the origin would silence the sound, so hearing the full 0.7 shows that the step was skipped.
    game.setCurrentLevelModel(nullptr);
    NolpBall* b = makeBall("Lonely", "", kSnap, 9000, 0);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(nullptr, b->getLevelScene());
    b->playSound(kSnapEvent, false, 0.7f);
    ASSERT_EQ(1u, sounds.plays.size());
    EXPECT_FLOAT_EQ(0.7f, sounds.plays[0].volume);
}

TEST_F(NolpBallLookTest, EmptySoundSlotLogsTheEvent) {
    NolpBall* b = makeBall("Mute", "", "<sound event=\"snap\" id=\"SND_MISSING\"/>");
    ASSERT_NE(nullptr, b);
    // Loading a type with an unknown sound id may write to the log too; clearing it makes the line
    // counted below come from playSound.
    env.clearLog();
    b->playSound(kSnapEvent, false, 1.0f);
    EXPECT_TRUE(env.logContains("sound not found for event id 8")) << env.logText();
    // An event the type gives no sound plays nothing and says nothing.
    b->playSound(0, false, 1.0f);
    // Still one line after the second call, so event 0, which has no sound in this type, added
    // nothing.
    EXPECT_EQ(1, env.countLogLines("sound not found"));
    EXPECT_TRUE(sounds.plays.empty());
}
