#pragma once
// Our first level, HelloWorld, and the "TimeBug" ball type, read from the built game directory as
// the game reads them, for tests that copy, tick and undo a real level without a window: the
// platform's storage, sound player and resource manager behind a FakeEnvironment with an 800 by
// 600 NullGraphics, and the game's factories (materials, effects, balls, renderers, scenes,
// levels). The derived fixture installs the game services (a fake, or Zav) before it loads.
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"

#include "support/GameFolderTest.h"
#include "support/NullGraphics.h"
#include "support/OdeTestEnvironment.h"

#include <cstdlib>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the HelloWorld tests read the game directory (ZV_GAME_DIR)"
#endif

namespace brookside {

// Position, velocity and strand count of every ball, and each strand's two ball indexes, in list
// order: what an undo must bring back exactly.
struct Snapshot {
    std::vector<TeskLib::Vector2> positions;
    std::vector<TeskLib::Vector2> velocities;
    std::vector<std::pair<int, int>> strands;

    static Snapshot of(LevelModel* level) {
        Snapshot s;
        for (int i = 0; i < level->getBallCount(); ++i) {
            s.positions.push_back(level->getBall(i)->getPosition());
            s.velocities.push_back(level->getBall(i)->getLinearVelocity());
        }
        for (int i = 0; i < level->getStrandCount(); ++i) {
            s.strands.emplace_back(indexOf(level, level->getStrand(i)->getBall1()),
                                   indexOf(level, level->getStrand(i)->getBall2()));
        }
        return s;
    }
    static int indexOf(LevelModel* level, NolpBall* ball) {
        for (int i = 0; i < level->getBallCount(); ++i) {
            if (level->getBall(i) == ball) {
                return i;
            }
        }
        return -1;
    }
};

class HelloWorldTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            enterGameFolder(ZV_GAME_DIR, "res/levels/HelloWorld/HelloWorld.level.bin"));
        env.setGraphics(&graphics);
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
        std::srand(1);
    }
    void TearDown() override {
        for (LevelModel* level : levels) {
            if (LevelFactory::instance()->isRegistered(level)) {
                LevelFactory::instance()->destroyLevel(level);
            }
        }
        levels.clear();
        LevelFactory::destroy();
        SceneFactory::destroy();
        RendererFactory::destroy();
        BallFactory::destroy();
        EffectsFactory::destroy();
        MaterialFactory::destroy();
        GameFolderTest::TearDown();
    }

    // Loaded and kept for TearDown (which skips levels already destroyed).
    LevelModel* loadHelloWorld() {
        LevelModel* level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        if (level != nullptr) {
            levels.push_back(level);
        }
        return level;
    }
    LevelModel* copyOf(LevelModel* level) {
        LevelModel* copy = LevelFactory::instance()->cloneLevel(level).release();
        levels.push_back(copy);
        return copy;
    }
    // One physics step of the level's scene (the level's own rules aside).
    static void step(LevelModel* level) { level->getScene()->tick(false, 1.0f); }

    NullGraphics graphics;
    std::vector<LevelModel*> levels;
};

} // namespace brookside
