#pragma once
// GameScreenTest: a test over the built game directory with the game's 800x600 window open and
// the start-up groups and "common" loaded, for checks of what a player sees.
//
// Rules of use: a derived SetUp calls this one first (through ASSERT_NO_FATAL_FAILURE); a derived
// TearDown releases what it drew with (scenes and their textures) before calling this one, which
// unloads the groups while the context still exists.
#include "engine/core/ResourceManager.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/support/GameFolderTest.h"

#include <gtest/gtest.h>
#include <memory>

class GameScreenTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        enterFolder(ZV_GAME_DIR);
        Tesk::Environment::installXmlFileHooks();
        ASSERT_NO_FATAL_FAILURE(openSound());
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"bootstrap", "init", "common"}));
    }

    void TearDown() override {
        if (manager) {
            for (const char* group : {"common", "init", "bootstrap"})
                manager->unloadResourceGroup(group);
        }
        closeResources(); // textures go while the context still exists
        graphics.reset();
        GameFolderTest::TearDown();
    }

    std::unique_ptr<Tesk::LinuxGraphics> graphics;
};
