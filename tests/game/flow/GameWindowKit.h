#pragma once
// A fixture for the game's window tests at a chosen window size: the window as the game's
// start-up makes it (the GL renderer's tri-strips, the depth cleared to 0), over the built game
// folder with the sound open and the groups every screen needs (bootstrap, init, common) loaded.
//
// Rules of use: call openGameWindow from SetUp (wrapped in ASSERT_NO_FATAL_FAILURE) before making
// the game; a derived TearDown releases the game first and ends with GameWindowTest::TearDown,
// which closes the folder steps before the window goes.
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxTriStrip.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/GameFolderTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef ZV_GAME_DIR
#error "the game's window tests read the game directory (ZV_GAME_DIR)"
#endif

namespace gamewindow {

class GameWindowTest : public GameFolderTest {
protected:
    void TearDown() override {
        GameFolderTest::TearDown();
        graphics.reset();
    }

    // `marker`: a file of the game directory the test cannot run without.
    void openGameWindow(int width, int height, const std::string& marker) {
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(ZV_GAME_DIR) / marker))
            << "the gamedata target has not made " << ZV_GAME_DIR << "/" << marker;
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        useSerialLlvmpipeInTheI386Build();
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(width, height, true, 0);
        env.setGraphics(graphics.get());
        graphics->setClearZ(0.0f); // as the game's start-up sets it
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"bootstrap", "init", "common"}));
    }

    std::unique_ptr<Tesk::LinuxGraphics> graphics;
};

} // namespace gamewindow
