// The start-up's load step as the program runs it, over a copy of the game directory: on a
// loader thread of its own with the world map's file damaged (the level is dropped there, and
// only the main thread may touch the input's state), and with a quit asked while the world map
// loads (nothing further is read or handed to the decoding workers).
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/Image.h"
#include "game/balls/NolpBall.h"
#include "game/levels/LevelModel.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The tests' platform loader (music silent) that asks the environment's quit as the world map's
// first picture loads, and keeps every cut-scene picture asked of it afterwards: loaded, or
// handed to the decoding workers.
class QuitAtWorldMapLoader : public SilentMusicLoader {
public:
    explicit QuitAtWorldMapLoader(FakeEnvironment* env) : SilentMusicLoader("en", ""), mEnv(env) {}

    bool loadImage(Tesk::Image* image) override {
        note(image);
        if (!mEnv->isQuitting() && startsWith(image->getPath(), "res/levels/MapWorldView/")) {
            mEnv->quit();
        }
        return SilentMusicLoader::loadImage(image);
    }
    void beginGroup(const std::vector<Tesk::Image*>& images) override {
        for (Tesk::Image* image : images) {
            note(image);
        }
        SilentMusicLoader::beginGroup(images);
    }

    std::vector<std::string> cutScenePicturesAfterQuit;

private:
    void note(const Tesk::Image* image) {
        // The cut-scenes' pictures are kept apart from the levels' and the balls'.
        if (mEnv->isQuitting() && startsWith(image->getPath(), "res/images/movie/")) {
            cutScenePicturesAfterQuit.push_back(image->getPath());
        }
    }

    FakeEnvironment* mEnv;
};

class StartupLoadTest : public gameflow::ProgramRunTest {
protected:
    // The game directory copied, `damage` applied to the world map's level file when given.
    void setUpCopy(void (*damage)(const std::filesystem::path&)) {
        ASSERT_TRUE(copy.made());
        std::filesystem::copy(ZV_GAME_DIR, copy.path(), std::filesystem::copy_options::recursive);
        if (damage != nullptr) {
            damage(std::filesystem::path(copy.path()) /
                   "res/levels/MapWorldView/MapWorldView.level.bin");
        }
        ASSERT_NO_FATAL_FAILURE(
            setUpRunHeadless("res/levels/MapWorldView/MapWorldView.scene.bin", copy.path()));
    }

    TempDir copy{"startup-game"};
};

// The dropped world map's objects leave its scene on the loader thread: none of them was ever
// under a mouse, and the controller's state (asserted to be touched on its own thread only) is
// left alone.
TEST_F(StartupLoadTest, ADamagedWorldMapIsDroppedOnTheLoaderThreadWithoutReachingTheInput) {
    ASSERT_NO_FATAL_FAILURE(setUpCopy([](const std::filesystem::path& file) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a level file";
    }));
    loadOnLoaderThread = true;
    ASSERT_NO_FATAL_FAILURE(startRun());
    EXPECT_TRUE(env.logContains("ERROR: level file \"res/levels/MapWorldView/MapWorldView.level\""))
        << env.logText();
    EXPECT_TRUE(env.logContains("loading game complete.")) << env.logText();
    EXPECT_EQ(model->getWorldLevel(), nullptr);
}

TEST_F(StartupLoadTest, TheWholeLoadStepRunsOnTheLoaderThreadWithoutReachingTheInput) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/MapWorldView/MapWorldView.level.bin"));
    loadOnLoaderThread = true;
    ASSERT_NO_FATAL_FAILURE(startRun());
    EXPECT_NE(model->getWorldLevel(), nullptr);
    EXPECT_TRUE(env.logContains("loading game complete.")) << env.logText();
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// The loader thread read the game clock while the main thread's updates moved it (a data race):
// the load step reads the clock as the systems' set-up left it, however many ticks the loading
// screen ran meanwhile, so the world map's balls start falling at that time.
TEST_F(StartupLoadTest, RegressionTheLoadStepReadsTheClockAsTheSystemsLeftIt) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/MapWorldView/MapWorldView.level.bin"));
    ASSERT_NO_FATAL_FAILURE(prepareRun());
    const float atSystems = zav->getGameTime();
    for (int i = 0; i < 50; ++i) {
        zav->update(); // the loading screen's ticks before the loader reaches the world map
    }
    ASSERT_GT(zav->getGameTime(), atSystems + 0.5f);
    std::thread loader([this] { zav->load(); });
    loader.join();
    zav->loadComplete();
    LevelModel* world = model->getWorldLevel();
    ASSERT_NE(world, nullptr);
    ASSERT_GT(world->getBallCount(), 0);
    for (int i = 0; i < world->getBallCount(); ++i) {
        ASSERT_EQ(world->getBall(i)->getState(), NolpBall::FALLING) << "ball " << i;
        EXPECT_EQ(world->getBall(i)->getFallingSince(), atSystems) << "ball " << i;
    }
}

TEST_F(StartupLoadTest, AQuitAskedWhileTheWorldMapLoadsEndsTheLoadBeforeTheCutScenes) {
    ASSERT_NO_FATAL_FAILURE(setUpCopy(nullptr));
    // The fixture's resources again, over a loader that asks the quit.
    auto quitting = std::make_unique<QuitAtWorldMapLoader>(&env);
    QuitAtWorldMapLoader* watch = quitting.get();
    manager.reset();
    loader = std::move(quitting);
    manager =
        std::make_unique<Tesk::ResourceManager>(loader.get(), Tesk::getBuildDataKey(), "en", "");
    env.setResourceManager(manager.get());
    ASSERT_NO_FATAL_FAILURE(prepareRun());
    zav->load();
    ASSERT_TRUE(env.isQuitting()) << "the world map loaded no picture";
    EXPECT_NE(model->getWorldLevel(), nullptr) << "the step under way ends";
    EXPECT_FALSE(manager->hasGroup("movie_levelinfotransition_in")) << "a manifest was read";
    EXPECT_EQ(watch->cutScenePicturesAfterQuit, std::vector<std::string>());
    EXPECT_FALSE(env.logContains("loading game complete.")) << env.logText();
}

} // namespace
