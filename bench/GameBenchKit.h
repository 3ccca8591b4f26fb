#pragma once
// GameBenchKit: the layers under the game for a benchmark that plays the game's own data, as the
// game sets them up: the tests' fake environment with the real storage, a sound player on SDL's
// dummy audio driver, the built game directory (ZV_GAME_DIR) as the working directory, its
// resource file parsed and the named resource groups loaded, and the game's factories.
//
// Rules of use: one kit per process, made before anything else of the game and kept to the end
// of the process (ODE, SDL and the factories are process-wide; Zav::create after the kit leaves
// the factories' destruction to the game). Anything that cannot be set up is fatal: fail()
// prints what and the environment's log, then exits.
#include "engine/core/DataKey.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/ProcessMemory.h"
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/MovieFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/SceneFactory.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/NullGraphics.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ode/ode.h>
#include <string>
#include <vector>

struct GameBenchKit {
    struct Options {
        // Loaded in this order.
        std::vector<std::string> groups{"common"};
        // The game's materials file; without it the materials' built-in defaults.
        bool gameMaterials = false;
        // A real window of this size (under Xvfb with Mesa's software GL) instead of a
        // renderer that draws nothing; 0 for none.
        int windowWidth = 0;
        int windowHeight = 0;
        // The animation and movie factories as well (what the game renderer draws from).
        bool animations = false;
    };

    GameBenchKit() : GameBenchKit(Options()) {}

    explicit GameBenchKit(const Options& options) {
        Tesk::keepFreedMemoryInProcess();
        dInitODE2(0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const bool window = options.windowWidth > 0 && options.windowHeight > 0;
        if (window) {
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO | (window ? SDL_INIT_VIDEO : 0)) != 0) {
            std::fprintf(stderr, "no %s (run under xvfb-run): %s\n",
                         window ? "display or audio" : "audio device", SDL_GetError());
            std::exit(1);
        }
        if (window) {
            graphics = std::make_unique<Tesk::LinuxGraphics>(options.windowWidth,
                                                             options.windowHeight, true, 0);
            graphics->setClearZ(0.0f);
            env.setGraphics(graphics.get());
        } else {
            env.setGraphics(&nullGraphics);
        }
        player = std::make_unique<Tesk::LinuxSoundPlayer>(8, 512);
        env.setSoundPlayer(player.get());
        std::filesystem::current_path(ZV_GAME_DIR);
        env.setStorage(&storage);
        env.setEncryptionKey(Tesk::getBuildDataKey());
        Tesk::Environment::installXmlFileHooks();
        loader = std::make_unique<Tesk::LinuxResourceLoader>("en", "");
        manager = std::make_unique<Tesk::ResourceManager>(loader.get(), Tesk::getBuildDataKey(),
                                                          "en", "");
        env.setResourceManager(manager.get());
        if (!manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey())) {
            fail("the game directory " ZV_GAME_DIR " has no resource file");
        }
        for (const std::string& group : options.groups) {
            if (!manager->loadResourceGroup(group)) {
                fail("the resource group " + group + " does not load");
            }
        }
        if (options.gameMaterials) {
            MaterialFactory::create("properties/materials.xml");
        } else {
            MaterialFactory::create();
        }
        EffectsFactory::create("properties/fx.xml");
        if (options.animations) {
            AnimationFactory::create();
            MovieFactory::create();
        }
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
    }

    [[noreturn]] void fail(const std::string& what) {
        std::fprintf(stderr, "%s:\n%s\n", what.c_str(), env.logText().c_str());
        std::exit(1);
    }

    FakeEnvironment env;
    NullGraphics nullGraphics;
    Tesk::LinuxStorage storage;
    std::unique_ptr<Tesk::LinuxGraphics> graphics; // with a window only
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    std::unique_ptr<Tesk::LinuxResourceLoader> loader;
    std::unique_ptr<Tesk::ResourceManager> manager;
};
