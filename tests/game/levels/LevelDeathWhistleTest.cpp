/*
 * Checks what a level does when balls die or throw splats, when a cursor whistles, and when a
 * crash sets off an earthquake. The tests call the level's methods directly, set the game clock by
 * hand, and read the results from the level's state, the bodies in the world, the sounds played
 * and the log. Whistle sounds are a shared pool from which cursors borrow, and a quake runs from
 * its start time along a curve until an update finds it over. The last test makes sure that an
 * undo copy takes over neither borrowed sounds nor sweep bodies.
 */
#include "engine/scene/Camera.h"
#include "game/balls/Explosion.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/SimpleParticleEffect.h"
#include "engine/lib/Function.h"

#include <cmath>
#include <set>

#include "LevelRulesTestKit.h"
#include "LevelTestKit.h"

#include <gtest/gtest.h>

namespace {

class LevelDeathTest : public rulestest::LevelRulesTest {};

// The predicate lets a test look for bodies by their dynamic type, which is how explosions are
// recognised below. The count holds for the moment of the call and has to be taken again after a
// tick.
int count(PhysTesk::World* world, bool (*match)(PhysTesk::Body*)) {
    int n = 0;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        n += match(world->getBody(i)) ? 1 : 0;
    }
    return n;
}

bool isExplosion(PhysTesk::Body* body) {
    return dynamic_cast<Explosion*>(body) != nullptr;
}

// The strands form a triangle, with the dying ball as the first end of one and the second end of
// another, so both ends have to be searched. Cursor 3 hovers over a surviving ball to show that
// unrelated references are left alone.
TEST_F(LevelDeathTest, ADyingBallIsLetGoOfLosesItsStrandsAndIsKeptAmongTheDead) {
    BallTemplate* type = ballType();
    giveSound(type, BallSoundEvents::DEATH, "SOUND_BALL_DEATH");
    NolpBall* ball = addBall(type, 0, 0);
    NolpBall* left = addBall(type, -50, 0);
    NolpBall* right = addBall(type, 50, 0);
    addStrand(type, ball, left);
    addStrand(type, right, ball);
    addStrand(type, left, right);
    level->getHand().setHeldBall(1, ball);
    level->getHand().setHoveredBall(2, ball);
    level->getHand().setHoveredBall(3, left);
    ball->setState(NolpBall::DYING);
    // The state set above merely marks the ball; this call does the removal. The ball moves to the
    // dead ones and is not freed, which is why it can still be questioned below.
    level->killBall(ball);
    EXPECT_EQ(2, level->getBallCount());
    EXPECT_EQ(1, level->getDeadBallCount());
    EXPECT_EQ(1, level->getStrandCount()) << "only the strand between the others is left";
    EXPECT_EQ(0, ball->getStrandCount());
    EXPECT_FALSE(ball->isInWorld());
    EXPECT_EQ(nullptr, level->getHeldBall(1));
    EXPECT_EQ(nullptr, level->getHoveredBall(2));
    EXPECT_EQ(left, level->getHoveredBall(3));
    EXPECT_EQ(1, played("SOUND_BALL_DEATH"));
    EXPECT_EQ(0, count(scene->getWorld(), isExplosion));
}

TEST_F(LevelDeathTest, ABurningDetonatingBallExplodesInsteadOfDyingQuietly) {
    EffectsFactory::create("no/such/fx.xml"); // an empty table: the particles are missing
    BallTemplate* type = ballType("Bomb");
    type->burntime = 5;
    type->detonateforce = 800;
    type->detonateradius = 90;
    type->explosionparticles = "boomparticles";
    giveSound(type, BallSoundEvents::DEATH, "SOUND_BALL_DEATH");
    giveSound(type, BallSoundEvents::DETONATE, "SOUND_BALL_DETONATE");
    NolpBall* ball = addBall(type, 10, 20);
    // The explosion depends on the ball burning, so a refusal to catch fire must stop the test
    // here.
    ASSERT_TRUE(ball->setOnFire(true));
    ball->setState(NolpBall::DYING);
    // Makes sure that the warning checked below comes from killBall and not from the setup.
    world.env.clearLog();
    level->killBall(ball);
    EXPECT_EQ(1, played("SOUND_BALL_DETONATE"));
    EXPECT_EQ(0, played("SOUND_BALL_DEATH"));
    // The explosion is there although its particles are missing: a lacking effect costs a warning
    // and nothing else.
    ASSERT_EQ(1, count(scene->getWorld(), isExplosion));
    EXPECT_TRUE(world.env.logContains("WARNING: killBall: no particle effect \"boomparticles\""));
    scene->getWorld()->tick(true, 1.0f);
    scene->getWorld()->tick(true, 1.0f);
    scene->getWorld()->tick(true, 1.0f);
    EXPECT_EQ(0, count(scene->getWorld(), isExplosion)) << "the explosion leaves by itself";
    // Takes away the empty table made at the start, so that later tests do not run with it.
    EffectsFactory::destroy();
}

// --- splats (types from the ball factory) ---

class LevelSplatTest : public leveltest::LevelTest {};

TEST_F(LevelSplatTest, SplatsGoAlongTheVelocityAndARestingBallThrowsStraightUp) {
    writeType("Splatty", "<splat image='IMG'/>");
    ASSERT_NE(nullptr, BallFactory::instance()->getBallTemplate("Splatty"));
    ASSERT_NE(nullptr, BallFactory::instance()->getBallTemplate("Plain"));
    // Declared before the level, so that C++ destroys the level first, while the scene it points
    // to still exists.
    Tesk::Scene scene("level", true);
    LevelModel level;
    level.setScene(&scene);
    // The least speed is 5 plus half the ball's speed: 5 at rest, 5 + 5 = 10 at speed 10, and
    // about 12.07 for (10, -10), whose length is about 14.14. The direction is 0 whenever one
    // component of the velocity is zero, and only the diagonal row gets another.
    struct Case {
        TeskLib::Vector2 velocity;
        float direction;
        float speedMin;
    } cases[] = {
        {{0, 0}, 0.0f, 5.0f},
        {{10, 0}, 0.0f, 10.0f}, // horizontal: direction 0 as well
        {{0, 10}, 0.0f, 10.0f},
        {{10, -10}, 135.0f, 5.0f + 0.5f * std::sqrt(200.0f)},
    };
    for (const Case& c : cases) {
        const size_t before = scene.getObjects().size();
        level.splatAt("Splatty", TeskLib::Vector2(1, 2), c.velocity, 7);
        ASSERT_EQ(before + 1, scene.getObjects().size());
        SimpleParticleEffect* splat = nullptr;
        for (Tesk::SceneObject* object : scene.getObjects()) {
            splat = splat != nullptr ? splat : dynamic_cast<SimpleParticleEffect*>(object);
        }
        ASSERT_NE(nullptr, splat);
        ASSERT_EQ(1, splat->getParticleTemplateCount());
        EXPECT_NEAR(c.direction, splat->getParticleTemplate(0)->getMoveDir(), 1e-3f);
        EXPECT_NEAR(c.speedMin, splat->getParticleTemplate(0)->getSpeedMin(), 1e-3f);
        EXPECT_EQ(7, splat->getCapacity());
        // The particles all exist as soon as the call returns; no tick is needed to bring them
        // out.
        EXPECT_EQ(7, splat->getParticleCount());
        EXPECT_FALSE(splat->isTransient());
        // The search above takes the first effect it finds, so one left in the scene would be
        // checked again in place of the next row's.
        scene.removeObject(splat);
        delete splat;
    }
    const size_t before = scene.getObjects().size();
    level.splatAt("Plain", TeskLib::Vector2(), TeskLib::Vector2(), 7);
    EXPECT_EQ(before, scene.getObjects().size()) << "a type without splat images throws none";
}

// --- whistle and earthquake ---

class LevelWhistleTest : public rulestest::LevelRulesTest {};

TEST_F(LevelWhistleTest, FourCursorsGetFourDifferentWhistlesAndAFifthGetsNone) {
    // Fixes the random choice so that a failure can be repeated. The checks hold whichever sound
    // each cursor gets.
    std::srand(7);
    std::set<std::string> ids;
    for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
        const std::string id = level->pickWhistleSound(cursor, true);
        // An empty id fails here too, since the prefix is not found in it.
        EXPECT_EQ(0u, id.find("SOUND_GLOBAL_WHISTLE_"));
        ids.insert(id);
    }
    EXPECT_EQ(4u, ids.size());
    EXPECT_EQ("", level->pickWhistleSound(0, true)) << "all four in use";
    // With false the call gives the cursor's sound back and returns its id. That makes the next
    // pick certain, because a single sound is free.
    const std::string released = level->pickWhistleSound(2, false);
    EXPECT_EQ(1u, ids.count(released));
    EXPECT_EQ(released, level->pickWhistleSound(1, true)) << "the only free one";
}

// The speed target shows whether the call took effect: 1 normally and 3 during a whistle. The
// first, refused start must leave no trace, so one whistle sound is expected after two calls.
TEST_F(LevelWhistleTest, TheWhistleCallsTheStructureAtSpeedThreeOnlyWhenUnlocked) {
    BallTemplate* type = ballType();
    NolpBall* a = addBall(type, 0, 0);
    NolpBall* b = addBall(type, 60, 0);
    a->setState(NolpBall::ATTACHED);
    b->setState(NolpBall::ATTACHED);
    addStrand(type, a, b);
    level->startWhistle(0);
    EXPECT_FALSE(level->isWhistling(0)) << "locked whistle";
    EXPECT_FLOAT_EQ(1.0f, level->getBallSpeedTarget());
    world.game.setWhistleUnlocked(true);
    level->startWhistle(0);
    EXPECT_TRUE(level->isWhistling(0));
    EXPECT_FLOAT_EQ(3.0f, level->getBallSpeedTarget());
    EXPECT_EQ(1, played("SOUND_GLOBAL_WHISTLE_"));
    level->setLevelEnding(true);
    // Uses another cursor, because the first one is already whistling and would not show a
    // refusal.
    level->startWhistle(1);
    EXPECT_FALSE(level->isWhistling(1)) << "not while the level ends";
    level->stopAllWhistles();
    EXPECT_FALSE(level->isWhistling(0));
    EXPECT_FLOAT_EQ(1.0f, level->getBallSpeedTarget());
}

TEST_F(LevelWhistleTest, MissingWhistleSoundsAreWarnedAboutAndNeverPlayed) {
    // Resources without any sound.
    Tesk::ResourceManager bare(&world.loader, nullptr, "en", "");
    // The whistle and the quake must work without their sounds: the cursor still counts as
    // whistling, and each lack leaves a warning.
    world.env.setResourceManager(&bare);
    world.game.setWhistleUnlocked(true);
    BallTemplate* type = ballType();
    NolpBall* a = addBall(type, 0, 0);
    NolpBall* b = addBall(type, 60, 0);
    a->setState(NolpBall::ATTACHED);
    b->setState(NolpBall::ATTACHED);
    addStrand(type, a, b);
    world.env.clearLog();
    level->startWhistle(0);
    level->startEarthquake(5.0f, 1.0f);
    EXPECT_TRUE(level->isWhistling(0));
    EXPECT_TRUE(world.sounds.played.empty());
    EXPECT_TRUE(world.env.logContains("WARNING: startWhistle: no sound"));
    EXPECT_TRUE(world.env.logContains("WARNING: startEarthquake: no sound"));
    level->stopWhistle(0);
    world.game.setGameTime(5.0f);
    level->updateEarthquake();
    // The bare manager is a local object, so the environment must get the shared one back before
    // this test ends.
    world.env.setResourceManager(world.resources.get());
}

TEST_F(LevelWhistleTest, ACrashShakesTheCameraInProportionAndTheQuakeEnds) {
    BallTemplate* type = ballType();
    NolpBall* a = addBall(type, 0, 0);
    NolpBall* b = addBall(type, 60, 0);
    addStrand(type, a, b);
    Tesk::Camera camera("game");
    world.game.setGameCamera(&camera);
    world.game.setGameTime(1.0f);
    // Energy 0.5 m v^2 per ball: the structure's total falls from E0 to E1 over two ticks.
    auto energy = [&](float total) {
        // Two balls of one type have equal mass m, so their energy together is m v^2 and v is the
        // root of total / m. With a mass of 10, for example, 3000 needs a speed of about 17.3.
        const float v = std::sqrt(total / (2 * 0.5f * a->getMass()));
        a->setLinearVelocity(v, 0);
        b->setLinearVelocity(v, 0);
        level->detectEarthquake();
    };
    // A fall of 2600 sets off a quake and one of 2400 does not, so the threshold lies between
    // them. In the last row the log reports 20.00 while the curve starts at 10: the shaking is
    // capped, the logged value is not capped at the same height.
    struct Case {
        float before, after;
        const char* logged; // null: no quake
        float magnitude;
    } cases[] = {
        {3000, 400, "earthquake! magnitude=0.35", 0.35f},
        {3000, 600, nullptr, 0.0f},
        {9000, 1, "earthquake! magnitude=20.00", 10.0f},
    };
    for (const Case& c : cases) {
        world.env.clearLog();
        // The level compares across two ticks, so the starting energy is given twice. This also
        // pushes the previous row's low value out of the comparison.
        energy(c.before);
        energy(c.before);
        energy(c.after);
        if (c.logged == nullptr) {
            EXPECT_FALSE(world.env.logContains("earthquake!"));
            // The quake of the first row may still be running, so its curve says nothing about
            // this row.
            continue;
        }
        EXPECT_TRUE(world.env.logContains(c.logged)) << world.env.logText();
        ASSERT_NE(nullptr, level->getQuakeCurve());
        EXPECT_NEAR(c.magnitude, level->getQuakeCurve()->evaluate(0.0f), 0.01f);
    }
    // The running quake of 10 shakes the camera, then ends and keeps its last offset.
    world.game.setGameTime(level->getQuakeStart() + 0.3f);
    level->updateEarthquake();
    // Kept for the end of the test, where the offset must still be the same: ending a quake does
    // not move the camera back.
    const float shaken = camera.getOffset().y;
    EXPECT_NE(0.0f, shaken);
    EXPECT_EQ(0.0f, camera.getOffset().x);
    world.game.setGameTime(level->getQuakeStart() + 1.5f);
    level->updateEarthquake();
    EXPECT_EQ(nullptr, level->getQuakeCurve());
    // A start time of -1 stands for no quake.
    EXPECT_FLOAT_EQ(-1.0f, level->getQuakeStart());
    EXPECT_FLOAT_EQ(shaken, camera.getOffset().y);
    // The camera is local to this test, so the game must let go of it before it is destroyed.
    world.game.setGameCamera(nullptr);
}

// At time 2.2 the quake of 6 is still stronger than the new one of 3, so its start time stays at
// 2. The quake of 8 replaces it and starts its own clock. The weaker one is dropped silently,
// hence two sounds for three calls.
TEST_F(LevelWhistleTest, AWeakerQuakeDoesNotInterruptAStrongerOne) {
    world.game.setGameTime(2.0f);
    level->startEarthquake(6.0f, 1.0f);
    world.game.setGameTime(2.2f);
    level->startEarthquake(3.0f, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, level->getQuakeStart());
    level->startEarthquake(8.0f, 1.0f);
    EXPECT_FLOAT_EQ(2.2f, level->getQuakeStart());
    EXPECT_FLOAT_EQ(8.0f, level->getQuakeCurve()->evaluate(0.0f));
    EXPECT_EQ(2, played("SOUND_GLOBAL_EARTHQUAKE"));
}

} // namespace

namespace {

TEST_F(LevelWhistleTest, AnUndoCopyHasNoSweepBodyAndFreeWhistles) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 0);
    level->getHand().setHeldBall(0, ball);
    ball->samplePosition(false);
    // A move of 40 is long enough for a sweep body to be made for the held ball.
    ball->setPosition(40, 0);
    for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
        level->pickWhistleSound(cursor, true);
    }
    level->setSweepGeometry(true); // a copy taken in the middle of a step
    // Without this check the copy's lack of a sweep body could simply mean that the source had
    // none.
    ASSERT_NE(nullptr, scene->getWorld()->getBodyById("sweep_geom_0"));
    LevelModel copy(*level);
    ASSERT_NE(nullptr, copy.getScene());
    EXPECT_EQ(nullptr, copy.getScene()->getWorld()->getBodyById("sweep_geom_0"));
    // Every sound is taken in the source, so a copied record of borrowed sounds would give an
    // empty id here.
    EXPECT_NE("", copy.pickWhistleSound(0, true)) << "the copy's whistle sounds are all free";
    level->setSweepGeometry(false);
}

} // namespace
