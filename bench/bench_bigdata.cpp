// What loading large hand-made data costs, at two or three sizes each, so that the growth can
// be read off: the time per element must stay flat (linear loading). Each size is generated in
// memory and read through the path the game takes.
//
// - BM_LoadLevelBalls/N: a level of N balls of the game's type Dob in a lattice, and N - 1
//   strands along its rows, read by LevelFactory::loadLevelFromText into a fresh scene, then
//   destroyed.
// - BM_ParseSceneBoxes/N: a scene of N static rectangles with images, read by
//   SceneFactory::parseSceneText, then deleted.
// - BM_ReadIslandLevels/N: an island of N levels, each depending on the one before, read by
//   IslandFactory::readIsland.
// The counter "per_item" gives the time per element; compare it across N (and the fitted
// complexity rows, which should say N), and
// read the "_min" rows of --benchmark_repetitions on a shared machine.
#include "bench/GameBenchKit.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"

#include "tests/support/FakeGameServices.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const SCENE = "<scene minx='-2000' miny='-100' maxx='3000' maxy='2000'>"
                          "<line id='floor' anchor='0,0' normal='0,1' tag='walkable'/></scene>";
const int COLUMNS = 50;

std::string ballId(int i) {
    return "b" + std::to_string(i);
}

std::string levelOfBalls(int count) {
    std::string text = "<level ballsrequired='1'>";
    for (int i = 0; i < count; ++i) {
        text += "<BallInstance type='Dob' id='" + ballId(i) + "' x='" +
                std::to_string((i % COLUMNS) * 40) + "' y='" +
                std::to_string(16 + (i / COLUMNS) * 40) + "'/>";
    }
    for (int i = 0; i + 1 < count; ++i) {
        if ((i + 1) % COLUMNS != 0) {
            text += "<Strand gb1='" + ballId(i) + "' gb2='" + ballId(i + 1) + "'/>";
        }
    }
    return text + "</level>";
}

std::string sceneOfBoxes(int count) {
    std::string text = "<scene minx='-2000' miny='-100' maxx='100000' maxy='100000'>";
    for (int i = 0; i < count; ++i) {
        text += "<rectangle id='box" + std::to_string(i) + "' x='" +
                std::to_string((i % COLUMNS) * 50) + "' y='" + std::to_string((i / COLUMNS) * 50) +
                "' width='40' height='40' static='true' image='IMAGE_GLOBAL_BLACK_SQUARE_10'/>";
    }
    return text + "</scene>";
}

std::string islandOfLevels(int count) {
    std::string text = "<island name='Big' map='IslandMap1' icon='IMAGE_GLOBAL_ISLAND1_ICON'>";
    for (int i = 0; i < count; ++i) {
        text += "<level id='L" + std::to_string(i) +
                "' name='LEVEL_NAME_BROOKSIDE' text='LEVEL_TEXT_BROOKSIDE'" +
                (i > 0 ? " depends='L" + std::to_string(i - 1) + "'" : std::string()) + "/>";
    }
    return text + "</island>";
}

struct BigDataLayer {
    BigDataLayer() : kit(kitOptions()) { IslandFactory::create(IslandFactory::Fill::kEmpty); }
    static GameBenchKit::Options kitOptions() {
        GameBenchKit::Options options;
        options.groups = {"init", "common"};
        options.gameMaterials = true;
        return options;
    }
    GameBenchKit kit;
    FakeGameServices game;
};

BigDataLayer& layer() {
    static BigDataLayer* instance = new BigDataLayer(); // kept to the end of the process
    return *instance;
}

void perItem(benchmark::State& state) {
    // Seconds per element (shown with an SI prefix, "12u" for 12 microseconds).
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

void BM_LoadLevelBalls(benchmark::State& state) {
    BigDataLayer& l = layer();
    const std::string text = levelOfBalls(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
            "bigbench", ".", SCENE, std::strlen(SCENE), "bench"));
        LevelModel* level = LevelFactory::instance()->loadLevelFromText(
            "bigbench", scene.get(), text, false, "bench.level");
        if (level == nullptr || level->getBallCount() != state.range(0)) {
            l.kit.fail("the generated level does not load");
        }
        LevelFactory::instance()->destroyLevel(level);
    }
    perItem(state);
}
BENCHMARK(BM_LoadLevelBalls)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ParseSceneBoxes(benchmark::State& state) {
    BigDataLayer& l = layer();
    const std::string text = sceneOfBoxes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
            "bigbench", ".", text.data(), text.size(), "bench"));
        if (scene == nullptr || scene->getObjects().size() < static_cast<size_t>(state.range(0))) {
            l.kit.fail("the generated scene does not load");
        }
    }
    perItem(state);
}
BENCHMARK(BM_ParseSceneBoxes)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadIslandLevels(benchmark::State& state) {
    BigDataLayer& l = layer();
    const std::string text = islandOfLevels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!IslandFactory::instance()->readIsland(0, text.data(), text.size(), "bench.xml") ||
            IslandFactory::instance()->getIsland(0)->getLevelCount() != state.range(0)) {
            l.kit.fail("the generated island does not load");
        }
    }
    perItem(state);
}
BENCHMARK(BM_ReadIslandLevels)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
