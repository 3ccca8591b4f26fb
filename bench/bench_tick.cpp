// What the level's per-update rules cost on top of the physics. A generated level of 300 balls
// of the game's type Dob in a 20 by 15 lattice with 600 strands (rows, columns and 35
// diagonals) stands on a floor under gravity; two copies are loaded and settled alike.
//
// - BM_LevelTick: one LevelModel::tick of the first copy (every rule of the tick, the scene's
//   physics step and object ticks, the tank scene's two steps).
// - BM_PhysicsStep: one step of the second copy's physics world alone (World::tick).
// Each runs REPETITIONS times; the ratio of their median processor times is printed. The verdict
// (at most 1.3, fails the program) divides the instructions of COUNTED_TICKS level ticks by those
// of as many physics steps, each counted in a fresh process from the same settled copies
// (bench/InstructionCounter.h: the processor's counter, or callgrind): on a shared machine even
// processor times move by more than the goal's margin. Without a way to count instructions the
// verdict falls back to the processor-time medians, and says so.
#include "bench/BenchVerdict.h"
#include "bench/GeneratedLevels.h"
#include "bench/InstructionCounter.h"
#include "engine/scene/Scene.h"
#include "game/core/GameState.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/World.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int COLUMNS = 20;
const int ROWS = 15;
const int DIAGONALS = 600 - (COLUMNS - 1) * ROWS - COLUMNS * (ROWS - 1);
const int REPETITIONS = 5;
const int COUNTED_TICKS = 50;
const double GOAL = 1.3;
// The argument that makes this program count one stretch for callgrind: "tick" or "step".
const char* const COUNT_ARGUMENT = "--zv-count-ticks=";

using GeneratedLevels::BallLattice;

std::string generatedLevel() {
    const BallLattice lattice(COLUMNS, COLUMNS * ROWS, 60.0f);
    std::string text = lattice.balls() + lattice.rowStrands();
    for (int row = 0; row + 1 < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            text += BallLattice::strand(column, row, column, row + 1);
        }
    }
    for (int i = 0; i < DIAGONALS; ++i) {
        const int row = i % (ROWS - 1);
        const int column = (i * 7) % (COLUMNS - 1);
        text += BallLattice::strand(column, row, column + 1, row + 1);
    }
    return GeneratedLevels::levelText(text);
}

struct TickLayer : GeneratedLevels::GameLayer {
    TickLayer() {
        game.setState(GameState::LEVEL);
        std::srand(1);
        const std::string text = generatedLevel();
        for (int i = 0; i < 2; ++i) {
            scenes[i].reset(SceneFactory::instance()->parseSceneText(
                "tickbench", ".", GeneratedLevels::GRAVITY_SCENE,
                std::strlen(GeneratedLevels::GRAVITY_SCENE), "bench"));
            levels[i] = scenes[i] == nullptr ? nullptr
                                             : LevelFactory::instance()
                                                   ->loadLevelFromText("tickbench", scenes[i].get(),
                                                                       text, false, "bench.level")
                                                   .release();
            if (levels[i] == nullptr || levels[i]->getBallCount() != COLUMNS * ROWS ||
                levels[i]->getStrandCount() != 600) {
                kit.fail("the generated level does not load");
            }
            // Both copies settle the same way, through the level's own tick.
            game.setCurrentLevelModel(levels[i]);
            for (int t = 0; t < 100; ++t) {
                advance();
                levels[i]->tick();
            }
        }
        game.setCurrentLevelModel(levels[0]);
    }

    std::unique_ptr<Tesk::Scene> scenes[2];
    LevelModel* levels[2] = {nullptr, nullptr};
};

TickLayer& layer() {
    static TickLayer* instance = new TickLayer(); // kept to the end of the process
    return *instance;
}

void BM_LevelTick(benchmark::State& state) {
    TickLayer& l = layer();
    for (auto _ : state) {
        l.advance();
        l.levels[0]->tick();
    }
    state.counters["balls"] = l.levels[0]->getBallCount();
    state.counters["strands"] = l.levels[0]->getStrandCount();
}
BENCHMARK(BM_LevelTick)->Repetitions(REPETITIONS)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
    TickLayer& l = layer();
    PhysTesk::World* world = l.levels[1]->getScene()->getWorld();
    for (auto _ : state) {
        l.advance();
        world->tick(true, 1.0f);
    }
    state.counters["balls"] = l.levels[1]->getBallCount();
    state.counters["strands"] = l.levels[1]->getStrandCount();
}
BENCHMARK(BM_PhysicsStep)->Repetitions(REPETITIONS)->Unit(benchmark::kMicrosecond);

// The console report, keeping each benchmark's processor time per iteration of every run for the
// closing ratio.
class RatioReporter : public VerdictReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        }
        VerdictReporter::ReportRuns(runs);
    }

    // The median of a benchmark's runs; 0 when it has none.
    double median(const std::string& name) {
        std::vector<double>& times = cpu[name];
        if (times.empty()) {
            return 0.0;
        }
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    }

    std::map<std::string, std::vector<double>> cpu;
};

// COUNTED_TICKS level ticks of the first copy, or physics steps of the second, between start
// and stop.
template <typename Start, typename Stop> void countedTicks(bool levelTick, Start start, Stop stop) {
    TickLayer& l = layer();
    PhysTesk::World* world = l.levels[1]->getScene()->getWorld();
    start();
    for (int i = 0; i < COUNTED_TICKS; ++i) {
        l.advance();
        if (levelTick) {
            l.levels[0]->tick();
        } else {
            world->tick(true, 1.0f);
        }
    }
    stop();
}

} // namespace

int main(int argc, char** argv) {
    // The child that callgrind counts: one stretch, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], COUNT_ARGUMENT, std::strlen(COUNT_ARGUMENT)) == 0) {
            countedTicks(std::strcmp(argv[i] + std::strlen(COUNT_ARGUMENT), "tick") == 0,
                         InstructionCounter::startCounting, InstructionCounter::stopCounting);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tick = reporter.median("BM_LevelTick");
    const double step = reporter.median("BM_PhysicsStep");
    InstructionCounter counter;
    std::printf("level tick against physics step: %s\n", counter.describe().c_str());
    uint64_t tickInstructions = 0;
    uint64_t stepInstructions = 0;
    std::string error;
    const auto count = [&counter, &error](bool levelTick, uint64_t& instructions) {
        return counter.count(
            [levelTick](const std::function<void()>& start, const std::function<void()>& stop) {
                countedTicks(levelTick, start, stop);
            },
            {std::string(COUNT_ARGUMENT) + (levelTick ? "tick" : "step")}, instructions, error);
    };
    if (count(true, tickInstructions) && count(false, stepInstructions) && stepInstructions > 0) {
        if (tick > 0.0 && step > 0.0) {
            std::printf("level tick / physics step (median processor time per iteration): %.3f\n",
                        tick / step);
        }
        const std::string what = "level tick / physics step (instructions of " +
                                 std::to_string(COUNTED_TICKS) + " of each)";
        reporter.goal(what.c_str(), double(tickInstructions) / double(stepInstructions), GOAL);
    } else if (tick > 0.0 && step > 0.0) {
        std::printf("instructions not counted (%s)\n", error.c_str());
        reporter.goal("level tick / physics step (median processor time per iteration)",
                      tick / step, GOAL);
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
