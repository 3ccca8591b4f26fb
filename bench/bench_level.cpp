// What loading and copying our first level costs. Brookside is read from the built game
// directory as the game reads it: its encrypted level file, its scene borrowed from the scene
// cache, its balls made by the ball factory.
//
// - BM_LoadLevelWarm: loadLevel + destroyLevel of Brookside while another copy stays loaded, so
//   that the scene template, its resource group and the ball type are cached (the cost of a
//   restart): decrypting and parsing the level file, cloning the scene template, making the
//   balls, strands, exit, pipe and sign post, and tearing them down again.
// - BM_CloneScene: one copy of the level's scene (its scenery, geometry, pipe, sign, exit
//   pointer, physics world with balls and strands) through the scene cache, and its release.
// - BM_CloneLevel: one undo copy of the level (LevelFactory::cloneLevel) and its destruction.
// Run with --benchmark_repetitions and read the "_min" rows on a shared machine.
#include "engine/core/DataKey.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/CloneMap.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/NullGraphics.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ode/ode.h>

namespace {

const char* const LEVEL = "Brookside";

struct LevelLayer {
    LevelLayer() {
        Tesk::keepFreedMemoryInProcess();
        dInitODE2(0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
            std::exit(1);
        }
        player = std::make_unique<Tesk::LinuxSoundPlayer>(8, 512);
        env.setSoundPlayer(player.get());
        std::filesystem::current_path(ZV_GAME_DIR);
        env.setStorage(&storage);
        env.setGraphics(&graphics);
        env.setEncryptionKey(Tesk::getBuildDataKey());
        Tesk::Environment::installXmlFileHooks();
        loader = std::make_unique<Tesk::LinuxResourceLoader>("en", "");
        manager = std::make_unique<Tesk::ResourceManager>(loader.get(), Tesk::getBuildDataKey(),
                                                          "en", "");
        env.setResourceManager(manager.get());
        if (!manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey()) ||
            !manager->loadResourceGroup("common")) {
            std::fprintf(stderr, "the game directory %s does not load:\n%s\n", ZV_GAME_DIR,
                         env.logText().c_str());
            std::exit(1);
        }
        MaterialFactory::create();
        EffectsFactory::init("properties/fx.xml");
        BallFactory::init();
        RendererFactory::create();
        SceneFactory::init();
        LevelFactory::create();
        kept = LevelFactory::instance()->loadLevel(LEVEL, false);
        if (kept == nullptr || kept->getBallCount() == 0) {
            std::fprintf(stderr, "%s does not load:\n%s\n", LEVEL, env.logText().c_str());
            std::exit(1);
        }
    }

    FakeEnvironment env;
    NullGraphics graphics;
    Tesk::LinuxStorage storage;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    std::unique_ptr<Tesk::LinuxResourceLoader> loader;
    std::unique_ptr<Tesk::ResourceManager> manager;
    FakeGameServices game;
    LevelModel* kept = nullptr; // keeps the scene template and the ball type cached
};

LevelLayer& layer() {
    static LevelLayer* instance = new LevelLayer(); // kept to the end of the process
    return *instance;
}

void BM_LoadLevelWarm(benchmark::State& state) {
    LevelLayer& l = layer();
    for (auto _ : state) {
        LevelModel* level = LevelFactory::instance()->loadLevel(LEVEL, false);
        benchmark::DoNotOptimize(level);
        LevelFactory::instance()->destroyLevel(level);
    }
    state.counters["balls"] = l.kept->getBallCount();
}
BENCHMARK(BM_LoadLevelWarm)->Unit(benchmark::kMicrosecond);

void BM_CloneScene(benchmark::State& state) {
    LevelLayer& l = layer();
    for (auto _ : state) {
        // The scene's exit pointer names its level: as in a level copy, the map knows the level
        // (here as itself, the copy being given back at once).
        TeskLib::CloneMap map;
        map[l.kept] = l.kept;
        Tesk::Scene* copy = SceneFactory::instance()->cloneScene(l.kept->getScene(), &map);
        benchmark::DoNotOptimize(copy);
        SceneFactory::instance()->releaseScene(copy);
    }
    state.counters["objects"] = static_cast<double>(l.kept->getScene()->getObjects().size());
}
BENCHMARK(BM_CloneScene)->Unit(benchmark::kMicrosecond);

void BM_CloneLevel(benchmark::State& state) {
    LevelLayer& l = layer();
    for (auto _ : state) {
        LevelModel* copy = LevelFactory::instance()->cloneLevel(l.kept);
        benchmark::DoNotOptimize(copy);
        LevelFactory::instance()->destroyLevel(copy);
    }
}
BENCHMARK(BM_CloneLevel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
