// What loading and copying our first level costs. HelloWorld is read from the built game
// directory as the game reads it: its encrypted level file, its scene borrowed from the scene
// cache, its balls made by the ball factory.
//
// - BM_LoadLevelWarm: loadLevel + destroyLevel of HelloWorld while another copy stays loaded, so
//   that the scene template, its resource group and the ball type are cached (the cost of a
//   restart): decrypting and parsing the level file, cloning the scene template, making the
//   balls, strands, exit, pipe and sign post, and tearing them down again.
// - BM_CloneScene: one copy of the level's scene (its scenery, geometry, pipe, sign, exit
//   pointer, physics world with balls and strands) through the scene cache, and its release.
// - BM_CloneLevel: one undo copy of the level (LevelFactory::cloneLevel) and its destruction.
// Run with --benchmark_repetitions and read the "_min" rows on a shared machine.
#include "bench/BenchVerdict.h"
#include "bench/GameBenchKit.h"
#include "engine/lib/CloneMap.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"

#include "tests/support/FakeGameServices.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

const char* const LEVEL = "HelloWorld";

struct LevelLayer {
    LevelLayer() {
        kept = LevelFactory::instance()->loadLevel(LEVEL, false).release();
        if (kept == nullptr || kept->getBallCount() == 0) {
            kit.fail(std::string(LEVEL) + " does not load");
        }
    }

    GameBenchKit kit;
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
        LevelModel* level = LevelFactory::instance()->loadLevel(LEVEL, false).release();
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
        LevelModel* copy = LevelFactory::instance()->cloneLevel(l.kept).release();
        benchmark::DoNotOptimize(copy);
        LevelFactory::instance()->destroyLevel(copy);
    }
}
BENCHMARK(BM_CloneLevel)->Unit(benchmark::kMicrosecond);

} // namespace

ZV_BENCHMARK_MAIN()
