// What loading large hand-made data costs, at a size and three times that size, so that the
// growth can be read off: the time per element must stay flat (linear loading). Each size is
// generated in memory and read through the path the game takes.
//
// - BM_LoadLevelBalls/N: a level of N balls of the game's type Dob in a lattice of rows of 50,
//   and a strand between each two neighbours of a row, read by LevelFactory::loadLevelFromText
//   into a fresh scene, then destroyed with its scene (1,800 balls and their strands stay under
//   the world's limit of bodies).
// - BM_ParseSceneBoxes/N: a scene of N static rectangles with images, read by
//   SceneFactory::parseSceneText, then deleted.
// - BM_ReadIslandLevels/N: an island of N levels, each depending on the one before, read by
//   IslandFactory::readIsland.
// The counter "per_item" gives the time per element. The closing lines divide the median
// processor time per element of the REPETITIONS runs at the larger size by that at the smaller,
// per benchmark; each must stay at most MAX_GROWTH (fails the program).
//
// The teardown of the box scene alone (deleting the scene after its parse) is a small part of
// BM_ParseSceneBoxes, so a teardown that grows with the square of the boxes hides in its time.
// It has its own closing line: the instructions of the teardown per box at TEARDOWN_BOXES * 3
// over those at TEARDOWN_BOXES, each counted in a fresh process (bench/InstructionCounter.h: the
// processor's counter, or callgrind), at most MAX_GROWTH (fails the program). Without a way to
// count instructions the program says so and checks no goal for the teardown.
#include "bench/BenchVerdict.h"
#include "bench/GeneratedLevels.h"
#include "bench/InstructionCounter.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int COLUMNS = 50;
// The goal: time per element at the largest size over that at the smallest.
const double MAX_GROWTH = 1.5;
const int REPETITIONS = 5;
// The smaller size of the teardown's count; the larger is three times as many.
const int TEARDOWN_BOXES = 1000;
// The child that callgrind counts tears down a scene of this many boxes.
const char* const COUNT_ARGUMENT = "--zv-count-teardown=";

std::string levelOfBalls(int count) {
    const GeneratedLevels::BallLattice lattice(COLUMNS, count, 40.0f);
    return GeneratedLevels::levelText(lattice.balls() + lattice.rowStrands());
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

struct BigDataLayer : GeneratedLevels::GameLayer {
    BigDataLayer() { IslandFactory::create(IslandFactory::Fill::kEmpty); }
};

BigDataLayer& layer() {
    static BigDataLayer* instance = new BigDataLayer(); // kept to the end of the process
    return *instance;
}

void perItem(benchmark::State& state) {
    // Seconds per element (shown with an SI prefix, "12u" for 12 microseconds).
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

void BM_LoadLevelBalls(benchmark::State& state) {
    BigDataLayer& l = layer();
    const std::string text = levelOfBalls(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
            "bigbench", ".", GeneratedLevels::FLOOR_SCENE,
            std::strlen(GeneratedLevels::FLOOR_SCENE), "bench"));
        LevelModel* level =
            LevelFactory::instance()
                ->loadLevelFromText("bigbench", scene.get(), text, false, "bench.level")
                .release();
        if (level == nullptr || level->getBallCount() != state.range(0)) {
            l.kit.fail("the generated level does not load");
        }
        LevelFactory::instance()->destroyLevel(level);
    }
    perItem(state);
}
BENCHMARK(BM_LoadLevelBalls)
    ->Arg(600)
    ->Arg(1800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Repetitions(REPETITIONS);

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
BENCHMARK(BM_ParseSceneBoxes)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Repetitions(REPETITIONS);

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
BENCHMARK(BM_ReadIslandLevels)
    ->Arg(2000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Repetitions(REPETITIONS);

// Parses a scene of `boxes` boxes and deletes it; only the deletion runs between start and stop.
template <typename Start, typename Stop> void countedTeardown(int boxes, Start start, Stop stop) {
    BigDataLayer& l = layer();
    const std::string text = sceneOfBoxes(boxes);
    Tesk::Scene* scene = SceneFactory::instance()->parseSceneText("bigbench", ".", text.data(),
                                                                  text.size(), "bench");
    if (scene == nullptr || scene->getObjects().size() < static_cast<size_t>(boxes)) {
        l.kit.fail("the generated scene does not load");
    }
    start();
    delete scene;
    stop();
}

// The console report, keeping the processor time per element of every run of each benchmark at
// each size for the closing growth figures.
class GrowthReporter : public VerdictReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred ||
                run.complexity_n <= 0) {
                continue;
            }
            times[run.run_name.function_name][run.complexity_n].push_back(
                run.GetAdjustedCPUTime() / static_cast<double>(run.complexity_n));
        }
        VerdictReporter::ReportRuns(runs);
    }

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

    // Per benchmark, per size: the time per element of each run.
    std::map<std::string, std::map<int64_t, std::vector<double>>> times;
};

} // namespace

int main(int argc, char** argv) {
    // The child that callgrind counts: one teardown, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], COUNT_ARGUMENT, std::strlen(COUNT_ARGUMENT)) == 0) {
            countedTeardown(std::atoi(argv[i] + std::strlen(COUNT_ARGUMENT)),
                            InstructionCounter::startCounting, InstructionCounter::stopCounting);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Linear loading keeps the time per element flat from the smallest size to the largest
    // (three times as many); anything that grows with the square of the data triples it.
    for (const auto& entry : reporter.times) {
        const std::map<int64_t, std::vector<double>>& sizes = entry.second;
        if (sizes.size() < 2) {
            continue;
        }
        const double small = GrowthReporter::median(sizes.begin()->second);
        const double large = GrowthReporter::median(sizes.rbegin()->second);
        if (small <= 0.0) {
            continue;
        }
        const std::string what = entry.first + ": processor time per element at " +
                                 std::to_string(sizes.rbegin()->first) + " / at " +
                                 std::to_string(sizes.begin()->first) + " (medians)";
        reporter.goal(what.c_str(), large / small, MAX_GROWTH);
    }
    InstructionCounter counter;
    std::printf("scene teardown: %s\n", counter.describe().c_str());
    std::string error;
    const auto perBox = [&counter, &error](int boxes, double& instructions) {
        uint64_t count = 0;
        if (!counter.count(
                [boxes](const std::function<void()>& start, const std::function<void()>& stop) {
                    countedTeardown(boxes, start, stop);
                },
                {std::string(COUNT_ARGUMENT) + std::to_string(boxes)}, count, error)) {
            return false;
        }
        instructions = double(count) / boxes;
        std::printf("scene teardown at %d boxes: %.0f instructions a box\n", boxes, instructions);
        return true;
    };
    double small = 0.0;
    double large = 0.0;
    if (perBox(TEARDOWN_BOXES, small) && perBox(TEARDOWN_BOXES * 3, large) && small > 0.0) {
        const std::string what = "scene teardown: instructions per box at " +
                                 std::to_string(TEARDOWN_BOXES * 3) + " / at " +
                                 std::to_string(TEARDOWN_BOXES);
        reporter.goal(what.c_str(), large / small, MAX_GROWTH);
    } else {
        std::printf("scene teardown: instructions not counted (%s); no goal checked\n",
                    error.c_str());
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
