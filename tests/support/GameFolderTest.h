// A test fixture over a built game folder read the way the game reads it: the folder as the
// working directory, the platform's storage, resource loader (music decodes to a short silence,
// see SilentMusicLoader) and sound player, and the real resource manager, all behind a
// FakeEnvironment.
//
// Rules of use: call the steps from SetUp in this order: enterFolder, then (as the test needs)
// openSound, openResources, loadGroups; wrap each in ASSERT_NO_FATAL_FAILURE. TearDown undoes
// them; a derived TearDown that owns more (graphics, factories) releases those where it must and
// calls the close steps itself in the order it needs. Only for test programs that link the
// platform library.
#pragma once

#include "engine/core/DataKey.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/SilentMusicLoader.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>

class GameFolderTest : public ::testing::Test {
protected:
    void TearDown() override {
        closeResources();
        closeSound();
        leaveFolder();
    }

    // Works inside `folder` until leaveFolder, with files read through the platform's storage.
    void enterFolder(const std::filesystem::path& folder) {
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        env.setStorage(&storage);
    }

    // enterFolder for a folder made by the data build, with the XML file hooks installed; fails
    // the test when `marker` (a path inside the folder) has not been made.
    void enterGameFolder(const std::filesystem::path& folder, const std::filesystem::path& marker) {
        ASSERT_TRUE(std::filesystem::exists(folder / marker))
            << "the gamedata target has not made " << (folder / marker);
        enterFolder(folder);
        Tesk::Environment::installXmlFileHooks();
    }

    // Sounds are decoded by SDL_mixer, which needs the (dummy) audio device open.
    void openSound() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        player = std::make_unique<Tesk::LinuxSoundPlayer>(8, 512);
        env.setSoundPlayer(player.get());
    }

    // A fresh loader and manager for the languages given (any earlier manager goes first).
    void openResources(const std::string& primary = "en", const std::string& secondary = "") {
        manager.reset();
        loader = std::make_unique<SilentMusicLoader>(primary, secondary);
        manager = std::make_unique<Tesk::ResourceManager>(loader.get(), Tesk::getBuildDataKey(),
                                                          primary, secondary);
        env.setResourceManager(manager.get());
    }

    // The global manifest, then each group loaded whole.
    void loadGroups(std::initializer_list<const char*> groups) { loadGroupsOf(groups); }
    template <typename Groups> void loadGroups(const Groups& groups) { loadGroupsOf(groups); }

    template <typename Groups> void loadGroupsOf(const Groups& groups) {
        ASSERT_TRUE(
            manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey()));
        for (const char* group : groups)
            ASSERT_TRUE(manager->loadResourceGroup(group)) << group << "\n" << env.logText();
    }

    void closeResources() {
        manager.reset();
        loader.reset();
    }

    void closeSound() {
        if (player) {
            player.reset();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    void leaveFolder() {
        if (!previousDir.empty()) {
            std::filesystem::current_path(previousDir);
            previousDir.clear();
        }
    }

    FakeEnvironment env;
    Tesk::LinuxStorage storage;
    std::filesystem::path previousDir;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    std::unique_ptr<Tesk::LinuxResourceLoader> loader;
    std::unique_ptr<Tesk::ResourceManager> manager;
};
