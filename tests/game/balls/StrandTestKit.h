#pragma once
// What the strand, detachment strand and explosion tests share: the particle tests' fake
// environment (resources by id, a recording sound player, fake game services), an effects table
// with a strand fire, a physics world without gravity, and balls and strands that are cleaned
// up in the level's order (strands out of the world and off their balls first, then the balls).
//
//   StrandWorldTest: NolpBall* a = ball(burningType(), 0, 0);
//   NolpStrand* s = strand(burningType(), a, b, true);
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/effects/EffectsFactory.h"
#include "physics/World.h"

#include "tests/game/balls/BallTestKit.h"
#include "tests/game/effects/ParticleTestKit.h"
#include "tests/support/OdeTestEnvironment.h"

#include <memory>
#include <string>
#include <vector>

class StrandWorldTest : public particletest::ParticleTest {
protected:
    StrandWorldTest() {
        EffectsFactory::create("no/such/table");
        EffectsFactory::instance()->readTable(R"(<effects>
  <particleeffect name="testfire" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" movedir="90" lifespan="0.2"/>
  </particleeffect>
  <ambientparticleeffect name="testmist" maxparticles="5">
    <particle image="IMAGE_A" speed="1"/>
  </ambientparticleeffect>
</effects>)",
                                              "test table");
        for (int i = 0; i <= 9; ++i) {
            resources.addSound("SOUND_GLOBAL_FLING" + std::to_string(i));
        }
        env.clearLog();
    }
    ~StrandWorldTest() override {
        balltest::deleteInLevelOrder(strands, balls);
        world.reset();
        EffectsFactory::destroy();
    }

    // A ball type whose spring strands burn at 10 units per tick with the table's fire.
    BallTemplate* burningType() {
        types.push_back(balltest::springType("Coal"));
        BallTemplate* t = types.back().get();
        t->dampening = 0.0f;
        t->strandWalkable = false;
        t->burntime = 4.0f;
        t->strandShrinkLen = 0;
        t->strandImage = "IMAGE_A";
        t->strandBurntImage = "IMAGE_B";
        t->strandBurnSpeed = 10.0f;
        t->strandFireParticles = "testfire";
        t->detachStrandMaxLen = 60;
        return t;
    }
    NolpBall* ball(const BallTemplate* t, float x, float y, bool inWorld = false) {
        return balltest::newBall(balls, t, x, y, inWorld ? world.get() : nullptr);
    }
    NolpStrand* strand(const BallTemplate* t, NolpBall* a, NolpBall* b, bool inWorld = false) {
        return balltest::newStrand(strands, t, a, b, inWorld ? world.get() : nullptr);
    }

    balltest::FactoryScope factories;
    // Types outlive every ball and strand of the test.
    std::vector<std::unique_ptr<BallTemplate>> types;
    std::unique_ptr<PhysTesk::World> world = std::make_unique<PhysTesk::World>();
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
};
