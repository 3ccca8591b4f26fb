// What our levels cost to load and to play, each read from the built game directory as the game
// reads it (encrypted level and scene files, the level's resource group, the ball factory).
//
// - BM_LoadLevel/<level>: from the level file to the end of the first tick, with nothing of the
//   level cached (scene template, resource group and textures are loaded and released each
//   time): LevelFactory::loadLevel, one LevelModel::tick, LevelFactory::destroyLevel. For our
//   first level, HelloWorld, and for the largest level (most balls and strands). Its CPU column
//   is the whole process's: pictures are decoded on worker threads.
// - BM_LevelTick/<level>: one LevelModel::tick of every level with balls, left alone from its
//   start for 15 s of play (750 fixed updates of 20 ms). The counter "worst_us" is the slowest
//   single tick. The closing lines name the slowest level by its mean tick and by its worst.
// - The physics step's paths in two levels, HelloWorld and the level with solid strands,
//   HelterSkelter, left alone for 30 s of play (1,500 fixed updates): before each update, how
//   many of the world's bodies take the settled turn (World::settlesAt) and how many of its
//   springs have two ends that push free (the springs' short path, Body::pushFreePair). Printed
//   for information.
// Run with --benchmark_repetitions and read the "_min" rows on a shared machine; the worst tick
// is a single sample and follows the machine's load.
#include "bench/BenchVerdict.h"
#include "bench/GeneratedLevels.h"
#include "engine/scene/Scene.h"
#include "game/core/GameState.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "physics/Body.h"
#include "physics/Spring.h"
#include "physics/World.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const FIRST_LEVEL = "HelloWorld";
const int TICKS = 750;
// The levels whose step paths are counted, and for how many fixed updates (30 s).
const char* const PATH_LEVELS[] = {"HelloWorld", "HelterSkelter"};
const int PATH_TICKS = 1500;

struct LevelsLayer : GeneratedLevels::GameLayer {
    LevelsLayer() : GameLayer({"bootstrap", "init", "common"}) {
        game.setState(GameState::LEVEL);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("res/levels", error)) {
            const std::string name = entry.path().filename().string();
            if (std::filesystem::is_regular_file(entry.path() / (name + ".level.bin"))) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        if (names.empty()) {
            kit.fail("the game directory has no levels");
        }
    }

    std::vector<std::string> names;
};

LevelsLayer& layer() {
    static LevelsLayer* instance = new LevelsLayer(); // kept to the end of the process
    return *instance;
}

LevelModel* load(LevelsLayer& l, const std::string& name) {
    LevelModel* level = LevelFactory::instance()->loadLevel(name, false).release();
    if (level == nullptr) {
        l.kit.fail(name + " does not load");
    }
    l.game.setCurrentLevelModel(level);
    return level;
}

void unload(LevelsLayer& l, LevelModel* level) {
    l.game.setCurrentLevelModel(nullptr);
    LevelFactory::instance()->destroyLevel(level);
}

void BM_LoadLevel(benchmark::State& state, const std::string& name) {
    LevelsLayer& l = layer();
    int balls = 0;
    for (auto _ : state) {
        LevelModel* level = load(l, name);
        l.advance();
        level->tick();
        balls = level->getBallCount();
        unload(l, level);
    }
    state.counters["balls"] = balls;
}

void BM_LevelTick(benchmark::State& state, const std::string& name) {
    LevelsLayer& l = layer();
    LevelModel* level = load(l, name);
    double worst = 0.0;
    for (auto _ : state) {
        l.advance();
        const auto start = std::chrono::steady_clock::now();
        level->tick();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        worst = std::max(worst, took.count());
    }
    state.counters["balls"] = level->getBallCount();
    state.counters["strands"] = level->getStrandCount();
    state.counters["worst_us"] = worst * 1e6;
    unload(l, level);
}

// The console report, keeping each level's fastest mean tick and its worst tick for the closing
// lines.
class SlowestReporter : public VerdictReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 ||
                name.rfind("BM_LevelTick/", 0) != 0) {
                continue;
            }
            const std::string level = name.substr(std::string("BM_LevelTick/").size());
            const double mean = run.GetAdjustedRealTime();
            auto it = means.find(level);
            if (it == means.end() || mean < it->second) {
                means[level] = mean;
            }
            auto counter = run.counters.find("worst_us");
            if (counter != run.counters.end()) {
                worsts[level] = std::max(worsts[level], double(counter->second));
            }
        }
        VerdictReporter::ReportRuns(runs);
    }

    void printSlowest() const {
        auto slowest = [](const std::map<std::string, double>& table) {
            return std::max_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            });
        };
        if (!means.empty()) {
            const auto mean = slowest(means);
            std::printf("slowest level by its mean tick: %s, %.1f us (worst tick %.0f us)\n",
                        mean->first.c_str(), mean->second, worsts.at(mean->first));
            const auto worst = slowest(worsts);
            std::printf("slowest single tick: %s, %.0f us\n", worst->first.c_str(), worst->second);
        }
    }

private:
    std::map<std::string, double> means;  // microseconds
    std::map<std::string, double> worsts; // microseconds
};

// Prints how often the step's fast paths serve the level's world over PATH_TICKS updates.
void countPaths(LevelsLayer& l, const std::string& name) {
    LevelModel* level = load(l, name);
    long long balls = 0;
    long long settledBalls = 0;
    long long springs = 0;
    long long settledSprings = 0;
    long long freeSprings = 0;
    for (int t = 0; t < PATH_TICKS; ++t) {
        PhysTesk::World* world = level->getScene()->getWorld();
        for (int i = 0; world != nullptr && i < world->getBodyCount(); ++i) {
            PhysTesk::Body* body = world->getBody(i);
            const bool settled = world->settlesAt(i);
            if (body->isSpring()) {
                auto* spring = static_cast<PhysTesk::Spring*>(body);
                if (!spring->isEnabled()) {
                    continue;
                }
                ++springs;
                settledSprings += settled ? 1 : 0;
                freeSprings +=
                    spring->getBody0()->pushesFree() && spring->getBody1()->pushesFree() ? 1 : 0;
            } else if (body->getOdeId() != nullptr) {
                ++balls;
                settledBalls += settled ? 1 : 0;
            }
        }
        l.advance();
        level->tick();
    }
    auto share = [](long long part, long long whole) {
        return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
    };
    std::printf("%s over %d updates: settled turns of bodies with an ODE body %lld of %lld (%.1f "
                "%%), of enabled springs %lld of %lld (%.1f %%); springs with both ends pushing "
                "free %lld of %lld (%.1f %%)\n",
                name.c_str(), PATH_TICKS, settledBalls, balls, share(settledBalls, balls),
                settledSprings, springs, share(settledSprings, springs), freeSprings, springs,
                share(freeSprings, springs));
    unload(l, level);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LevelsLayer& l = layer();
    // Which levels have balls, and which is the largest.
    std::string largest;
    int largestSize = -1;
    std::vector<std::string> withBalls;
    for (const std::string& name : l.names) {
        LevelModel* level = load(l, name);
        const int size = level->getBallCount() + level->getStrandCount();
        if (level->getBallCount() > 0) {
            withBalls.push_back(name);
        }
        if (size > largestSize) {
            largestSize = size;
            largest = name;
        }
        unload(l, level);
    }
    for (const std::string& name : {std::string(FIRST_LEVEL), largest}) {
        // The level's pictures are decoded on workers (PngPrefetch): its CPU is the process's.
        benchmark::RegisterBenchmark(("BM_LoadLevel/" + name).c_str(), BM_LoadLevel, name)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
        if (largest == FIRST_LEVEL) {
            break;
        }
    }
    for (const std::string& name : withBalls) {
        benchmark::RegisterBenchmark(("BM_LevelTick/" + name).c_str(), BM_LevelTick, name)
            ->Iterations(TICKS)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    SlowestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSlowest();
    for (const char* name : PATH_LEVELS) {
        if (std::find(l.names.begin(), l.names.end(), name) == l.names.end()) {
            l.kit.fail(std::string("the game directory has no level ") + name);
        }
        countPaths(l, name);
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
