// The game directory that the data build makes, loaded the way the game loads it: the global
// manifest through the real resource loader and manager, the start-up groups "bootstrap" and
// "init" and the "common" group, every resource found and decoded (sounds by SDL_mixer).
#include "engine/core/DataKey.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/GameFolderTest.h"

#include <SDL.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

class GameDataLoad : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
    }
};

TEST_F(GameDataLoad, StartUpGroupsLoadWhole) {
    ASSERT_TRUE(manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey()));
    for (const char* group : {"bootstrap", "init", "common"}) {
        SCOPED_TRACE(group);
        ASSERT_TRUE(manager->hasGroup(group));
        EXPECT_TRUE(manager->loadResourceGroup(group)) << env.logText();
    }
    EXPECT_FALSE(env.logContains("could not load")) << env.logText();

    // What the loading screen draws right after start-up.
    Tesk::Image* black = manager->getImage("IMAGE_GLOBAL_BLACK_SQUARE_10");
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->getWidth(), 10);
    Tesk::Font* loading = manager->getFont("FONT_LOADING");
    ASSERT_NE(loading, nullptr);
    EXPECT_GT(loading->getHeight(), 10);
    EXPECT_GT(loading->getStringWidth(Tesk::UString("Loading...")), 40);
    Tesk::Font* ingame = manager->getFont("FONT_INGAME36");
    ASSERT_NE(ingame, nullptr);
    EXPECT_GE(ingame->getHeight(), 36);
    EXPECT_TRUE(ingame->hasChar('7'));
    EXPECT_NE(manager->getSound("SOUND_GLOBAL_SUCK_LOOP"), nullptr);
    EXPECT_TRUE(manager->hasString("LOADING"));

    for (const char* group : {"common", "init", "bootstrap"})
        manager->unloadResourceGroup(group);
}

TEST_F(GameDataLoad, TextsComeInThePlayersLanguage) {
    manager.reset();
    loader = std::make_unique<Tesk::LinuxResourceLoader>("de", "en");
    manager =
        std::make_unique<Tesk::ResourceManager>(loader.get(), Tesk::getBuildDataKey(), "de", "en");
    env.setResourceManager(manager.get());
    ASSERT_TRUE(manager->hasString("LOADING")) << env.logText();
    EXPECT_EQ(std::string(manager->getString("LOADING").toUtf8()), "Wird geladen...");
}

} // namespace
