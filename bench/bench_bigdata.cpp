// What loading large hand-made data costs, at a size and three times that size, so that the
// growth can be read off: the cost per element must stay flat (linear loading). Each size is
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
// The counter "per_item" gives the time per element; the closing lines print the median
// processor time per element of the REPETITIONS runs at the larger size over that at the
// smaller, for information only: another process's load moves it (balls 1.76 at a load of 79,
// where the instructions grew linearly).
//
// The verdicts rest on instructions (bench/InstructionCounter.h: the processor's counter, or
// callgrind), each size counted in a fresh process: one load of the benchmark's data at N and
// at 3N, after one untimed load of the same data (the first load in a process also pays for
// what the process keeps: looked-up resources, grown tables). Per benchmark, the instructions
// per element at 3N over those at N must stay at most MAX_GROWTH (fails the program).
// The teardown of the box scene alone (deleting the scene after its parse) is a small part of
// BM_ParseSceneBoxes, so a teardown that grows with the square of the boxes hides in its count.
// It has its own closing line: the instructions of the teardown per box at TEARDOWN_BOXES * 3
// over those at TEARDOWN_BOXES, at most MAX_GROWTH (fails the program). Without a way to count
// instructions the program says so and checks no goal.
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
// The argument that makes this program count one stretch for callgrind: "<what>:<size>", what
// one of the names in COUNTED.
const char* const COUNT_ARGUMENT = "--zv-count=";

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

// One load of each benchmark's data, as its timed loop makes it (the load's own check
// included).
void loadBalls(const std::string& text, int count) {
    BigDataLayer& l = layer();
    std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
        "bigbench", ".", GeneratedLevels::FLOOR_SCENE, std::strlen(GeneratedLevels::FLOOR_SCENE),
        "bench"));
    LevelModel* level = LevelFactory::instance()
                            ->loadLevelFromText("bigbench", scene.get(), text, false, "bench.level")
                            .release();
    if (level == nullptr || level->getBallCount() != count) {
        l.kit.fail("the generated level does not load");
    }
    LevelFactory::instance()->destroyLevel(level);
}

void parseBoxes(const std::string& text, int count) {
    BigDataLayer& l = layer();
    std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
        "bigbench", ".", text.data(), text.size(), "bench"));
    if (scene == nullptr || scene->getObjects().size() < static_cast<size_t>(count)) {
        l.kit.fail("the generated scene does not load");
    }
}

void readIsland(const std::string& text, int count) {
    BigDataLayer& l = layer();
    if (!IslandFactory::instance()->readIsland(0, text.data(), text.size(), "bench.xml") ||
        IslandFactory::instance()->getIsland(0)->getLevelCount() != count) {
        l.kit.fail("the generated island does not load");
    }
}

void perItem(benchmark::State& state) {
    // Seconds per element (shown with an SI prefix, "12u" for 12 microseconds).
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

void BM_LoadLevelBalls(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = levelOfBalls(count);
    for (auto _ : state) {
        loadBalls(text, count);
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
    const int count = static_cast<int>(state.range(0));
    const std::string text = sceneOfBoxes(count);
    for (auto _ : state) {
        parseBoxes(text, count);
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
    const int count = static_cast<int>(state.range(0));
    const std::string text = islandOfLevels(count);
    for (auto _ : state) {
        readIsland(text, count);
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
void countedTeardown(int boxes, const std::function<void()>& start,
                     const std::function<void()>& stop) {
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

// A load counted after an untimed one of the same data.
template <typename Make, typename Load>
void countedLoad(int count, Make make, Load load, const std::function<void()>& start,
                 const std::function<void()>& stop) {
    const std::string text = make(count);
    load(text, count);
    start();
    load(text, count);
    stop();
}

// What the program counts: the three loads, under their benchmarks' names, at their two sizes,
// and the box scene's teardown.
struct Counted {
    const char* name;
    int size;
    std::function<void(int, const std::function<void()>&, const std::function<void()>&)> run;
};

const std::vector<Counted>& counted() {
    static const std::vector<Counted> all = {
        {"BM_LoadLevelBalls", 600,
         [](int n, const std::function<void()>& start, const std::function<void()>& stop) {
             countedLoad(n, levelOfBalls, loadBalls, start, stop);
         }},
        {"BM_ParseSceneBoxes", 1000,
         [](int n, const std::function<void()>& start, const std::function<void()>& stop) {
             countedLoad(n, sceneOfBoxes, parseBoxes, start, stop);
         }},
        {"BM_ReadIslandLevels", 2000,
         [](int n, const std::function<void()>& start, const std::function<void()>& stop) {
             countedLoad(n, islandOfLevels, readIsland, start, stop);
         }},
        {"teardown", TEARDOWN_BOXES, countedTeardown},
    };
    return all;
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
    // The child that callgrind counts: one stretch, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], COUNT_ARGUMENT, std::strlen(COUNT_ARGUMENT)) == 0) {
            const std::string what = argv[i] + std::strlen(COUNT_ARGUMENT);
            const size_t colon = what.find(':');
            const int n = colon == std::string::npos ? 0 : std::atoi(what.c_str() + colon + 1);
            for (const Counted& c : counted()) {
                if (n > 0 && what.compare(0, colon, c.name) == 0) {
                    c.run(n, InstructionCounter::startCounting, InstructionCounter::stopCounting);
                    return 0;
                }
            }
            std::fprintf(stderr, "bad %s%s\n", COUNT_ARGUMENT, what.c_str());
            return 2;
        }
    }
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Information only: the processor time moves with other load.
    for (const auto& entry : reporter.times) {
        const std::map<int64_t, std::vector<double>>& sizes = entry.second;
        if (sizes.size() < 2) {
            continue;
        }
        const double small = GrowthReporter::median(sizes.begin()->second);
        const double large = GrowthReporter::median(sizes.rbegin()->second);
        if (small > 0.0) {
            std::printf("%s: processor time per element at %lld / at %lld (medians): %.3f "
                        "(information, no goal)\n",
                        entry.first.c_str(), static_cast<long long>(sizes.rbegin()->first),
                        static_cast<long long>(sizes.begin()->first), large / small);
        }
    }
    // Linear loading keeps the instructions per element flat from the smaller size to the
    // larger (three times as many); anything that grows with the square of the data triples it.
    InstructionCounter counter;
    std::printf("growth by instructions: %s\n", counter.describe().c_str());
    for (const Counted& c : counted()) {
        std::string error;
        double perElement[2] = {0.0, 0.0};
        bool countedBoth = true;
        for (int k = 0; k < 2 && countedBoth; ++k) {
            const int n = c.size * (k == 0 ? 1 : 3);
            uint64_t count = 0;
            countedBoth = counter.count(
                [&c, n](const std::function<void()>& start, const std::function<void()>& stop) {
                    c.run(n, start, stop);
                },
                {std::string(COUNT_ARGUMENT) + c.name + ":" + std::to_string(n)}, count, error);
            perElement[k] = double(count) / n;
            if (countedBoth) {
                std::printf("%s at %d: %.0f instructions per element\n", c.name, n, perElement[k]);
            }
        }
        const bool teardown = std::strcmp(c.name, "teardown") == 0;
        const std::string what = (teardown ? std::string("scene teardown: instructions per box")
                                           : std::string(c.name) + ": instructions per element") +
                                 " at " + std::to_string(c.size * 3) + " / at " +
                                 std::to_string(c.size);
        if (!countedBoth || !(perElement[0] > 0.0)) {
            std::printf("%s: not counted (%s); no goal checked\n", what.c_str(), error.c_str());
            if (counter.method() != InstructionCounter::NONE) {
                reporter.failures.push_back(what + ": " + error);
            }
            continue;
        }
        reporter.goal(what.c_str(), perElement[1] / perElement[0], MAX_GROWTH);
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
