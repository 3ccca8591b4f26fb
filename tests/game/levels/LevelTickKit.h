#pragma once
// Levels played tick by tick from the built game directory, headless: the game's ball types,
// materials and effects, a game clock the test moves (20 ms a tick), a sound player that records
// what plays (and fails the test when handed a null sound) and a fake game that records the
// goal's end-of-level tank and the reports of the end criteria. The levels' physics worlds need
// ODE: the kit sets it up for its program whatever else the program holds.
//
// Rules of use: call openGame from SetUp inside ASSERT_NO_FATAL_FAILURE; load with
// loadHelloWorld or loadFromText (the fixture keeps the level and its scene and destroys them);
// tick moves the clock, then ticks the level.
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/GameState.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/EndCriteria.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"
#include "support/NullGraphics.h"
#include "support/OdeTestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ode/ode.h>
#include <set>
#include <string>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the level tick tests read the game directory (ZV_GAME_DIR)"
#endif

namespace ticktest {

class TickGame : public FakeGameServices {
public:
    void buildEolTank() override { ++eolTanks; }
    void finishLevelByCriteria(EndCriteria* criteria, const std::string&, bool) override {
        reports.push_back(criteria);
    }
    void submitTowerStat(bool) override { ++towerStats; }
    int getOcdBallsGoal(const std::string&) const override { return ocdGoal; }

    int eolTanks = 0;
    int towerStats = 0;
    int ocdGoal = -1;
    std::vector<EndCriteria*> reports;
};

class SoundLog : public Tesk::SoundPlayer {
public:
    void play(Tesk::Sound* sound, bool loop, float) override {
        EXPECT_NE(sound, nullptr);
        played.push_back(sound);
        if (loop) {
            playing.insert(sound);
        }
    }
    void playSequence(const std::vector<Tesk::Sound*>& sounds, bool loop) override {
        for (Tesk::Sound* sound : sounds) {
            play(sound, loop && sound == sounds.back(), 1.0f);
        }
    }
    void stop(Tesk::Sound* sound) override {
        EXPECT_NE(sound, nullptr);
        stopped.push_back(sound);
        playing.erase(sound);
    }
    void stopAll() override { playing.clear(); }
    void setVolume(Tesk::Sound*, float) override {}
    void setMasterVolume(float) override {}
    float getMasterVolume() override { return 1.0f; }
    void fadeIn(Tesk::Sound* sound, bool loop, float) override { play(sound, loop, 1.0f); }
    void fadeOut(Tesk::Sound* sound, float) override { stop(sound); }
    void update() override {}
    bool isPlaying(Tesk::Sound* sound) override { return playing.count(sound) != 0; }

    std::vector<Tesk::Sound*> played;
    std::vector<Tesk::Sound*> stopped;
    std::set<Tesk::Sound*> playing;
};

class LevelTickTest : public GameFolderTest {
protected:
    void openGame() {
        env.setGraphics(&headless);
        ASSERT_NO_FATAL_FAILURE(
            enterGameFolder(ZV_GAME_DIR, "res/levels/HelloWorld/HelloWorld.level.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        env.setSoundPlayer(&sounds);
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"init", "common"}));
        MaterialFactory::create("properties/materials.xml");
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
        TeskLib::Messenger::create();
        game.setState(GameState::LEVEL);
        seed(1);
    }

    void TearDown() override {
        dropLevel();
        if (TeskLib::Messenger::exists()) {
            TeskLib::Messenger::destroy();
        }
        if (LevelFactory::exists()) {
            LevelFactory::destroy();
        }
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
        env.setSoundPlayer(player.get());
        GameFolderTest::TearDown();
    }

    static void seed(unsigned s) {
        std::srand(s);
        dRandSetSeed(s);
    }

    void dropLevel() {
        game.setCurrentLevelModel(nullptr);
        if (level != nullptr) {
            LevelFactory::instance()->destroyLevel(level);
            level = nullptr;
        }
        ownScene.reset();
    }

    LevelModel* loadHelloWorld() {
        dropLevel();
        level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        EXPECT_NE(level, nullptr) << env.logText();
        game.setCurrentLevelModel(level);
        return level;
    }

    // A level from the text of a level file over a scene made from the text of a scene file.
    LevelModel* loadFromText(const std::string& levelText, const std::string& sceneText) {
        dropLevel();
        ownScene.reset(SceneFactory::instance()->parseSceneText("tick", ".", sceneText.data(),
                                                                sceneText.size(), "tick.scene"));
        EXPECT_NE(ownScene, nullptr) << env.logText();
        if (ownScene == nullptr) {
            return nullptr;
        }
        level = LevelFactory::instance()
                    ->loadLevelFromText("tick", ownScene.get(), levelText, false, "tick.level")
                    .release();
        EXPECT_NE(level, nullptr) << env.logText();
        game.setCurrentLevelModel(level);
        return level;
    }

    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            clock += 0.02f;
            game.setGameTime(clock);
            game.setRealTime(clock);
            level->tick();
        }
    }

    NolpBall* newBall(const char* type, float x, float y) {
        NolpBall* ball = BallFactory::instance()->createBall(type);
        EXPECT_NE(ball, nullptr) << type;
        if (ball != nullptr) {
            ball->setPosition(x, y);
        }
        return ball;
    }

    Tesk::Sound* sound(const std::string& id) { return manager->getSound(id); }

    NullGraphics headless;
    SoundLog sounds;
    TickGame game;
    LevelModel* level = nullptr;
    std::unique_ptr<Tesk::Scene> ownScene;
    float clock = 0.0f;
};

} // namespace ticktest
