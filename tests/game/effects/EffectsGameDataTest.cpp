// The effects table and art of the game directory that the data build makes: the table loads
// without a complaint, holds every effect the code and the ball types name, every image it and
// the effects' code name is in a group loaded before levels, and a gallery of every effect is
// drawn on a real window (saved as "effects-gallery.png" in the test's working folder).
#include "engine/core/DataKey.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphicsFixture.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/effects/AbstractParticleEffectTemplate.h"
#include "game/effects/AmbientParticleEffect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/LensFlare.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/effects/SimpleParticleEffect.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"
#include "support/PngWriter.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#if defined(ZV_GAME_DIR)

namespace fs = std::filesystem;

namespace {

// Every simple effect the code, the levels and the ball types ask for by name.
const char* const SIMPLE_EFFECTS[] = {"geomExplosionDust", "whistle",     "splash",  "timebugFizz",
                                      "unlockburst",       "ballexplode", "ballpop", "ballsparkle",
                                      "ballfire",          "strandfire",  "campfire"};
// Used both to load and to unload, so a group added here is also released in TearDown().
const char* const GROUPS_BEFORE_LEVELS[] = {"bootstrap", "init", "common"};

// Runs inside the built game directory with the factory reading the real table. Sound, resources
// and a window are opened only by the tests that need them, so TearDown() has to cope with their
// absence.
class EffectsGameData : public GameFolderTest {
protected:
    void SetUp() override {
        // The table path below is relative, so the folder has to be entered first; if that fails,
        // SetUp() returns here. The check names the file on disk, while create() gets the path
        // without ".bin" and appends it.
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "properties/fx.xml.bin"));
        EffectsFactory::create("properties/fx.xml");
    }
    // The order matters: the scene with its effects goes before the images they draw, and the
    // images go before the graphics that hold their textures. The folder is left last.
    void TearDown() override {
        EffectsFactory::destroy();
        scene.reset();
        // There is no manager in a test that did not call loadResources().
        if (manager) {
            for (const char* group : GROUPS_BEFORE_LEVELS) {
                manager->unloadResourceGroup(group);
            }
        }
        closeResources();
        closeSound();
        graphics.reset();
        leaveFolder();
    }
    // The global manifest with the groups loaded before levels.
    void loadResources() {
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups(GROUPS_BEFORE_LEVELS));
    }

    // Supplies the game time and the real time, which the gallery sets by hand.
    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::unique_ptr<Tesk::Scene> scene;
};

TEST_F(EffectsGameData, TheTableLoadsWholeAndHoldsEveryNamedEffect) {
    // The log still holds what SetUp() wrote, so this checks the loading of the table itself.
    EXPECT_FALSE(env.logContains("WARNING")) << env.logText();
    EXPECT_FALSE(env.logContains("ERROR")) << env.logText();
    for (const char* name : SIMPLE_EFFECTS) {
        std::unique_ptr<Effect> effect(EffectsFactory::instance()->createEffect("", name, 0.0f));
        SimpleParticleEffect* simple = dynamic_cast<SimpleParticleEffect*>(effect.get());
        ASSERT_NE(simple, nullptr) << name;
        EXPECT_GE(simple->getCapacity(), 1) << name;
        // An unknown name would also give a simple effect, only an empty one, so the cast alone
        // does not prove the entry exists. A first particle template does, as does the absence of
        // warnings after the loop.
        EXPECT_NE(simple->getParticleTemplate(0), nullptr) << name;
    }
    EXPECT_FALSE(env.logContains("WARNING")) << env.logText();
}

TEST_F(EffectsGameData, EveryImageAndSoundOfTheEffectsIsLoadedBeforeLevels) {
    loadResources();
    // The effects' code asks for these images itself, so they cannot be collected from the table
    // and have to be listed by hand.
    std::vector<std::string> images = {"IMAGE_GLOBAL_FLARE", "IMAGE_FX_DUST1", "IMAGE_FX_DUST2",
                                       "IMAGE_FX_DUST3"};
    for (const char* name : SIMPLE_EFFECTS) {
        auto* entry = dynamic_cast<const AbstractParticleEffectTemplate*>(
            EffectsFactory::instance()->getTemplate(name));
        ASSERT_NE(entry, nullptr) << name;
        for (const ParticleTemplate* particle : entry->getParticleTemplates()) {
            images.insert(images.end(), particle->getImages().begin(), particle->getImages().end());
        }
    }
    for (const std::string& id : images) {
        Tesk::Image* image = manager->getImage(id);
        ASSERT_NE(image, nullptr) << id;
        // A positive width shows that a picture was really read, not just that the manifest knows
        // the id.
        EXPECT_GT(image->getWidth(), 0) << id;
    }
    for (const char* id :
         {"SOUND_GLOBAL_SUCK_BEGIN", "SOUND_GLOBAL_SUCK_LOOP", "SOUND_GLOBAL_SUCK_END"}) {
        EXPECT_NE(manager->getSound(id), nullptr) << id;
    }
}

TEST_F(EffectsGameData, AGalleryOfEveryEffectOnAWindow) {
    ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
    // The graphics come before loadResources(), so that the images have a context for their
    // textures.
    graphics.reset(new Tesk::LinuxGraphics(800, 600, true, 0));
    // The pixel check at the end compares with this colour, so the two values must change
    // together.
    graphics->setClearColor(0xFF283040);
    env.setGraphics(graphics.get());
    loadResources();
    scene.reset(new Tesk::Scene("gallery", false));
    // A fixed seed, so the particles fall the same way on each run with the same std::rand.
    std::srand(11);
    auto world = [this](float x, float y) {
        return scene->getCamera()->screenToWorld(TeskLib::Vector2(x, y), 0.0f);
    };
    // A 4 by 3 grid of cells, 200 by 200 pixels each.
    std::vector<TeskLib::Vector2> cells;
    // Cells fill row by row: index 6 is column 2, row 1, with its centre at (500, 300). The eleven
    // names take cells 0 to 10, which leaves the twelfth, at (700, 500), for the shatter.
    int index = 0;
    for (const char* name : SIMPLE_EFFECTS) {
        const float cx = 100.0f + 200.0f * (index % 4);
        const float cy = 100.0f + 200.0f * (index / 4);
        cells.emplace_back(cx, cy);
        Effect* effect = EffectsFactory::instance()->createEffect(name, name, 0.0f);
        SimpleParticleEffect* simple = static_cast<SimpleParticleEffect*>(effect);
        simple->setPosition(world(cx, cy));
        // An effect with a rate of 0 would stay empty without this.
        if (!simple->isEmitting()) {
            simple->setInitialCount(simple->getCapacity() / 2); // a burst, as its owner would
        }
        scene->addObject(effect);
        ++index;
    }
    ShatterParticleEffect* shatter =
        new ShatterParticleEffect("", manager->getImage("IMAGE_GLOBAL_CIRCLE_GEOM"),
                                  world(700.0f, 500.0f), 6, 6, 0.0f, 0.2f, 0.6f, 0.6f);
    shatter->setTransient(true);
    scene->addObject(shatter);
    Effect* motes = EffectsFactory::instance()->createEffect("motes", "ambientMotes", 0.0f);
    // Also proves that the table has "ambientMotes": for an unknown name the factory gives a
    // simple effect and the cast fails.
    ASSERT_NE(dynamic_cast<AmbientParticleEffect*>(motes), nullptr);
    scene->addObject(motes);
    LensFlare* flare = new LensFlare("", 3.0f, 0.15f, 300.0f, 10.0f, 0.0f);
    // Without the camera the flare takes screen pixels, so its position does not go through
    // world().
    flare->setUseCamera(0);
    flare->setPosition(700.0f, 100.0f);
    scene->addObject(flare);
    // Added after the names, so that cells and SIMPLE_EFFECTS share their indices and the one
    // beyond them is the shatter.
    cells.emplace_back(700.0f, 500.0f);

    // Half a second at 50 ticks a second, so that bursts have spread but are still visible.
    const int ticks = 25;
    for (int tick = 1; tick <= ticks; ++tick) {
        game.setGameTime(tick / 50.0f);
        game.setRealTime(tick / 50.0f);
        scene->tick(false, 1.0f);
    }
    // Only the real time jumps ahead, with no further tick: the flare is drawn a third of the way
    // through its 3 seconds while the particles stay where they are.
    game.setRealTime(1.0f);
    graphics->beginFrame();
    scene->draw(graphics.get(), true, -1e9f, 1e9f);
    graphics->endFrame();

    // The test now runs inside the game directory; the picture goes to the folder it was started
    // from.
    saveFrame(*graphics, (previousDir / "effects-gallery.png").string(), 800, 600);
    // Every cell shows its effect: pixels that differ from the background near its centre.
    for (size_t i = 0; i < cells.size(); ++i) {
        int changed = 0;
        // Samples every third pixel of a square around the centre, 41 by 41 points, which stays
        // inside the 200 pixel cell.
        for (int y = -60; y <= 60; y += 3) {
            for (int x = -60; x <= 60; x += 3) {
                const int px = static_cast<int>(cells[i].x) + x;
                const int py = static_cast<int>(cells[i].y) + y;
                // The mask drops the top byte, so only red, green and blue are compared with the
                // background.
                changed += (readPixel(*graphics, px, py) & 0xFFFFFF) != 0x283040 ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 10) << (i < std::size(SIMPLE_EFFECTS) ? SIMPLE_EFFECTS[i] : "shatter");
    }
}

} // namespace

#endif
