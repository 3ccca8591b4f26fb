/*
 * Ticks particle effects against a recording renderer and a clock the test sets, and checks what
 * they emit, draw and copy and when they end. The plain effect keeps its particles in a ring and
 * tells through tick whether it has finished. The ambient one works with its scene's camera, keeps
 * its ring full and is checked in screen pixels. Rate, flags and position are set before the tick
 * or emit that uses them.
 */
#include "ParticleTestKit.h"
#include "game/effects/AmbientParticleEffect.h"
#include "game/effects/AmbientParticleEffectTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/effects/SimpleParticleEffectTemplate.h"

#include <cmath>

namespace {

using particletest::ParticleTest;
using particletest::plainTemplate;

// Gives the effect its own heap copy of the template. The caller owns the effect and sets rate and
// burst itself.
SimpleParticleEffect* effectWith(int capacity, ParticleTemplate source) {
    SimpleParticleEffect* effect = new SimpleParticleEffect("fx", capacity, 0.0f);
    effect->addParticleTemplate(new ParticleTemplate(source));
    return effect;
}

TEST_F(ParticleTest, TheRingOverwritesTheOldestAndDrawsOldestFirst) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(3, plainTemplate()));
    Tesk::Camera camera("camera");
    for (int i = 1; i <= 5; ++i) {
        effect->setPosition(10.0f * i, 0.0f); // the i-th particle starts at x = 10 i
        effect->emit(1);
    }
    // Five particles go into slots 0, 1, 2, 0, 1, so slot 2 still holds the third, now the oldest,
    // and the head (5 mod 3 = 2) points at it. Drawing from the head round the ring gives 3, 4, 5.
    EXPECT_EQ(effect->getParticleCount(), 3);
    EXPECT_EQ(effect->getEmitted(), 5);
    EXPECT_EQ(effect->getHead(), 2);

    // Both tests are switched on so that draw has a state to restore; clear then drops these two
    // calls, or texts[0] below would be one of them.
    graphics.setZEnabled(true);
    graphics.setAlphaTestEnabled(true);
    graphics.clear();
    effect->setColor(0x80FF0000);
    effect->draw(&graphics, &camera);
    std::vector<float> drawnX;
    for (const RecordingGraphics::Call* call : graphics.named("drawImage")) {
        drawnX.push_back(call->transform.apply(0.0f, 0.0f).first);
        EXPECT_TRUE(call->colorization);
        EXPECT_EQ(call->color, 0x80FF0000u);
    }
    std::vector<float> expected;
    for (int i = 3; i <= 5; ++i) {
        expected.push_back(camera.worldToScreen(TeskLib::Vector2(10.0f * i, 0.0f), 0.0f).x);
    }
    EXPECT_EQ(drawnX, expected);
    // Both tests off while drawing, restored after.
    const std::vector<std::string> texts = graphics.texts();
    EXPECT_EQ(texts[0], "setZEnabled(0)");
    EXPECT_EQ(texts[1], "setAlphaTestEnabled(0)");
    EXPECT_TRUE(graphics.isZEnabled());
    EXPECT_TRUE(graphics.isAlphaTestEnabled());
    EXPECT_FALSE(graphics.isColorizationEnabled());
}

TEST_F(ParticleTest, EmissionFollowsTheBurstThenFloorOfTicksTimesRate) {
    struct Case {
        float rate;
        int burst;
        std::vector<int> emittedAfterTick; // after ticks 0, 1, 2, ...
    };
    // The total after the tick with count n is the larger of the burst and floor(n x rate). With
    // rate 0.5 and burst 3 it stands at 3 until n = 8 and then goes 4, 4, 5. At rate 0.03, n = 33
    // gives 0.99, still nothing.
    const std::vector<Case> cases = {
        {0.5f, 0, {0, 0, 1, 1, 2, 2, 3}},
        {0.5f, 3, {3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 5}},
        {0.03f, 0, std::vector<int>(34, 0)},
        {2.0f, 1, {1, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SimpleParticleEffect> effect(effectWith(100, plainTemplate()));
        effect->setRate(c.rate);
        effect->setEmitting(true);
        effect->setInitialCount(c.burst);
        std::vector<int> emitted;
        for (size_t i = 0; i < c.emittedAfterTick.size(); ++i) {
            EXPECT_FALSE(effect->tick()); // an emitting effect never finishes
            emitted.push_back(effect->getEmitted());
        }
        EXPECT_EQ(emitted, c.emittedAfterTick) << "rate " << c.rate << ", burst " << c.burst;
    }
}

TEST_F(ParticleTest, AfterEmissionStopsTheEffectFinishesWithItsLastParticle) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(10, plainTemplate(0.0f, 0.0f, 1.0f)));
    effect->setInitialCount(2);
    effect->setRate(1.0f);
    effect->setEmitting(true);
    EXPECT_FALSE(effect->tick());
    // From here only living particles keep the effect going. The death time itself already counts
    // as dead, so 1.0 s ends it.
    effect->setEmitting(false);
    game.setGameTime(0.5f);
    EXPECT_FALSE(effect->tick());
    game.setGameTime(1.0f); // all were made at time 0 and live 1 s
    EXPECT_TRUE(effect->tick());
    EXPECT_EQ(effect->getParticleCount(), 0);
}

TEST_F(ParticleTest, ADisabledEffectNeitherEmitsCountsNorDraws) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(10, plainTemplate()));
    effect->setInitialCount(4);
    effect->setEnabled(false);
    Tesk::Camera camera("camera");
    // Disabled is not finished, so tick returns false. The count stays at 0, which leaves the
    // burst due at the first enabled tick.
    EXPECT_FALSE(effect->tick());
    EXPECT_EQ(effect->getTickCount(), 0);
    EXPECT_EQ(effect->getEmitted(), 0);
    effect->setEnabled(true);
    effect->tick();
    EXPECT_EQ(effect->getParticleCount(), 4);
    effect->setEnabled(false);
    effect->draw(&graphics, &camera);
    EXPECT_TRUE(graphics.calls().empty());
}

TEST_F(ParticleTest, NoCapacityOrNoTemplateEmitsNothing) {
    std::unique_ptr<SimpleParticleEffect> empty(new SimpleParticleEffect("fx", 5, 0.0f));
    empty->setInitialCount(3);
    EXPECT_TRUE(empty->tick()); // rate 0, no particle: finished at its first tick
    EXPECT_EQ(empty->getParticleCount(), 0);
    // A template but no slots: emit and draw have to cope with a ring of length 0, and draw is
    // checked only by returning.
    std::unique_ptr<SimpleParticleEffect> none(effectWith(0, plainTemplate()));
    none->emit(20);
    EXPECT_EQ(none->getParticleCount(), 0);
    Tesk::Camera camera("camera");
    none->draw(&graphics, &camera);
}

TEST_F(ParticleTest, EmittedParticlesStartAtTheEffectAndStayInTheWorld) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(4, plainTemplate(1.0f, 90.0f)));
    effect->setPosition(30.0f, 40.0f);
    effect->emit(1);
    effect->setPosition(-100.0f, 0.0f); // particles do not follow
    // One tick at speed 1 towards 90 degrees, world y up, takes the particle from (30, 40) to (30,
    // 41).
    effect->tick();
    EXPECT_NEAR(effect->getParticle(0)->getPosition().x, 30.0f, 1e-4f);
    EXPECT_NEAR(effect->getParticle(0)->getPosition().y, 41.0f, 1e-4f);
}

TEST_F(ParticleTest, TheEffectsRotationTurnsItsParticles) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(4, plainTemplate(2.0f, 0.0f)));
    // Set before emit, since the angle goes in when a particle is made. Half a turn sends (2, 0)
    // to (-2, 0).
    effect->setRotation(3.1415927f);
    effect->emit(1);
    EXPECT_NEAR(effect->getParticle(0)->getVelocity().x, -2.0f, 1e-5f);
}

TEST_F(ParticleTest, ACopyCarriesParticlesCountersAndFlags) {
    std::unique_ptr<SimpleParticleEffect> effect(effectWith(4, plainTemplate(1.0f)));
    effect->setRate(0.5f);
    effect->setEmitting(true);
    effect->setColor(0xFF00FF00);
    // Counts 0 to 4 at rate 0.5 emit floor(4 x 0.5) = 2 particles, so slot 0 is filled.
    for (int i = 0; i < 5; ++i) {
        effect->tick();
    }
    TeskLib::CloneMap map;
    std::unique_ptr<SimpleParticleEffect> copy(effect->clone(&map));
    EXPECT_EQ(map[effect.get()], copy.get());
    EXPECT_EQ(copy->getParticleCount(), effect->getParticleCount());
    EXPECT_EQ(copy->getTickCount(), 5);
    EXPECT_EQ(copy->getEmitted(), 2);
    EXPECT_EQ(copy->getHead(), effect->getHead());
    EXPECT_EQ(copy->getColor(), 0xFF00FF00u);
    // Equal values at different addresses: the copy has its own particles and templates.
    EXPECT_NE(copy->getParticle(0), effect->getParticle(0));
    EXPECT_EQ(copy->getParticle(0)->getPosition(), effect->getParticle(0)->getPosition());
    EXPECT_NE(copy->getParticleTemplate(0), effect->getParticleTemplate(0));
}

TEST_F(ParticleTest, TemplateMadeEffectsCopyTheTemplates) {
    std::unique_ptr<SimpleParticleEffectTemplate> source(
        new SimpleParticleEffectTemplate("burst", 7, 0.25f));
    source->addParticleTemplate(new ParticleTemplate(plainTemplate(1.0f)));
    std::unique_ptr<Effect> made(source->createEffect("id", 2.0f));
    SimpleParticleEffect* effect = dynamic_cast<SimpleParticleEffect*>(made.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getId(), "id");
    EXPECT_FLOAT_EQ(effect->getDepth(), 2.0f);
    EXPECT_EQ(effect->getCapacity(), 7);
    EXPECT_FLOAT_EQ(effect->getRate(), 0.25f);
    EXPECT_TRUE(effect->isEmitting());
    // Changes the effect's own template; the source keeps its speed of 1 only if createEffect
    // copied it.
    effect->getParticleTemplate(0)->setSpeedRange(5.0f, 6.0f);
    EXPECT_FLOAT_EQ(source->getParticleTemplates()[0]->getSpeedMin(), 1.0f);
    source.reset(); // the effect does not depend on its template
    effect->emit(2);
    EXPECT_EQ(effect->getParticleCount(), 2);
}

// --- ambient ---

class AmbientTest : public ParticleTest {
protected:
    AmbientTest() : scene("ambient", false) {}
    // Makes the effect through its template, with speed 2 and the direction in degrees, and puts
    // it in the scene, whose camera the screen checks use. Each call replaces the template held in
    // source.
    AmbientParticleEffect* add(float moveDir, int capacity, float margin = 50.0f) {
        source.reset(new AmbientParticleEffectTemplate("snow", capacity, margin));
        source->addParticleTemplate(new ParticleTemplate(plainTemplate(2.0f, moveDir)));
        AmbientParticleEffect* effect =
            static_cast<AmbientParticleEffect*>(source->createEffect("snow", 0.0f));
        scene.addObject(effect);
        return effect;
    }
    TeskLib::Vector2 onScreen(Particle* particle) {
        return scene.getCamera()->worldToScreen(particle->getPosition(), 0.0f);
    }
    std::unique_ptr<AmbientParticleEffectTemplate> source;
    Tesk::Scene scene;
};

TEST_F(AmbientTest, TheFirstTickScattersTheWholeRingOverTheScreen) {
    AmbientParticleEffect* effect = add(0.0f, 10);
    EXPECT_FALSE(effect->tick());
    EXPECT_EQ(effect->getParticleCount(), 10);
    EXPECT_FALSE(effect->isFirstFill());
    for (int i = 0; i < 10; ++i) {
        const TeskLib::Vector2 p = onScreen(effect->getParticle(i));
        EXPECT_GE(p.x, -0.01f);
        EXPECT_LE(p.x, 800.01f);
        EXPECT_GE(p.y, -0.01f);
        EXPECT_LE(p.y, 600.01f);
    }
}

TEST_F(AmbientTest, NewParticlesEnterAtTheUpstreamEdgeOfTheMargin) {
    struct Case {
        float moveDir; // world degrees: 0 right, 90 up
        bool vertical; // entry on a vertical edge (x fixed) or a horizontal one (y fixed)
        float edge;
    };
    // Moving right enters at 0 - 50, left at 800 + 50. World y points up and screen y down, so
    // moving up enters below the screen at 600 + 50 = 650.
    for (const Case& c : {Case{0.0f, true, -50.0f}, Case{180.0f, true, 850.0f},
                          Case{90.0f, false, 650.0f}, Case{270.0f, false, -50.0f}}) {
        AmbientParticleEffect* effect = add(c.moveDir, 4);
        for (int i = 0; i < 5; ++i) {
            // Called before any tick and still at the edge: the scatter belongs to the first tick,
            // not to newParticle. The particle does not enter the ring, so the test owns it.
            std::unique_ptr<Particle> particle(effect->newParticle());
            const TeskLib::Vector2 p = onScreen(particle.get());
            EXPECT_NEAR(c.vertical ? p.x : p.y, c.edge, 0.05f) << "movedir " << c.moveDir;
        }
        // Taken out before the delete, so that the scene keeps no pointer to freed memory.
        scene.removeObject(effect);
        delete effect;
    }
}

TEST_F(AmbientTest, ADiagonalPathEntersOnTheNearerEdgeAndCrossesTheScreenDiagonal) {
    AmbientParticleEffect* effect = add(45.0f, 4, 20.0f); // up and to the right
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<Particle> particle(effect->newParticle());
        const TeskLib::Vector2 p = onScreen(particle.get());
        // With a margin of 20 the left entry line is x = -20 and the bottom one y = 600 + 20.
        const bool onLeft = std::fabs(p.x + 20.0f) < 0.05f;
        const bool onBottom = std::fabs(p.y - 620.0f) < 0.05f;
        EXPECT_TRUE(onLeft || onBottom) << p.x << ", " << p.y;
        // Along the path (1, -1) on the screen it crosses the diagonal that runs across the
        // motion, from the top left to the bottom right, where x / 800 = y / 600.
        const float t = (800.0f * p.y - 600.0f * p.x) / 1400.0f;
        // Solving (x + t) / 800 = (y - t) / 600 gives t. From the corner (-20, 620), t = 508000 /
        // 1400 = 362.86 and the crossing is at x = 342.86. Within 0 to 800 the path passes through
        // the visible screen.
        EXPECT_GE(p.x + t, -0.1f);
        EXPECT_LE(p.x + t, 800.1f);
    }
}

TEST_F(AmbientTest, ParticlesLeavingTheBandAreReplacedAndTheEffectNeverFinishes) {
    AmbientParticleEffect* effect = add(0.0f, 6, 10.0f);
    // 600 ticks at speed 2 make 1200 units of travel, enough for the ring to need new particles on
    // the way.
    for (int i = 0; i < 600; ++i) {
        EXPECT_FALSE(effect->tick());
        ASSERT_EQ(effect->getParticleCount(), 6);
    }
    // The limit is the margin of 10 plus one step of 2.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(scene.getCamera()->isOnScreen(effect->getParticle(i)->getPosition(), 0.0f,
                                                  10.0f + 2.0f));
    }
}

} // namespace
