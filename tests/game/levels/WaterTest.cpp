/*
 * Checks a pool of water whose surface is a row of height samples, each with its own vertical
 * speed. Bodies that cross the surface push nearby samples and may throw up particles, and tick()
 * then spreads and damps the motion. Entering a scene with a physics world gives the water a force
 * field, whose region takes over the surface heights at a tick; leaving the scene takes the field
 * away. Most tests therefore put the pool in a scene, zero its random starting speeds, and then
 * compare exact numbers. Copying and drawing are checked on the same pool.
 */
#include "game/levels/Water.h"

#include "engine/core/OSXTriStrip.h"
#include "engine/lib/CloneMap.h"
#include "engine/lib/Cloneable.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"
#include "support/OdeTestEnvironment.h"
#include "support/RecordingGraphics.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using TeskLib::Vector2;

// The tests look for this same value in the splash, the resized copy, the draw colour and the
// strip's vertices.
const uint32_t BLUE = 0x804080C0u;

class WaterTest : public ::testing::Test {
protected:
    WaterTest() {
        env.setGraphics(&graphics);
        // Hands out real strips, which lets the drawing test read back the vertices that the water
        // wrote.
        env.setTriStripFactory([](int n) { return new Tesk::OSXTriStrip(n); });
        EffectsFactory::create("no/such/table");
        EffectsFactory::instance()->readTable(R"(<effects>
            <particleeffect name="splash" maxparticles="40" rate="0">
              <particle image="IMAGE_FX_DROP" speed="2,4" movedir="90" lifespan="0.5,1"/>
            </particleeffect></effects>)",
                                              "test effects");
        // A water draws random sample speeds when it is made; the fixed seed keeps them
        // repeatable.
        std::srand(7);
    }
    // The factory is shared through instance(), so it is taken down here and the next test's
    // constructor can create its own.
    ~WaterTest() override { EffectsFactory::destroy(); }

    // A pool 300 wide (11 samples from x = -150 to 150), surface at 50, bottom at -50.
    std::unique_ptr<Water> pool(float width = 300) {
        // The 12, 0.2 and 0.1 come back as the field's force and its two dampenings, and 0.5 is
        // the factor with which the drawing test converts world to screen.
        return std::make_unique<Water>("pool", PhysTesk::ForceField::FORCE, Vector2(0, 12),
                                       Water::surfaceFor(0, 0, width, 100), BLUE, 0.2f, 0.1f, 0.5f,
                                       true);
    }
    // A water in a scene with a physics world; the scene owns it.
    Water* pooled(Tesk::Scene& scene) {
        // Ownership passes to the scene; the raw pointer stays usable until the scene destroys the
        // water or gives it up.
        Water* water = pool().release();
        scene.addObject(water);
        return water;
    }
    // Clears the random starting speeds, without which the exact velocities and heights in the
    // tests could not be predicted.
    static void still(Water& water) {
        for (int i = 0; i < water.getSampleCount(); ++i) {
            water.setVelocity(i, 0.0f);
        }
    }

    FakeEnvironment env;
    RecordingGraphics graphics;
    FakeGameServices game;
};

// The width is divided by 30 and rounded down: 59 gives 1 and 60 gives 2. Zero, negative and NaN
// widths fall back to 1 and huge ones stop at MAX_INTERVALS; converting NaN or 1e30 straight to
// int would be undefined in C++.
TEST(WaterSurface, OneIntervalPerThirtyUnitsAndAlwaysAtLeastOne) {
    struct Case {
        float width;
        int intervals;
    };
    const Case cases[] = {
        {300, 10},
        {59, 1},
        {60, 2},
        {29, 1},
        {0, 1},
        {-40, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {1e30f, Water::MAX_INTERVALS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(Water::intervalsForWidth(c.width), c.intervals);
    }
    // The arguments are centre, width and height: the samples start at 100 - 150 = -50, the
    // surface lies at 20 + 30 = 50 and the bottom at 20 - 30 = -10.
    const TeskLib::HeightBoundary surface = Water::surfaceFor(100, 20, 300, 60);
    ASSERT_EQ(surface.getNumHeights(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_FLOAT_EQ(surface.getX(i), -50.0f + 30.0f * i);
        EXPECT_FLOAT_EQ(surface.getHeight(i), 50.0f);
    }
    EXPECT_FLOAT_EQ(surface.getBottom(), -10.0f);
    // Narrower than one interval: two samples at its edges, and it holds what lies between.
    const TeskLib::HeightBoundary narrow = Water::surfaceFor(0, 0, 20, 10);
    // The single interval shrinks to the pool's width, so the second sample sits at x = 10 and not
    // 30 units from the first.
    ASSERT_EQ(narrow.getNumHeights(), 2);
    EXPECT_FLOAT_EQ(narrow.getX(1), 10.0f);
    EXPECT_TRUE(narrow.contains(Vector2(3, 0)));
}

TEST_F(WaterTest, StartsEnabledSplashingWithRandomSampleSpeedsAndAStripOfTwoVerticesASample) {
    std::unique_ptr<Water> water = pool();
    EXPECT_TRUE(water->isEnabled());
    EXPECT_TRUE(water->getSplashes());
    // No field exists yet because the pool has not been added to a scene.
    EXPECT_EQ(water->getForceField(), nullptr);
    bool varied = false;
    for (int i = 0; i < water->getSampleCount(); ++i) {
        EXPECT_GE(water->getVelocity(i), -2.0f);
        EXPECT_LT(water->getVelocity(i), 2.0f);
        varied = varied || water->getVelocity(i) != water->getVelocity(0);
    }
    EXPECT_TRUE(varied);
    water->draw(&graphics, nullptr); // needs a camera: draws nothing
    EXPECT_EQ(graphics.count("drawTriStrip"), 0);
}

// A body crossing the surface at a vertical speed: splash particles when fast, and a push of
// the surface at its sample (i = 5 here) and against it two samples to each side.
TEST_F(WaterTest, ACrossingPushesTheSurfaceAndAFastOneSplashes) {
    struct Case {
        float speed;
        bool splashes;
        int particles; // -1: no effect
        // The speed is limited to 20 either way and multiplied by 0.8: -30 becomes -20 and pushes
        // by -16, while 4 pushes by 3.2.
        float push;
    };
    const Case cases[] = {
        {-30, true, 40, -16.0f},  // clamped to 20: 40 particles at 10 to 16
        {-5, true, 10, -4.0f},    // the slowest crossing that still splashes
        {4, true, -1, 3.2f},      // too slow for particles
        {0, true, -1, 0.0f},      // changes nothing
        {-30, false, -1, -16.0f}, // splashes off: the surface still moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.splashes);
        // A new scene for each case keeps particles and surface motion of one crossing out of the
        // next.
        Tesk::Scene scene("pool", true);
        Water* water = pooled(scene);
        still(*water);
        water->setSplashes(c.splashes);
        PhysTesk::Body body("ball", 1);
        // Sample 5 lies at x = 0 and sample 6 at x = 30, so a body at x = 5 belongs to sample 5.
        body.setPosition(5, 40);
        body.setLinearVelocity(0, c.speed);
        // Calls the listener method directly, so no physics step can alter the body's speed first.
        water->bodyEntered(water->getForceField(), &body);

        for (int i = 0; i < water->getSampleCount(); ++i) {
            // Samples 3 and 7 get half the push in the opposite direction: a push of -16 gives
            // them +8. Samples 4 and 6 in between stay at rest.
            const float expected = i == 5 ? c.push : (i == 3 || i == 7) ? -0.5f * c.push : 0.0f;
            EXPECT_FLOAT_EQ(water->getVelocity(i), expected) << "sample " << i;
        }
        SimpleParticleEffect* effect = nullptr;
        for (Tesk::SceneObject* object : scene.getObjects()) {
            if (auto* e = dynamic_cast<SimpleParticleEffect*>(object)) {
                effect = e;
            }
        }
        if (c.particles < 0) {
            EXPECT_EQ(effect, nullptr);
            continue;
        }
        ASSERT_NE(effect, nullptr);
        // The count is the template's 40 scaled by the limited speed over 20: a speed of 5 gives
        // 40 * 5 / 20 = 10.
        EXPECT_EQ(effect->getInitialCount(), c.particles);
        const float m = std::min(20.0f, std::fabs(c.speed));
        // The particle speeds follow the crossing and replace the table's 2 to 4: at a speed of 20
        // they run from 10 to 16, at 5 from 2.5 to 4.
        EXPECT_FLOAT_EQ(effect->getParticleTemplate(0)->getSpeedMin(), 0.5f * m);
        EXPECT_FLOAT_EQ(effect->getParticleTemplate(0)->getSpeedMax(), 0.8f * m);
        EXPECT_EQ(effect->getColor(), BLUE);
        EXPECT_TRUE(effect->isTransient());
        EXPECT_FLOAT_EQ(effect->getPosition().x, 5.0f);
        // The splash starts on the surface at 50, although the body itself is at 40.
        EXPECT_FLOAT_EQ(effect->getPosition().y, 50.0f);
        EXPECT_FLOAT_EQ(effect->getDepth(), 0.01f);
    }
}

TEST_F(WaterTest, SplashesGoToTheCurrentLevelsScene) {
    Tesk::Scene levelScene("level", true);
    FakeLevelServices level;
    level.scene = &levelScene;
    game.setCurrentLevelModel(&level);
    Tesk::Scene tank("tank", true);
    Water* water = pooled(tank);
    PhysTesk::Body body("ball", 1);
    body.setLinearVelocity(0, 12);
    // Leaving the water splashes as entering does; here the body moves upwards at 12.
    water->bodyLeft(water->getForceField(), &body);
    // The one object in the tank is the water itself, so the particles went to the level.
    EXPECT_EQ(tank.getObjects().size(), 1u);
    ASSERT_EQ(levelScene.getObjects().size(), 1u);
    EXPECT_NE(dynamic_cast<SimpleParticleEffect*>(levelScene.getObjects()[0]), nullptr);
    // The level is a local that dies before the fixture's game services, so they must let go of it
    // first.
    game.setCurrentLevelModel(nullptr);
}

TEST_F(WaterTest, TickCouplesNeighboursMovesTheInnerSamplesAndDampsOnlyFastOnes) {
    Tesk::Scene scene("pool", true);
    Water* water = pooled(scene);
    still(*water);
    water->setVelocity(2, 1.5f);
    water->setVelocity(6, 0.8f);
    // The end samples get speeds too, to show further down that even a moving end keeps its
    // height.
    water->setVelocity(0, 3.0f);
    water->setVelocity(10, -3.0f);
    water->tick();
    // A flat surface couples nothing on the first tick.
    EXPECT_FLOAT_EQ(water->getVelocity(2), 1.425f);
    // A speed of 0.8 is left alone, while 1.5 above was cut by 5 % to 1.425.
    EXPECT_FLOAT_EQ(water->getVelocity(6), 0.8f);
    // The sample rose by the full 1.5, so the height changes before the speed is damped.
    EXPECT_FLOAT_EQ(water->getSurface().getHeight(2), 51.5f);
    EXPECT_FLOAT_EQ(water->getSurface().getHeight(6), 50.8f);
    EXPECT_FLOAT_EQ(water->getSurface().getHeight(0), 50.0f); // the ends never move
    EXPECT_FLOAT_EQ(water->getSurface().getHeight(10), 50.0f);
    // The field's region follows the surface.
    const auto* region =
        dynamic_cast<const TeskLib::HeightBoundary*>(water->getForceField()->getBoundary());
    ASSERT_NE(region, nullptr);
    EXPECT_FLOAT_EQ(region->getHeight(2), 51.5f);

    // Second tick: sample 2 stands 1.5 above its neighbours, which pull it back by 5 % of
    // each difference and are pulled up by as much.
    water->tick();
    EXPECT_FLOAT_EQ(water->getVelocity(1), 0.075f);
    // Two neighbours, each 1.5 lower, take 0.075 apiece: 1.425 - 0.15 = 1.275, which is then
    // damped to about 1.211.
    EXPECT_FLOAT_EQ(water->getVelocity(2), (1.425f - 0.15f) * 0.95f);
    EXPECT_FLOAT_EQ(water->getVelocity(3), 0.075f);

    water->setEnabled(false);
    const float before = water->getSurface().getHeight(2);
    // Sample 2 still has speed, so an enabled water would move it here; disabled, its surface
    // stands still.
    water->tick();
    EXPECT_FLOAT_EQ(water->getSurface().getHeight(2), before);
}

TEST_F(WaterTest, RaisingMovesTheWholeSurfaceAndTheFieldFollowsForTheInnerSamplesAtTheNextTick) {
    Tesk::Scene scene("pool", true);
    Water* water = pooled(scene);
    still(*water);
    water->raiseSurface(10);
    for (int i = 0; i < water->getSampleCount(); ++i) {
        EXPECT_FLOAT_EQ(water->getSurface().getHeight(i), 60.0f);
    }
    // The pointer is fetched once and read again after the tick, which works because the field's
    // boundary is updated in place.
    const auto* region =
        dynamic_cast<const TeskLib::HeightBoundary*>(water->getForceField()->getBoundary());
    // Raising changes the water's own surface at once, but the field's region keeps the old height
    // until tick() copies it.
    EXPECT_FLOAT_EQ(region->getHeight(5), 50.0f);
    water->tick();
    EXPECT_FLOAT_EQ(region->getHeight(5), 60.0f);
    // The tick passes on inner samples only, so the region's ends stay at 50 while the water's own
    // ends are at 60.
    EXPECT_FLOAT_EQ(region->getHeight(0), 50.0f);
}

TEST_F(WaterTest, TheFieldLivesWhileTheWaterIsInAScene) {
    Tesk::Scene scene("pool", true);
    PhysTesk::World* world = scene.getWorld();
    Water* water = pool().release();
    // Disabled before it has a field, to show that the field made on entering the scene takes over
    // the setting.
    water->setEnabled(false);
    scene.addObject(water);
    PhysTesk::LinearForceField* field = water->getForceField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(world->getForceFieldCount(), 1);
    EXPECT_EQ(world->getForceField(0), field);
    EXPECT_EQ(field->getListener(), water);
    // A cloneable field would be copied along with the physics world and stand beside the one that
    // the copied water makes for itself.
    EXPECT_FALSE(field->isCloneable());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(field->getAntigrav());
    EXPECT_EQ(field->getType(), PhysTesk::ForceField::FORCE);
    EXPECT_FLOAT_EQ(field->getForce().y, 12.0f);
    EXPECT_FLOAT_EQ(field->getDampening(), 0.2f);
    EXPECT_FLOAT_EQ(field->getRotationalDampening(), 0.1f);
    EXPECT_TRUE(field->contains(Vector2(0, 0)));
    // The surface is at 50, so a point at 55 is above the water and outside the field.
    EXPECT_FALSE(field->contains(Vector2(0, 55)));
    water->setEnabled(true);
    EXPECT_TRUE(field->isEnabled());

    scene.removeObject(water);
    EXPECT_EQ(water->getForceField(), nullptr);
    EXPECT_EQ(world->getForceFieldCount(), 0);
    // Removal from the scene does not delete the water, so the test owns it again.
    delete water;

    // A scene without physics: no field.
    Tesk::Scene plain("plain", false);
    Water* dry = pooled(plain);
    EXPECT_EQ(dry->getForceField(), nullptr);
}

// Copies: the field is never copied with the world; the copied water makes its own in the
// copied scene.
TEST_F(WaterTest, AScenesCopyHasAWaterWithItsOwnFieldAndNoCopyOfTheOriginal) {
    Tesk::Scene scene("pool", true);
    Water* water = pooled(scene);
    water->setSplashes(false);
    water->setVelocity(4, 1.25f);
    // Records which copy stands for which original; remap() then uses it to turn references inside
    // the copy towards the copied objects.
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
    copy->remap(map);
    auto* copied = dynamic_cast<Water*>(copy->find("pool"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, water), copied);
    EXPECT_FALSE(copied->getSplashes());
    EXPECT_FLOAT_EQ(copied->getVelocity(4), 1.25f);
    // A count of 2 would mean that the original's field had been cloned as well.
    ASSERT_EQ(copy->getWorld()->getForceFieldCount(), 1);
    EXPECT_EQ(copy->getWorld()->getForceField(0), copied->getForceField());
    EXPECT_NE(copied->getForceField(), water->getForceField());
    EXPECT_EQ(copied->getForceField()->getListener(), copied);
    EXPECT_EQ(scene.getWorld()->getForceFieldCount(), 1);

    // With a new surface: that surface, new speeds, the same settings.
    Water resized(*water, Water::surfaceFor(0, 0, 90, 40));
    // A width of 90 gives three intervals and so four samples; a height of 40 centred on 0 puts
    // the surface at 20.
    EXPECT_EQ(resized.getSampleCount(), 4);
    EXPECT_FLOAT_EQ(resized.getSurface().getHeight(0), 20.0f);
    EXPECT_FALSE(resized.getSplashes());
    EXPECT_EQ(resized.getColor(), BLUE);
    EXPECT_EQ(resized.getForceField(), nullptr);
}

TEST_F(WaterTest, DrawsOneStripFromTheBottomToEachSampleWithoutWritingDepth) {
    Tesk::Scene scene("pool", true);
    Water* water = pooled(scene);
    still(*water);
    // One tick at this speed lifts sample 3 from 50 to 56, so the strip has one top vertex that
    // differs from the rest.
    water->setVelocity(3, 6.0f);
    water->tick();
    // Depth writing starts switched on, so that the water has something to switch off and restore.
    graphics.setZWriteEnabled(true);
    graphics.setZ(0.25f);
    // Drops the calls recorded during the setup, so the order and counts below belong to draw()
    // alone.
    graphics.clear();
    Tesk::Camera* camera = scene.getCamera();
    water->draw(&graphics, camera);
    ASSERT_EQ(graphics.count("drawTriStrip"), 1);
    std::vector<std::string> order;
    for (const auto& call : graphics.calls()) {
        if (call.name == "setZWriteEnabled" || call.name == "drawTriStrip") {
            order.push_back(call.name + (call.args.empty() ? "" : call.args[0] ? "(1)" : "(0)"));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"setZWriteEnabled(0)", "drawTriStrip",
                                               "setZWriteEnabled(1)"}));
    EXPECT_EQ(graphics.named("setColor")[0]->args[0], double(BLUE));
    const auto* strip =
        static_cast<const Tesk::OSXTriStrip*>(graphics.named("drawTriStrip")[0]->object);
    // Eleven samples with two vertices each; the pairs alternate bottom and top, so sample i owns
    // vertices 2i and 2i + 1.
    ASSERT_EQ(strip->getVertexCount(), 22);
    // The bottom is flat, so one converted height serves for the lower vertex of each pair.
    const float bottom = camera->worldToScreen(Vector2(0, -50), 0.5f).y;
    for (int i = 0; i < 11; ++i) {
        const Vector2 top =
            camera->worldToScreen(Vector2(-150.0f + 30.0f * i, i == 3 ? 56.0f : 50.0f), 0.5f);
        const auto& low = strip->getVertices()[2 * i];
        const auto& high = strip->getVertices()[2 * i + 1];
        EXPECT_FLOAT_EQ(low.x, top.x);
        EXPECT_FLOAT_EQ(low.y, bottom);
        EXPECT_FLOAT_EQ(high.x, top.x);
        EXPECT_FLOAT_EQ(high.y, top.y);
        // The vertices take their depth from the value set on the graphics before drawing.
        EXPECT_FLOAT_EQ(high.z, 0.25f);
        EXPECT_EQ(high.color, BLUE);
    }
    water->setEnabled(false);
    graphics.clear();
    water->draw(&graphics, camera);
    // A disabled water returns before touching any graphics state, not merely before the strip.
    EXPECT_TRUE(graphics.calls().empty());
}

} // namespace
