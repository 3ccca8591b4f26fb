/*
 * Checks three effects built on particles: an image broken into flying shards with dust, particles
 * pulled into a level's exit, and a fire that carries an effect from the table. Shatter and fire
 * look up effects by name in the global effects factory, which a fixture fills from a small table;
 * without an entry the shards fly without dust and the fire burns without flames. The exit effect
 * finds the level through the game services, so the level is set before the effect is made. Random
 * values are predicted by reseeding rand() just before they are drawn.
 */
#include "ParticleTestKit.h"
#include "game/core/LevelExit.h"
#include "game/core/LevelServices.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Fire.h"
#include "game/effects/ShatterParticle.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/effects/SuckEffect.h"
#include "game/effects/SuckEffectParticle.h"

#include "support/FakeLevelServices.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using particletest::ParticleTest;
using particletest::randSequence;

// Shatter asks for geomExplosionDust by that name. The fire tests use flames, which moves up 1 a
// tick, and mist, which is ambient and so not usable by a fire.
const char* const DUST_TABLE = R"(<effects>
  <particleeffect name="geomExplosionDust" maxparticles="4">
    <particle image="IMAGE_FX_DUST1" speed="1,2" lifespan="1" fade="true"/>
  </particleeffect>
  <particleeffect name="flames" maxparticles="20" rate="0.5">
    <particle image="IMAGE_A" speed="1" movedir="90" lifespan="2"/>
  </particleeffect>
  <ambientparticleeffect name="mist" maxparticles="5">
    <particle image="IMAGE_A" speed="1"/>
  </ambientparticleeffect>
</effects>)";

// The factory is one global instance, so it is filled before each of these tests and destroyed
// after it; another test here relies on finding none. create is given a path without a table,
// readTable then adds the entries, and clearing the log keeps set-up messages out of the checks.
class EffectsWithTable : public ParticleTest {
protected:
    EffectsWithTable() {
        EffectsFactory::create("no/such/table");
        EffectsFactory::instance()->readTable(DUST_TABLE, "test table");
        env.clearLog();
    }
    ~EffectsWithTable() override { EffectsFactory::destroy(); }
};

// Goes through the ring slot by slot and leaves out dust puffs, which fail the cast. The order is
// that of creation as long as the ring has not wrapped, and the effect still owns the pointers.
std::vector<ShatterParticle*> fragments(const BaseParticleEffect& effect) {
    std::vector<ShatterParticle*> found;
    for (int i = 0; i < effect.getCapacity(); ++i) {
        if (ShatterParticle* p = dynamic_cast<ShatterParticle*>(effect.getParticle(i))) {
            found.push_back(p);
        }
    }
    return found;
}

TEST_F(EffectsWithTable, ShatterMakesAFragmentAndADustPuffPerCell) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 100, 60);
    // The constructor makes everything without a tick: 10 by 10 cells of 10 by 6 pixels, with a
    // fragment and a puff each, give 200 particles.
    ShatterParticleEffect effect("", image, TeskLib::Vector2(0.0f, 0.0f), 10, 10, 0.0f, 0.0f);
    EXPECT_EQ(effect.getCapacity(), 200);
    EXPECT_EQ(effect.getParticleCount(), 200);
    const std::vector<ShatterParticle*> cells = fragments(effect);
    ASSERT_EQ(cells.size(), 100u);
    // Cell order: rows from the top, columns from the left; the cell at x = 10, y = 0 is the
    // second, placed at (10 - 50, 0 - 30).
    EXPECT_EQ(cells[1]->getPosition(), TeskLib::Vector2(-40.0f, -30.0f));
    EXPECT_FLOAT_EQ(cells[1]->getSource().left, 10.0f);
    EXPECT_FLOAT_EQ(cells[1]->getSource().getWidth(), 10.0f);
    EXPECT_FLOAT_EQ(cells[1]->getSource().bottom - cells[1]->getSource().top, 6.0f);
    // A shatter effect is not copied; callers of clone have to expect null.
    EXPECT_EQ(effect.clone(nullptr), nullptr);
}

TEST_F(EffectsWithTable, ShatterFragmentsTakeTheirDrawsInOrder) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 20, 10);
    // Four draws in this order: velocity x and y, rotation speed, start scale. Cutting the shard
    // must not draw from rand() before them, or the values would shift.
    const std::vector<int> v = randSequence(99, 4);
    auto r = [&v](int i) { return static_cast<float>(v[i]) * (1.0f / 2147483648.0f); };
    game.setGameTime(2.0f);
    ShatterParticleEffect effect("", image, TeskLib::Vector2(5.0f, 5.0f), 1, 1, 0.0f, 0.5f);
    ShatterParticle* fragment = fragments(effect).at(0);
    // The ranges are -8 to 8 across, -3 to 24 upwards, 1 to 4 for the rotation speed and 1 to 3
    // for the scale.
    EXPECT_FLOAT_EQ(fragment->getVelocity().x, 16.0f * r(0) - 8.0f);
    EXPECT_FLOAT_EQ(fragment->getVelocity().y, 27.0f * r(1) - 3.0f);
    EXPECT_FLOAT_EQ(fragment->getRotationSpeed(), 1.0f + 3.0f * r(2));
    EXPECT_FLOAT_EQ(fragment->getInitialScale(), 1.0f + 2.0f * r(3));
    EXPECT_FLOAT_EQ(fragment->getInitialRotation(), 0.5f);
    EXPECT_FLOAT_EQ(fragment->getDeathTime(), 6.0f);
    EXPECT_EQ(fragment->getAcceleration(), TeskLib::Vector2(0.0f, -0.25f));
    EXPECT_FLOAT_EQ(fragment->getDampening(), 0.99f);
    EXPECT_FLOAT_EQ(fragment->getFinalScale(), 0.0f);
    // The single cell's top-left corner (-10, -5) turned by 0.5 rad about the position.
    EXPECT_NEAR(fragment->getPosition().x, 5.0f - 10.0f * std::cos(0.5f) + 5.0f * std::sin(0.5f),
                1e-4f);
    // The corner is turned first and moved afterwards, which gives about (-1.38, -4.18).
    EXPECT_NEAR(fragment->getPosition().y, 5.0f - 10.0f * std::sin(0.5f) - 5.0f * std::cos(0.5f),
                1e-4f);
}

TEST_F(EffectsWithTable, ShatterRingHoldsTheSliverColumnOfAnUnevenGrid) {
    // 11 / 7 in floats walks eight columns: the last one is a sliver at the right edge.
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 11, 60);
    // The eighth column makes 8 x 10 = 80 cells. The count has to walk the grid as the constructor
    // does: from 7 x 10 cells the ring would get 140 slots, and the last 20 of the 160 particles
    // would overwrite the first.
    EXPECT_EQ(ShatterParticleEffect::countCells(11, 60, 7, 10), 80);
    ShatterParticleEffect effect("", image, TeskLib::Vector2(0.0f, 0.0f), 7, 10, 0.0f, 0.0f);
    EXPECT_EQ(effect.getCapacity(), 160);
    EXPECT_EQ(effect.getParticleCount(), 160); // nothing overwritten
    float rightmost = 0.0f;
    for (ShatterParticle* fragment : fragments(effect)) {
        // Cells are cut off at the image's edges, yet the sliver must keep some width.
        EXPECT_LE(fragment->getSource().right, 11.0f);
        EXPECT_LE(fragment->getSource().bottom, 60.0f);
        EXPECT_LT(fragment->getSource().left, fragment->getSource().right);
        rightmost = std::max(rightmost, fragment->getSource().right);
    }
    EXPECT_FLOAT_EQ(rightmost, 11.0f);
}

TEST_F(EffectsWithTable, ShatterFragmentsShrinkAndFallAndTheEffectEndsWithThem) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 40, 40);
    ShatterParticleEffect effect("", image, TeskLib::Vector2(0.0f, 0.0f), 2, 2, 0.0f, 0.0f);
    ShatterParticle* fragment = fragments(effect).at(0);
    game.setGameTime(2.0f);
    // Half of the 4 s life on the way to scale 0. The dust lives 1 s, so by now the fragments
    // alone keep the effect going.
    EXPECT_FLOAT_EQ(fragment->getScale(), fragment->getInitialScale() * 0.5f);
    EXPECT_FALSE(effect.tick());
    game.setGameTime(4.0f);
    EXPECT_TRUE(effect.tick());
    EXPECT_EQ(effect.getParticleCount(), 0);
}

TEST_F(ParticleTest, ShatterWithoutTheDustEntryFliesFragmentsAlone) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 30, 30);
    {
        // Has to run before create below, while there is no factory: 3 x 3 fragments and no puffs.
        ShatterParticleEffect effect("", image, TeskLib::Vector2(0, 0), 3, 3, 0.0f, 0.0f);
        EXPECT_EQ(effect.getParticleCount(), 9); // no factory at all
    }
    // Now a factory without entries: the dust is looked up, a warning is logged and the fragments
    // fly all the same.
    EffectsFactory::create("no/such/table");
    {
        ShatterParticleEffect effect("", image, TeskLib::Vector2(0, 0), 3, 3, 0.0f, 0.0f);
        EXPECT_EQ(effect.getParticleCount(), 9);
        EXPECT_TRUE(env.logContains("WARNING: EffectsFactory::createEffect: no effect named "
                                    "\"geomExplosionDust\""));
    }
    // The plain fixture does not destroy the factory, so the test does, or later ones would find
    // it.
    EffectsFactory::destroy();
    ShatterParticleEffect none("", nullptr, TeskLib::Vector2(0, 0), 3, 3, 0.0f, 0.0f);
    EXPECT_EQ(none.getCapacity(), 0);
    // Counts below 1 are raised to 1, so 0 by -4 gives one cell, the whole image.
    ShatterParticleEffect zeroGrid("", image, TeskLib::Vector2(0, 0), 0, -4, 0.0f, 0.0f);
    EXPECT_EQ(zeroGrid.getParticleCount(), 1);
}

TEST_F(ParticleTest, ShattersAreConvexShardsOfTheirCellsInManySizes) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 60, 40);
    // 60 by 40 pixels in 6 by 4 cells make 24 squares of 10 by 10. The second effect has the same
    // input, to compare the cuts.
    ShatterParticleEffect effect("", image, TeskLib::Vector2(0, 0), 6, 4, 0.0f, 0.0f);
    ShatterParticleEffect again("", image, TeskLib::Vector2(0, 0), 6, 4, 0.0f, 0.0f);
    const std::vector<ShatterParticle*> cells = fragments(effect);
    const std::vector<ShatterParticle*> sameCells = fragments(again);
    ASSERT_EQ(cells.size(), 24u);
    ASSERT_EQ(sameCells.size(), 24u);
    float smallest = 1e9f, largest = 0.0f;
    std::set<int> cornerCounts;
    for (size_t k = 0; k < cells.size(); ++k) {
        const ShatterParticle* p = cells[k];
        const TeskLib::Rect& cell = p->getSource();
        const int n = p->getCornerCount();
        ASSERT_GE(n, 3);
        ASSERT_LE(n, ShatterParticle::MAX_CORNERS);
        cornerCounts.insert(n);
        float area = 0.0f;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n, l = (i + 2) % n;
            EXPECT_GE(p->getCornerX(i), cell.left);
            EXPECT_LE(p->getCornerX(i), cell.right);
            EXPECT_GE(p->getCornerY(i), cell.top);
            EXPECT_LE(p->getCornerY(i), cell.bottom);
            // Every turn goes the same way (clockwise on the image, y down): convex.
            const float cross =
                (p->getCornerX(j) - p->getCornerX(i)) * (p->getCornerY(l) - p->getCornerY(j)) -
                (p->getCornerY(j) - p->getCornerY(i)) * (p->getCornerX(l) - p->getCornerX(j));
            // Corners (0, 0), (10, 0), (10, 10) give 10 x 10 - 0 x 0 = 100, positive for a
            // clockwise turn. The small tolerance lets three corners in a line pass.
            EXPECT_GE(cross, -1e-3f) << "shard " << k << " corner " << j;
            // The shoelace sum, halved after the loop: the same triangle adds 0 + 100 + 0, an area
            // of 50.
            area += p->getCornerX(i) * p->getCornerY(j) - p->getCornerX(j) * p->getCornerY(i);
            // The same image and grid cut the same shards.
            EXPECT_EQ(p->getCornerX(i), sameCells[k]->getCornerX(i));
            EXPECT_EQ(p->getCornerY(i), sameCells[k]->getCornerY(i));
        }
        area = 0.5f * std::fabs(area);
        EXPECT_GT(area, 0.0f) << "shard " << k;
        smallest = std::min(smallest, area);
        largest = std::max(largest, area);
    }
    // Not equal squares: triangles to pentagons, the largest well over the smallest.
    EXPECT_GE(cornerCounts.size(), 2u);
    EXPECT_GT(largest, 1.5f * smallest);
    EXPECT_LT(largest, 100.0f); // never more than the 10 by 10 cell
}

TEST_F(ParticleTest, ShatterFragmentsDrawTheirPartStretchedByTheScale) {
    Tesk::Image* image = resources.addImage("IMAGE_ROCK", 20, 20);
    // The last two arguments stretch the places of the cells, while their source rectangles stay
    // 10 by 20 image pixels. There is no factory here, so no dust is drawn among them.
    ShatterParticleEffect effect("", image, TeskLib::Vector2(0, 0), 2, 1, 0.0f, 0.0f, 2.0f, 0.5f);
    const std::vector<ShatterParticle*> cells = fragments(effect);
    ASSERT_EQ(cells.size(), 2u);
    // Local places (0 - 10, 0 - 10) and (10 - 10, ...) scaled by (2, 0.5).
    EXPECT_EQ(cells[0]->getPosition(), TeskLib::Vector2(-20.0f, -5.0f));
    EXPECT_EQ(cells[1]->getPosition(), TeskLib::Vector2(0.0f, -5.0f));
    Tesk::Camera camera("camera");
    effect.draw(&graphics, &camera);
    EXPECT_EQ(graphics.texts("drawImage"),
              (std::vector<std::string>{"drawImage(IMAGE_ROCK, 0, 0, 10, 20)",
                                        "drawImage(IMAGE_ROCK, 10, 0, 10, 20)"}));
}

// --- suck ---

using FakeLevel = FakeLevelServices;

// An exit at (300, 200) with radius 100, in a level that the game services hand out. Both are in
// place before a test makes a SuckEffect, which takes its position from the exit.
class SuckTest : public ParticleTest {
protected:
    SuckTest() : exit(300.0f, 200.0f, 100.0f) {
        level.exit = &exit;
        game.setCurrentLevelModel(&level);
    }
    LevelExit exit;
    FakeLevel level;
};

TEST_F(SuckTest, InactiveItDriftsAFewParticlesInSilently) {
    // As the level makes it: the second argument is the depth; the rate is the effect's own.
    SuckEffect effect(false, SuckEffect::LEVEL_DEPTH);
    EXPECT_FLOAT_EQ(effect.getDepth(), 0.01f);
    EXPECT_EQ(effect.getPosition(), TeskLib::Vector2(300.0f, 200.0f));
    EXPECT_FALSE(effect.isActive());
    EXPECT_FLOAT_EQ(effect.getRate(), 0.03f);
    EXPECT_FLOAT_EQ(effect.getSpeedFactor(), 0.0005f);
    EXPECT_EQ(effect.getCapacity(), 32);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(effect.tick());
    }
    EXPECT_EQ(effect.getEmitted(), 2); // floor(99 x 0.03): about three per 100 ticks
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(SuckTest, SwitchingOnAndOffPlaysBeginLoopThenEnd) {
    SuckEffect effect(false, 0.0f);
    effect.setActive(true);
    // Switching on again must change nothing: one sound sequence, and the rate raised by 60 only
    // once.
    effect.setActive(true);
    EXPECT_EQ(sounds.calls, std::vector<std::string>{
                                "sequence(SOUND_GLOBAL_SUCK_BEGIN SOUND_GLOBAL_SUCK_LOOP loop)"});
    EXPECT_FLOAT_EQ(effect.getRate(), 0.03f * 60.0f);
    EXPECT_FLOAT_EQ(effect.getSpeedFactor(), 0.006f);
    // The test has called no tick: switching on has itself taken the count to 1, and floor(1 x
    // 1.8) = 1 particle is out.
    EXPECT_EQ(effect.getTickCount(), 1);
    EXPECT_EQ(effect.getEmitted(), 1);
    sounds.calls.clear();
    effect.setActive(false);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"stop(SOUND_GLOBAL_SUCK_LOOP)",
                                                      "play(SOUND_GLOBAL_SUCK_END, once, 1.0)"}));
    // The factors 60 and 12 are taken out again, which floats may not undo exactly; hence the
    // tolerance.
    EXPECT_NEAR(effect.getRate(), 0.03f, 1e-7f);
    EXPECT_NEAR(effect.getSpeedFactor(), 0.0005f, 1e-9f);
}

TEST_F(SuckTest, CreatedActiveStartsTheSoundAtOnceAndACopyStartsNone) {
    SuckEffect effect(true, 0.0f);
    EXPECT_EQ(sounds.calls.size(), 1u);
    TeskLib::CloneMap map;
    // The copy is active and keeps the raised speed factor, but it must not start a second loop,
    // so the recorded sound calls stay at one.
    std::unique_ptr<SuckEffect> copy(effect.clone(&map));
    EXPECT_EQ(map[&effect], copy.get());
    EXPECT_TRUE(copy->isActive());
    EXPECT_FLOAT_EQ(copy->getSpeedFactor(), 0.006f);
    EXPECT_EQ(sounds.calls.size(), 1u);
}

TEST_F(SuckTest, ParticlesStartAroundTheExitAndRunIntoItsCentre) {
    SuckEffect effect(true, 0.0f);
    // Seeded after the effect exists, so that nothing its constructor draws uses up these values.
    // newParticle draws angle, distance and acceleration before the particle's own values from its
    // template.
    const std::vector<int> v = randSequence(77, 3);
    std::unique_ptr<Particle> made(effect.newParticle());
    SuckEffectParticle* particle = dynamic_cast<SuckEffectParticle*>(made.get());
    ASSERT_NE(particle, nullptr);
    auto r = [&v](int i) { return static_cast<float>(v[i]) * (1.0f / 2147483648.0f); };
    // A full circle from -pi to pi, at 0.7 to 1.1 times the radius, so 70 to 110 from the centre.
    const float angle = 6.2831855f * r(0) - 3.1415927f;
    const float distance = 100.0f * (0.7f + 0.4f * r(1));
    EXPECT_NEAR(particle->getStart().x, 300.0f + distance * std::cos(angle), 1e-3f);
    EXPECT_NEAR(particle->getStart().y, 200.0f + distance * std::sin(angle), 1e-3f);
    EXPECT_EQ(particle->getTarget(), TeskLib::Vector2(300.0f, 200.0f));
    EXPECT_FLOAT_EQ(particle->getLineAcceleration(), 0.006f * (0.8f + 0.4f * r(2)));
    // The active template has the third dust image among its choices.
    EXPECT_NE(particle->getImage(), nullptr);
}

TEST_F(SuckTest, AParticleAtAcceleration0006ReachesTheExitInItsEighteenthTick) {
    ParticleTemplate source = particletest::plainTemplate();
    SuckEffectParticle particle(source, 0.0f, 0.0f, TeskLib::Vector2(100.0f, 0.0f), 0.006f);
    // The step grows by the acceleration each tick, so after n ticks 0.006 x n (n + 1) / 2 of the
    // way is done: 0.918 after 17, at x = 91.8, and 1.026 after 18, past the target, so that tick
    // reports the end.
    for (int tick = 1; tick < 18; ++tick) {
        ASSERT_FALSE(particle.tick()) << tick;
    }
    EXPECT_NEAR(particle.getPosition().x, 100.0f * 0.006f * 17 * 18 / 2, 1e-3f);
    EXPECT_NEAR(particle.getAlpha(), 0.17f, 1e-5f);
    EXPECT_TRUE(particle.tick());
}

TEST_F(ParticleTest, SuckWithoutALevelOrExitMakesNoParticles) {
    // Made active, so its raised rate would give particles within ten ticks if there were an exit
    // to place them around.
    SuckEffect noLevel(true, 0.0f);
    for (int i = 0; i < 10; ++i) {
        noLevel.tick();
    }
    EXPECT_EQ(noLevel.getParticleCount(), 0);
    FakeLevel level;
    game.setCurrentLevelModel(&level);
    SuckEffect noExit(true, 0.0f);
    noExit.tick();
    noExit.tick();
    EXPECT_EQ(noExit.getParticleCount(), 0);
}

// --- fire ---

TEST_F(EffectsWithTable, FireCarriesItsEffectAtItsPlace) {
    Fire fire("campfire", "flames", 40.0f, 1.0f);
    ASSERT_NE(fire.getEffect(), nullptr);
    EXPECT_EQ(fire.getEffect()->getParent(), &fire);
    EXPECT_TRUE(fire.getEffect()->getInheritRotation());
    fire.setPosition(100.0f, 50.0f);
    EXPECT_TRUE(fire.contains(TeskLib::Vector2(130.0f, 50.0f)));
    EXPECT_FALSE(fire.contains(TeskLib::Vector2(141.0f, 50.0f)));
    // The fire ticks its effect. Counts 0, 1 and 2 at rate 0.5 emit one particle, at count 2, and
    // the same tick already moves it from y = 50 to 51.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fire.tick());
    }
    // Emitted at the fire: the one particle of tick 2 started at (100, 50), moving up 1 a tick.
    ASSERT_EQ(fire.getEffect()->getParticleCount(), 1);
    EXPECT_NEAR(fire.getEffect()->getParticle(0)->getPosition().x, 100.0f, 1e-4f);
    EXPECT_NEAR(fire.getEffect()->getParticle(0)->getPosition().y, 51.0f, 1e-4f);
}

TEST_F(EffectsWithTable, AFireCopyCarriesACopyOfTheEffectThatFollowsTheCopy) {
    Fire fire("campfire", "flames", 40.0f, 1.0f);
    // Counts 0 to 5 emit floor(5 x 0.5) = 2 particles, so there is something to carry over.
    for (int i = 0; i < 6; ++i) {
        fire.tick();
    }
    TeskLib::CloneMap map;
    std::unique_ptr<Fire> copy(fire.clone(&map));
    // Comes after clone, which fills the map with the pairs of originals and copies that remap
    // works from.
    copy->remap(map);
    ASSERT_NE(copy->getEffect(), nullptr);
    EXPECT_NE(copy->getEffect(), fire.getEffect());
    EXPECT_EQ(copy->getEffect()->getParent(), copy.get());
    EXPECT_EQ(copy->getEffect()->getParticleCount(), fire.getEffect()->getParticleCount());
    EXPECT_EQ(copy->getEffect()->getTickCount(), 6);
    copy->setPosition(500.0f, 0.0f);
    copy->tick();
    copy->tick(); // tick counts 6 and 7: one new particle at the copy
    EXPECT_EQ(copy->getEffect()->getPosition(), TeskLib::Vector2(500.0f, 0.0f));
    EXPECT_EQ(fire.getEffect()->getPosition(), TeskLib::Vector2(0.0f, 0.0f));
}

TEST_F(EffectsWithTable, FireWithoutAUsableEffectStillBurns) {
    // No name, a name not in the table, and an ambient effect, which a fire does not take.
    for (const char* name : {"", "nosuchfire", "mist"}) {
        Fire fire("f", name, 10.0f, 0.0f);
        EXPECT_EQ(fire.getEffect(), nullptr) << name;
        // Without flames the fire keeps its area and does not count as finished, and tick and draw
        // have to cope with the null effect.
        EXPECT_FALSE(fire.tick());
        Tesk::Camera camera("camera");
        fire.draw(&graphics, &camera);
        EXPECT_TRUE(fire.contains(TeskLib::Vector2(5.0f, 0.0f)));
    }
}

} // namespace
