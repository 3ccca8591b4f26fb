// What the level's per-update rules cost on top of the physics. A generated level of 300 balls
// of the game's type Dob in a 20 by 15 lattice with 600 strands (rows, columns and 35
// diagonals) stands on a floor under gravity; two copies are loaded and settled alike.
//
// - BM_LevelTick: one LevelModel::tick of the first copy (every rule of the tick, the scene's
//   physics step and object ticks, the tank scene's two steps).
// - BM_PhysicsStep: one step of the second copy's physics world alone (World::tick).
// The closing line prints the ratio of the two (the goal is at most 1.3). Run with
// --benchmark_repetitions and read the "_min" rows on a shared machine.
#include "bench/BenchVerdict.h"
#include "bench/GeneratedLevels.h"
#include "engine/scene/Scene.h"
#include "game/core/GameState.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/World.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int COLUMNS = 20;
const int ROWS = 15;
const int DIAGONALS = 600 - (COLUMNS - 1) * ROWS - COLUMNS * (ROWS - 1);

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
BENCHMARK(BM_LevelTick)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// The console report, keeping the fastest time of each benchmark for the closing ratio.
class RatioReporter : public VerdictReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();
            auto it = best.find(name);
            if (it == best.end() || t < it->second) {
                best[name] = t;
            }
        }
        VerdictReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.best.count("BM_LevelTick") != 0 && reporter.best.count("BM_PhysicsStep") != 0 &&
        reporter.best["BM_PhysicsStep"] > 0.0) {
        reporter.goal("level tick / physics step (fastest runs)",
                      reporter.best["BM_LevelTick"] / reporter.best["BM_PhysicsStep"], 1.3);
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
