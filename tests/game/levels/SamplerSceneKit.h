#pragma once
// The test scene tests/data/levels/ElementSampler (one of every element kind a scene file
// holds) read through the scene factory inside the built game directory, with the game's own
// materials, effects, art and ball types, and a stand-in level whose scene it is (splashes
// land there).
//
// Rules of use: call openSampler from SetUp (after anything the test needs first, such as a
// window) inside ASSERT_NO_FATAL_FAILURE; drop balls with ball(); TearDown takes the balls out,
// then the scene and the factories, then the folder.
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/Water.h"
#include "physics/World.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"
#include "support/GameFolderTest.h"
#include "support/NullGraphics.h"
#include "support/OdeTestEnvironment.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the sampler scene tests read the game directory (ZV_GAME_DIR)"
#endif

namespace samplertest {

const char* const SCENE = "ElementSampler";

inline std::string samplerFolder() {
    return std::string(ZV_TEST_DATA_DIR) + "/levels/" + SCENE;
}

class SamplerSceneTest : public GameFolderTest {
protected:
    void openSampler() {
        if (env.getGraphics() == nullptr) {
            env.setGraphics(&headless);
        }
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "properties/materials.xml.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"init", "common"}));
        MaterialFactory::create("properties/materials.xml");
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        // Ball sizes and the water's waves draw from the gameplay generator, particles from
        // rand: both seeded, the same run every time.
        game.seedRandom(3);
        dRandSetSeed(3);
        const std::string text = readBytes(samplerFolder() + "/" + SCENE + ".scene");
        ASSERT_FALSE(text.empty());
        scene.reset(SceneFactory::instance()->parseSceneText(SCENE, samplerFolder(), text.data(),
                                                             text.size(), "ElementSampler.scene"));
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->getWorld(), nullptr);
        level.scene = scene.get();
        game.setCurrentLevelModel(&level);
    }

    void TearDown() override {
        game.setCurrentLevelModel(nullptr);
        for (NolpBall* b : balls) {
            if (b->isInWorld()) {
                b->getWorld()->remove(b);
            }
            delete b;
        }
        balls.clear();
        scene.reset();
        if (SceneFactory::exists()) {
            SceneFactory::destroy();
        }
        if (RendererFactory::exists()) {
            RendererFactory::destroy();
        }
        BallFactory::destroy();
        EffectsFactory::destroy();
        if (MaterialFactory::exists()) {
            MaterialFactory::destroy();
        }
        GameFolderTest::TearDown();
    }

    // A ball of the game's type `type` let go at (x, y), at rest.
    NolpBall* ball(const char* type, float x, float y) {
        NolpBall* b = BallFactory::instance()->createBall(type);
        EXPECT_NE(b, nullptr) << type << "\n" << env.logText();
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(x, y);
        b->setLevelScene(scene.get());
        balls.push_back(b);
        EXPECT_TRUE(scene->getWorld()->add(b));
        return b;
    }

    // Ticks of the game: the clock moves on, the scene steps its world and ticks its objects.
    void tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            time += 0.02f;
            game.setGameTime(time);
            game.setRealTime(time);
            scene->tick(true, 1.0f);
        }
    }

    Water* water() const { return dynamic_cast<Water*>(scene->find("pool")); }
    PhysTesk::Body* body(const char* id) const { return scene->getWorld()->getBodyById(id); }

    NullGraphics headless; // the renderer unless the test gives a real one
    FakeGameServices game;
    FakeLevelServices level;
    std::unique_ptr<Tesk::Scene> scene;
    std::vector<NolpBall*> balls;
    float time = 0;
};

} // namespace samplertest
