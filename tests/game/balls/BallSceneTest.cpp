// Scripted scenes of balls and strands on the real physics layer, with balls of types loaded
// through the ball factory and owned by a level model. No level is loaded: the script plays the
// rest of the level's part (it makes strands, attaches balls and takes dying balls out in the
// level's order). The scenes: a triangle of attached balls standing on the ground, a dropped ball
// attaching to its nearest balls, a ball climbing a strand, runs repeated from a seed, undo copies
// stepped beside their source, balls dying with strands, collision passes that leave balls alone,
// and a balloon's lift by state.
#include "engine/scene/Scene.h"
#include "engine/lib/Cloneable.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/BallTestKit.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/levels/LevelModel.h"
#include "physics/CollisionListener.h"
#include "physics/Joint.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/World.h"

#include "tests/game/balls/BallTypeTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/OdeTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using TeskLib::Vector2;

namespace {

const float TICK_SECONDS = 0.02f;

// A builder: walks, climbs and makes two springy walkable strands; its size varies by up to 10%.
const char* const BEAD_XML =
    "<ball name=\"Bead\" shape=\"circle,30,0.1\" mass=\"20\" strands=\"2\" walkspeed=\"0.1\" "
    "climbspeed=\"0.9\" speedvariance=\"0.2\" dampening=\"0.1\">"
    "<strand type=\"spring\" image=\"IMG_BODY\" inactiveimage=\"IMG_BODY\" minlen=\"30\" "
    "maxlen1=\"140\" maxlen2=\"180\" springconstmin=\"8\" springconstmax=\"9\" dampfac=\"0.9\" "
    "maxforce=\"600\" walkable=\"true\"/></ball>";

// A balloon: gravity lifts it while it counts as attached, and only then.
const char* const PUFF_XML = "<ball name=\"Puff\" shape=\"circle,30\" mass=\"10\" antigrav=\"1\" "
                             "isantigravattached=\"true\" isantigravunattached=\"false\"/>";

// A sticky ball without strands of its own.
const char* const TACK_XML =
    "<ball name=\"Tack\" shape=\"circle,24\" mass=\"10\" sticky=\"true\" dampening=\"0.1\"/>";

std::vector<NolpStrand*> strandsOf(PhysTesk::World* world) {
    std::vector<NolpStrand*> out;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        if (NolpStrand* s = dynamic_cast<NolpStrand*>(world->getBody(i))) {
            out.push_back(s);
        }
    }
    return out;
}

// A level for a scene: a scene with a physics world holding ground and gravity, and a level model
// that owns the balls. The script plays the rest of the level's part: it makes the strands, ticks
// the world with the game clock and takes strands and dying balls out in the level's order.
class Stage {
public:
    explicit Stage(FakeGameServices& game)
        : mGame(game), mScene(new Tesk::Scene("level", true)), mLevel(new LevelModel()) {
        mGame.setGameTime(0.0f);
        mLevel->setScene(mScene.get());
        mGame.setCurrentLevelModel(mLevel.get());
        PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
        ground->setIsStatic(true);
        ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
        ground->setCategoryBits(32);
        ground->setCollideBits(0);
        ground->setCanStick(false);
        world()->add(ground);
        world()->addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                              Vector2(0, -10), nullptr, 0, 0),
                               "gravity");
    }
    // Strands first, then the level with its balls, then the scene with what is left.
    ~Stage() {
        for (NolpStrand* s : strandsOf(world())) {
            removeStrand(s);
        }
        mLevel.reset();
        mGame.setCurrentLevelModel(nullptr);
        mScene.reset();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    PhysTesk::World* world() const { return mScene->getWorld(); }
    Tesk::Scene* scene() const { return mScene.get(); }
    LevelModel* level() const { return mLevel.get(); }

    // A ball of the type in the level, resting with its bottom at height `bottom` (its size
    // varies).
    NolpBall* ball(const char* type, float x, float bottom) {
        NolpBall* b = BallFactory::instance()->createBall(type, x, 0, 0, 0);
        EXPECT_NE(nullptr, b) << type;
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(x, bottom + b->getNominalRadius() * b->getSizeVariance());
        mLevel->addBall(b);
        EXPECT_TRUE(b->isInWorld());
        return b;
    }

    NolpStrand* connect(NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(a->getType(), a, b);
        EXPECT_TRUE(world()->add(s));
        return s;
    }

    // A triangle of three attached balls standing on the ground, strands of length 60.
    std::vector<NolpBall*> triangle(float x) {
        std::vector<NolpBall*> t = {ball("Bead", x - 30, 0), ball("Bead", x + 30, 0)};
        float baseY = (t[0]->getPosition().y + t[1]->getPosition().y) * 0.5f;
        NolpBall* top = ball("Bead", x, 0);
        top->setPosition(x, baseY + 60.0f * std::sqrt(3.0f) * 0.5f);
        t.push_back(top);
        connect(t[0], t[1]);
        connect(t[1], t[2]);
        connect(t[2], t[0]);
        for (NolpBall* b : t) {
            b->setState(NolpBall::ATTACHED);
        }
        return t;
    }

    void tick() {
        world()->tick(true, 1.0f);
        mGame.setGameTime(mGame.getGameTime() + TICK_SECONDS);
    }

    // The level's order for a strand: climbers between its balls fall, the strand leaves the
    // world and its balls, then it is deleted.
    void removeStrand(NolpStrand* strand) {
        NolpBall* a = strand->getBall1();
        NolpBall* b = strand->getBall2();
        for (int i = 0; i < world()->getBodyCount(); ++i) {
            NolpBall* climber = dynamic_cast<NolpBall*>(world()->getBody(i));
            if (climber != nullptr && climber->isClimbingBetween(a, b)) {
                climber->setLinearVelocity(0, 0);
                climber->setState(NolpBall::FALLING);
            }
        }
        world()->remove(strand);
        strand->detachBalls();
        delete strand;
    }

    // The level's order for a dying ball: its strands first, then the ball itself.
    void killBall(NolpBall* ball) {
        while (ball->getStrandCount() > 0) {
            removeStrand(ball->getStrand(0));
        }
        if (ball->getHostBody() != nullptr) {
            ball->stickTo(nullptr, nullptr);
        }
        mLevel->removeBall(ball);
        delete ball;
    }

private:
    FakeGameServices& mGame;
    std::unique_ptr<Tesk::Scene> mScene;
    std::unique_ptr<LevelModel> mLevel;
};

// x, y and angle of every body of the world that is not a spring, in table order.
std::vector<float> snapshot(PhysTesk::World* world) {
    std::vector<float> values;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        PhysTesk::Body* b = world->getBody(i);
        if (!b->isSpring()) {
            values.push_back(b->getPosition().x);
            values.push_back(b->getPosition().y);
            values.push_back(b->getRotation());
        }
    }
    return values;
}

// The level's attach of a released or falling ball: strands to as many of its nearest attachable
// balls as its type makes (found by the level, within the strand's first length limit), each
// starting with strength ramp 0; then the ball is attached. Returns the balls found.
std::vector<NolpBall*> attach(Stage& stage, NolpBall* ball) {
    const BallTemplate* type = ball->getType();
    std::vector<NolpBall*> found(static_cast<size_t>(type->strands), nullptr);
    int count =
        stage.level()->findClosestBalls(ball->getPosition(), found.data(), type->strands, false,
                                        false, static_cast<float>(type->strandMaxLen1), ball);
    found.resize(static_cast<size_t>(count));
    for (NolpBall* other : found) {
        stage.connect(ball, other)->setStrengthRamp(0.0f);
    }
    ball->setState(NolpBall::ATTACHED);
    return found;
}

// A ball dropped above the triangle's right side: it falls for a fifth of a second, then the
// script attaches it.
NolpBall* dropAndAttach(Stage& stage, std::vector<NolpBall*>* found = nullptr) {
    NolpBall* ball = stage.ball("Bead", 55, 60);
    for (int i = 0; i < 10; ++i) {
        stage.tick();
    }
    EXPECT_EQ(NolpBall::FALLING, ball->getState());
    std::vector<NolpBall*> nearest = attach(stage, ball);
    if (found != nullptr) {
        *found = nearest;
    }
    return ball;
}

// The undo scene: a triangle, a crate on the ground with a sticky ball stuck to it, and a ball
// climbing one of the triangle's strands.
struct UndoScene {
    std::vector<NolpBall*> triangle;
    PhysTesk::Body* crate = nullptr;
    NolpBall* stuck = nullptr;
    NolpBall* climber = nullptr;
};

UndoScene buildUndoScene(Stage& stage) {
    UndoScene scene;
    scene.triangle = stage.triangle(0);
    scene.crate = new PhysTesk::Body("crate", 1);
    scene.crate->addRectangleGeom(40, 40, 40, 50, 0, 0, 0);
    scene.crate->setPosition(200, 20);
    scene.crate->setCategoryBits(128);
    stage.world()->add(scene.crate);
    scene.stuck = stage.ball("Tack", 200, 45);
    NolpStrand* side = scene.triangle[0]->getStrand(1);
    scene.climber = stage.ball("Bead", 0, 0);
    scene.climber->setPosition(side->getBall1()->getPosition() * 0.6f +
                               side->getBall2()->getPosition() * 0.4f);
    scene.climber->startClimbing(side, false);
    // The sticky ball sticks to the crate when it lands; the level then counts it as stuck
    // (stickTo with the host it already has sets the state and keeps the contact's break force).
    for (int i = 0; i < 20 && scene.stuck->getHostBody() == nullptr; ++i) {
        stage.tick();
    }
    EXPECT_EQ(scene.crate, scene.stuck->getHostBody());
    scene.stuck->stickTo(scene.crate, nullptr);
    EXPECT_EQ(NolpBall::STUCK, scene.stuck->getState());
    return scene;
}

class BallSceneTest : public BallTypeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BallTypeTest::SetUp());
        writeType("Bead", BEAD_XML);
        writeType("Tack", TACK_XML);
        writeType("Puff", PUFF_XML);
        ASSERT_NE(nullptr, factory()->getBallTemplate("Bead"));
        ASSERT_NE(nullptr, factory()->getBallTemplate("Tack"));
    }

    FakeGameServices game;
};

} // namespace

TEST_F(BallSceneTest, TriangleOfAttachedBallsStandsTenSeconds) {
    game.seedRandom(11);
    dRandSetSeed(11);
    Stage stage(game);
    std::vector<NolpBall*> t = stage.triangle(0);
    std::vector<NolpStrand*> strands = strandsOf(stage.world());
    ASSERT_EQ(3u, strands.size());
    std::vector<Vector2> start;
    for (NolpBall* b : t) {
        start.push_back(b->getPosition());
    }
    float worstMove = 0.0f, worstStretch = 0.0f;
    for (int i = 0; i < 500; ++i) {
        stage.tick();
        for (size_t k = 0; k < t.size(); ++k) {
            worstMove = std::max(worstMove, (t[k]->getPosition() - start[k]).length());
        }
        for (NolpStrand* s : strands) {
            worstStretch = std::max(worstStretch, std::fabs(s->getLength() - 60.0f));
            ASSERT_FALSE(s->isBroken()) << "tick " << i;
        }
    }
    std::printf("triangle over 500 ticks: largest move %g, largest stretch %g\n", worstMove,
                worstStretch);
    EXPECT_LT(worstMove, 2.0f);
    EXPECT_LT(worstStretch, 2.0f);
    for (NolpBall* b : t) {
        EXPECT_EQ(NolpBall::ATTACHED, b->getState());
        EXPECT_NEAR(0.0f, b->getLinearVelocity().length(), 0.05f) << "at rest";
    }
    EXPECT_NEAR(t[2]->getPosition().x, 0.0f, 1.0f) << "the top ball still stands over the base";
}

TEST_F(BallSceneTest, DroppedBallAttachesToItsNearestBallsWithItsTypesStrandCount) {
    game.seedRandom(7);
    dRandSetSeed(7);
    Stage stage(game);
    std::vector<NolpBall*> t = stage.triangle(0);
    std::vector<NolpBall*> found;
    NolpBall* dropped = dropAndAttach(stage, &found);
    const Vector2 at = dropped->getPosition();
    ASSERT_EQ(2u, found.size()) << "the type makes two strands";
    EXPECT_EQ((std::set<NolpBall*>{t[1], t[2]}), (std::set<NolpBall*>(found.begin(), found.end())))
        << "the right and the top ball are the nearest";
    EXPECT_LE((found[0]->getPosition() - at).length(), (found[1]->getPosition() - at).length());
    EXPECT_EQ(NolpBall::ATTACHED, dropped->getState());
    ASSERT_EQ(2, dropped->getStrandCount());
    EXPECT_TRUE(dropped->hasStrandTo(t[1]));
    EXPECT_TRUE(dropped->hasStrandTo(t[2]));
    std::vector<float> made;
    for (int k = 0; k < 2; ++k) {
        made.push_back(dropped->getStrand(k)->getLength());
    }

    std::vector<Vector2> base = {t[0]->getPosition(), t[1]->getPosition()};
    for (int i = 0; i < 250; ++i) {
        stage.tick();
    }
    std::printf("dropped ball after five seconds: moved %g\n",
                (dropped->getPosition() - at).length());
    EXPECT_LT((dropped->getPosition() - at).length(), 5.0f) << "it hangs where it attached";
    for (int k = 0; k < 2; ++k) {
        NolpStrand* s = dropped->getStrand(k);
        EXPECT_FALSE(s->isBroken());
        EXPECT_FLOAT_EQ(1.0f, s->getStrengthRamp());
        EXPECT_NEAR(made[k], s->getLength(), 3.0f);
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT((t[k]->getPosition() - base[k]).length(), 2.0f) << "the base stands";
    }
    EXPECT_EQ(NolpBall::ATTACHED, dropped->getState());
}

TEST_F(BallSceneTest, BallClimbsAStrandFromOneEndToTheOther) {
    game.seedRandom(9);
    dRandSetSeed(9);
    Stage stage(game);
    std::vector<NolpBall*> t = stage.triangle(0);
    NolpBall* from = t[0];
    NolpBall* to = t[1];
    NolpStrand* base = from->getStrand(0);
    ASSERT_EQ(to, base->getOtherBall(from));
    NolpBall* climber = stage.ball("Bead", 0, 0);
    climber->setPosition(from->getPosition());
    climber->startClimbing(base, base->getBall2() == from);
    EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
    const float length = base->getLength();

    int ticks = 0;
    float last = 0.0f;
    while (climber->getClimbStartBall() == from && ticks < 200) {
        stage.tick();
        ++ticks;
        if (climber->getClimbStartBall() != from) {
            break;
        }
        EXPECT_GT(climber->getClimbProgress(), last) << "tick " << ticks;
        last = climber->getClimbProgress();
        // On the strand: its distance from the line through the two balls.
        Vector2 along = to->getPosition() - from->getPosition();
        Vector2 off = climber->getPosition() - from->getPosition();
        float side = std::fabs(along.x * off.y - along.y * off.x) / along.length();
        EXPECT_LT(side, 0.5f) << "tick " << ticks;
    }
    // One climb speed per tick at the level's speed factor 1 and time scale 1.
    EXPECT_NEAR(length / climber->getClimbSpeed(), static_cast<float>(ticks), 3.0f);
    EXPECT_EQ(NolpBall::CLIMBING, climber->getState());
    EXPECT_EQ(to, climber->getClimbStartBall()) << "it climbs on from the far end";
    EXPECT_LT((climber->getPosition() - to->getPosition()).length(), 2.0f);
    int climbers = 0;
    for (NolpStrand* s : strandsOf(stage.world())) {
        climbers += s->getClimberCount();
    }
    EXPECT_EQ(1, climbers) << "one strand counts the climber";
}

namespace {

// The whole scripted scene from a seed (the ball factory and ODE's solver both draw random
// numbers), run for `ticks`: what the bodies of the world hold at the end.
std::vector<float> runScript(FakeGameServices& game, unsigned seed, int ticks) {
    game.seedRandom(seed);
    dRandSetSeed(seed);
    Stage stage(game);
    buildUndoScene(stage);
    dropAndAttach(stage);
    for (int i = 0; i < ticks; ++i) {
        stage.tick();
    }
    return snapshot(stage.world());
}

} // namespace

TEST_F(BallSceneTest, TwoRunsFromOneSeedAreBitIdentical) {
    std::vector<float> first = runScript(game, 21, 500);
    std::vector<float> other = runScript(game, 22, 500);
    std::vector<float> again = runScript(game, 21, 500);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_EQ(0, std::memcmp(first.data(), again.data(), first.size() * sizeof(float)));
    EXPECT_NE(first, other) << "the seed reaches the scene (ball sizes and speeds)";
}

namespace {

// Ticks source and copy side by side with the same random numbers and game time; `watch` runs
// after each tick.
float tickSideBySide(FakeGameServices& game, PhysTesk::World* source, PhysTesk::World* copy,
                     int ticks, unsigned seed, const std::function<void()>& watch = {}) {
    float worst = 0.0f;
    for (int i = 0; i < ticks; ++i) {
        for (PhysTesk::World* w : {source, copy}) {
            game.seedRandom(seed + i);
            dRandSetSeed(seed + i);
            w->tick(true, 1.0f);
        }
        game.setGameTime(game.getGameTime() + TICK_SECONDS);
        if (watch) {
            watch();
        }
        for (int b = 0; b < source->getBodyCount(); ++b) {
            worst = std::max(
                worst,
                (source->getBody(b)->getPosition() - copy->getBody(b)->getPosition()).length());
        }
    }
    return worst;
}

} // namespace

TEST_F(BallSceneTest, WorldCopyStepsInLockstepAndNeverPointsIntoItsSource) {
    game.seedRandom(5);
    dRandSetSeed(5);
    auto stage = std::make_unique<Stage>(game);
    UndoScene scene = buildUndoScene(*stage);
    for (int i = 0; i < 30; ++i) {
        stage->tick();
    }
    // An undo point copies the level's scene, whose clone copies its world.
    PhysTesk::World* source = stage->world();
    TeskLib::CloneMap map;
    // The scene's exit pointer names the level: a level copy puts the level into the map first.
    map[stage->level()] = stage->level();
    std::unique_ptr<Tesk::Scene> copyScene(stage->scene()->clone(&map));
    copyScene->remap(map);
    PhysTesk::World* copy = copyScene->getWorld();
    ASSERT_EQ(source->getBodyCount(), copy->getBodyCount());
    ASSERT_EQ(source->getJointCount(), copy->getJointCount());

    std::set<const void*> sourceObjects = {stage->scene()};
    for (int i = 0; i < source->getBodyCount(); ++i) {
        sourceObjects.insert(source->getBody(i));
    }
    for (int i = 0; i < source->getJointCount(); ++i) {
        sourceObjects.insert(source->getJoint(i));
    }
    auto copied = [&](auto* object) {
        return TeskLib::Cloneable::remapped(map, object);
    };
    std::set<const void*> copyJoints;
    for (int i = 0; i < copy->getJointCount(); ++i) {
        copyJoints.insert(copy->getJoint(i));
        EXPECT_EQ(0u, sourceObjects.count(copy->getJoint(i)->getBody0())) << "joint " << i;
        EXPECT_EQ(0u, sourceObjects.count(copy->getJoint(i)->getBody1())) << "joint " << i;
    }
    int motors = 0;
    for (int i = 0; i < source->getBodyCount(); ++i) {
        NolpBall* b = dynamic_cast<NolpBall*>(source->getBody(i));
        if (b == nullptr) {
            continue;
        }
        NolpBall* c = dynamic_cast<NolpBall*>(copy->getBody(i));
        ASSERT_NE(nullptr, c) << "body " << i;
        EXPECT_EQ(b->getState(), c->getState()) << "body " << i;
        EXPECT_EQ(copyScene.get(), c->getLevelScene()) << "body " << i;
        ASSERT_NE(nullptr, c->getMotor()) << "body " << i;
        EXPECT_EQ(0u, sourceObjects.count(c->getMotor())) << "body " << i;
        EXPECT_EQ(c, c->getMotor()->getBody0()) << "body " << i;
        EXPECT_EQ(1u, copyJoints.count(c->getMotor())) << "the copy's world holds the motor";
        ++motors;
        ASSERT_EQ(b->getStrandCount(), c->getStrandCount());
        for (int k = 0; k < c->getStrandCount(); ++k) {
            EXPECT_EQ(copied(b->getStrand(k)), c->getStrand(k)) << "body " << i;
        }
        EXPECT_EQ(copied(b->getClimbedStrand()), c->getClimbedStrand()) << "body " << i;
        EXPECT_EQ(copied(b->getHostBody()), c->getHostBody()) << "body " << i;
        EXPECT_EQ(b->getClimbFromSecond(), c->getClimbFromSecond());
        EXPECT_EQ(b->getClimbProgress(), c->getClimbProgress());
    }
    EXPECT_EQ(5, motors);
    for (NolpStrand* s : strandsOf(copy)) {
        EXPECT_EQ(0u, sourceObjects.count(s->getBall1()));
        EXPECT_EQ(0u, sourceObjects.count(s->getBall2()));
    }
    NolpBall* stuckCopy = TeskLib::Cloneable::remapped(map, scene.stuck);
    NolpBall* climberCopy = TeskLib::Cloneable::remapped(map, scene.climber);
    EXPECT_EQ(NolpBall::STUCK, stuckCopy->getState());
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, scene.crate), stuckCopy->getHostBody());
    EXPECT_EQ(NolpBall::CLIMBING, climberCopy->getState());

    // Counted by the strand ends it reaches: where it stands after the run says nothing, as a
    // climber going to and fro on one strand can be back where it started.
    NolpBall* climbingFrom = climberCopy->getClimbStartBall();
    int strandEndsReached = 0;
    float worst = tickSideBySide(game, source, copy, 300, 100, [&] {
        if (climberCopy->getClimbStartBall() != climbingFrom) {
            climbingFrom = climberCopy->getClimbStartBall();
            ++strandEndsReached;
        }
    });
    std::printf("largest deviation of the copy from its source over 300 ticks: %g\n", worst);
    EXPECT_LT(worst, 1e-3f);
    EXPECT_EQ(NolpBall::CLIMBING, climberCopy->getState()) << "it climbs on from strand to strand";
    EXPECT_GE(strandEndsReached, 2);

    // The source goes (as an undo point outlives the scene it was taken from); the copy keeps
    // stepping on its own, and its structure still stands.
    stage.reset();
    for (int i = 0; i < 100; ++i) {
        copy->tick(true, 1.0f);
    }
    for (NolpStrand* s : strandsOf(copy)) {
        EXPECT_NEAR(60.0f, s->getLength(), 2.0f);
    }
    EXPECT_EQ(NolpBall::STUCK, stuckCopy->getState());
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, scene.crate), stuckCopy->getHostBody());
}

namespace {

// The level's contact rule for deadly geometry: a ball touching a body tagged "deadly" dies. The
// contact is only recorded during the collision pass; the state changes after it.
class DeadlyContacts : public PhysTesk::CollisionListener {
public:
    bool collision(PhysTesk::World*, PhysTesk::Body* a, PhysTesk::Body* b, const Vector2&,
                   const Vector2&, float) override {
        record(a, b);
        record(b, a);
        return true;
    }
    void postCollision(PhysTesk::World*) override {
        for (NolpBall* ball : mHit) {
            ball->setState(NolpBall::DYING);
        }
        mHit.clear();
    }

private:
    void record(PhysTesk::Body* ball, PhysTesk::Body* other) {
        NolpBall* b = dynamic_cast<NolpBall*>(ball);
        if (b != nullptr && other->hasProperty("deadly") &&
            std::find(mHit.begin(), mHit.end(), b) == mHit.end()) {
            mHit.push_back(b);
        }
    }
    std::vector<NolpBall*> mHit;
};

// A triangle with a fourth ball attached to its right side and a ball climbing from the fourth
// ball's strand; what the dying-ball tests take apart.
struct Rhombus {
    std::vector<NolpBall*> triangle;
    NolpBall* fourth = nullptr;
    NolpStrand* climbed = nullptr;
    NolpBall* climber = nullptr;
};

Rhombus buildRhombus(Stage& stage) {
    Rhombus r;
    r.triangle = stage.triangle(0);
    NolpBall* b = r.triangle[1];
    NolpBall* c = r.triangle[2];
    r.fourth = stage.ball("Bead", 0, 0);
    r.fourth->setPosition(b->getPosition() + (c->getPosition() - r.triangle[0]->getPosition()));
    r.climbed = stage.connect(b, r.fourth);
    stage.connect(c, r.fourth);
    r.fourth->setState(NolpBall::ATTACHED);
    r.climber = stage.ball("Bead", 0, 0);
    r.climber->setPosition((b->getPosition() + r.fourth->getPosition()) * 0.5f);
    r.climber->startClimbing(r.climbed, false);
    return r;
}

// Every strand in the world joins two balls of the world that list it, and every ball lists only
// strands of the world.
void expectStrandsConsistent(PhysTesk::World* world) {
    std::vector<NolpStrand*> strands = strandsOf(world);
    std::set<PhysTesk::Body*> bodies;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        bodies.insert(world->getBody(i));
    }
    for (NolpStrand* s : strands) {
        for (NolpBall* end : {s->getBall1(), s->getBall2()}) {
            ASSERT_EQ(1u, bodies.count(end)) << "a strand points at a ball outside the world";
            bool listed = false;
            for (int k = 0; k < end->getStrandCount(); ++k) {
                listed = listed || end->getStrand(k) == s;
            }
            EXPECT_TRUE(listed);
        }
    }
    for (int i = 0; i < world->getBodyCount(); ++i) {
        NolpBall* ball = dynamic_cast<NolpBall*>(world->getBody(i));
        for (int k = 0; ball != nullptr && k < ball->getStrandCount(); ++k) {
            EXPECT_NE(strands.end(), std::find(strands.begin(), strands.end(), ball->getStrand(k)));
        }
        if (ball != nullptr && ball->getClimbedStrand() != nullptr) {
            EXPECT_NE(strands.end(),
                      std::find(strands.begin(), strands.end(), ball->getClimbedStrand()));
        }
    }
}

} // namespace

// A ball that dies during a tick takes its strands with it before it is deleted: none is left
// pointing at the deleted ball, and none is left in a climber or a neighbour. (Run under ASan, a
// strand or climber left pointing at the deleted ball fails at the next tick.)
TEST_F(BallSceneTest, NoSpringLeftPointingAtABallThatDiedMidTick) {
    game.seedRandom(3);
    dRandSetSeed(3);
    Stage stage(game);
    Rhombus r = buildRhombus(stage);
    PhysTesk::World* world = stage.world();
    PhysTesk::Body* spike = new PhysTesk::Body("spike", 1);
    spike->setIsStatic(true);
    spike->addCircleGeom(5, 0, 0, 0, 0);
    spike->setCategoryBits(32);
    spike->setCollideBits(0);
    spike->setProperty("deadly", nullptr);
    spike->setPosition(r.fourth->getPosition() + Vector2(r.fourth->getNominalRadius() * 1.2f, 0));
    world->add(spike);
    DeadlyContacts deadly;
    world->addCollisionListener(&deadly);
    const int bodies = world->getBodyCount();
    const int joints = world->getJointCount();

    stage.tick();
    ASSERT_EQ(NolpBall::DYING, r.fourth->getState());
    ASSERT_EQ(bodies, world->getBodyCount()) << "the world leaves a dying ball to the level";
    stage.killBall(r.fourth);

    EXPECT_EQ(bodies - 3, world->getBodyCount()) << "the ball and its two strands";
    EXPECT_EQ(joints - 1, world->getJointCount()) << "the ball's walk motor";
    EXPECT_EQ(NolpBall::FALLING, r.climber->getState());
    EXPECT_EQ(nullptr, r.climber->getClimbedStrand());
    EXPECT_EQ(2, r.triangle[1]->getStrandCount());
    EXPECT_EQ(2, r.triangle[2]->getStrandCount());
    expectStrandsConsistent(world);
    for (int i = 0; i < 100; ++i) {
        stage.tick();
    }
    for (NolpStrand* s : strandsOf(world)) {
        EXPECT_NEAR(60.0f, s->getLength(), 2.0f);
    }
    world->removeCollisionListener(&deadly);
}
// The level's shatter marks a body for removal, and the world takes marked bodies out after their
// tick. A ball is never taken out that way: its strands and its level would be left pointing at
// it. It stays until the level takes it out with its strands.
TEST_F(BallSceneTest, NoBallTakenOutFromUnderItsStrandsWhenMarkedForRemoval) {
    game.seedRandom(4);
    dRandSetSeed(4);
    Stage stage(game);
    Rhombus r = buildRhombus(stage);
    PhysTesk::World* world = stage.world();
    const int bodies = world->getBodyCount();
    r.fourth->markForRemoval();
    for (int i = 0; i < 3; ++i) {
        stage.tick();
    }
    ASSERT_EQ(bodies, world->getBodyCount());
    expectStrandsConsistent(world);
    EXPECT_EQ(NolpBall::CLIMBING, r.climber->getState());
    stage.killBall(r.fourth);
    expectStrandsConsistent(world);
    for (int i = 0; i < 10; ++i) {
        stage.tick();
    }
}

// Kept as the game has it: a ball in the tank floats like an attached one.
TEST_F(BallSceneTest, BalloonRisesInTheTankAsWhenAttachedAndFallsWhenFree) {
    const struct {
        int state;
        bool rises;
    } cases[] = {
        {NolpBall::FALLING, false},        {NolpBall::WALKING, false}, {NolpBall::DRAGGING, false},
        {NolpBall::STUCK, false},          {NolpBall::ATTACHED, true}, {NolpBall::DETACHING, true},
        {NolpBall::STUCK_DETACHING, true}, {NolpBall::TANK, true},
    };
    for (const auto& c : cases) {
        Stage stage(game);
        NolpBall* balloon = stage.ball("Puff", 0, 300);
        balloon->setState(c.state);
        for (int i = 0; i < 20; ++i) {
            stage.tick();
        }
        EXPECT_EQ(c.rises, balloon->getPosition().y > 315.0f)
            << "state " << c.state << ", height " << balloon->getPosition().y;
    }
}

namespace {

PhysTesk::Body* wall(float x) {
    PhysTesk::Body* w = new PhysTesk::Body("wall", 1);
    w->setIsStatic(true);
    w->addRectangleGeom(20, 200, 20, 0, 0, 0, 0);
    w->setPosition(x, 100);
    w->setCategoryBits(32);
    w->setCollideBits(0);
    w->setCanStick(false);
    return w;
}

} // namespace

// Contacts change balls only after the collision pass: a walker turning at walls, a ball landing
// and a sticky ball sticking to a crate, watched through every pass of five seconds.
TEST_F(BallSceneTest, CollisionPassLeavesEveryBallAsItFoundIt) {
    game.seedRandom(13);
    dRandSetSeed(13);
    PhysTesk::Material rubber(0.8f, 0.1f, 10.0f, 0.0f);
    Stage stage(game);
    stage.world()->getBodyById("ground")->setMaterial(&rubber);
    stage.world()->add(wall(-60));
    stage.world()->add(wall(60));
    NolpBall* walker = stage.ball("Bead", 0, 0);
    NolpBall* lander = stage.ball("Bead", 150, 40);
    PhysTesk::Body* crate = new PhysTesk::Body("crate", 1);
    crate->addRectangleGeom(40, 40, 40, 50, 0, 0, 0);
    crate->setPosition(250, 20);
    crate->setCategoryBits(128);
    stage.world()->add(crate);
    NolpBall* tack = stage.ball("Tack", 250, 45);
    balltest::PassWatcher watcher({walker, lander, tack});
    stage.world()->addCollisionListener(&watcher);
    // Once it touches the ground the level lets it walk (as its contact rule does on walkable
    // ground).
    for (int i = 0; i < 5; ++i) {
        stage.tick();
    }
    ASSERT_TRUE(walker->isInContact());
    walker->setState(NolpBall::WALKING);
    int turns = 0;
    float lastSpeed = 0.0f;
    for (int i = 0; i < 250; ++i) {
        stage.tick();
        float speed = walker->getMotor()->getVelocity();
        if (speed * lastSpeed < 0.0f) {
            ++turns;
        }
        if (speed != 0.0f) {
            lastSpeed = speed;
        }
    }
    stage.world()->removeCollisionListener(&watcher);
    EXPECT_GE(watcher.passes, 250);
    EXPECT_GE(turns, 2) << "the walker turned at the walls";
    EXPECT_EQ(NolpBall::WALKING, walker->getState());
    EXPECT_EQ(crate, tack->getHostBody());
    EXPECT_LT(lander->getPosition().y, 20.0f) << "it landed";
}
