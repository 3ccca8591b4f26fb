// What capturing and discarding an undo point cost, measured in ticks of the level they copy.
// HelloWorld, read from the built game directory, without its exit (so that nothing leaves the
// grid while it is measured), is grown to 300 balls in a 20 by 15 grid dropped on its meadow and
// 600 strands (each ball to its right and upper neighbours, then diagonals; the joined balls
// attached) and played by the game model; one capture is LevelFactory::cloneLevel of the whole
// level (scene, physics world, balls, strands, gizmos) plus the saved clock.
//
// - BM_LevelTick: one fixed update of that level (the level's rules and its physics step).
// - BM_CaptureUndoPoint: one level tick, Model::captureUndoPoint and Model::discardUndoPoint,
//   each timed on its own in this thread's processor time; the counters "capture_ticks" and
//   "discard_ticks" are the mean capture and discard over the mean of those ticks. The goal is
//   a capture under 1 tick: the closing line gives the median "capture_ticks" of the
//   REPETITIONS runs (fails the program above 1). Every capture is set against a tick made just
//   before it, at the same moment of the machine's load (a block of ticks timed before the
//   captures let the ratio of a run move from 0.84 to 0.98 on a loaded machine), and the median
//   leaves out the runs that another process's burst made lucky or unlucky. A set-up that does
//   not hold (a ball or strand lost, a capture refused) ends the program with a failure.
#include "bench/BenchVerdict.h"
#include "bench/GameBenchKit.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <vector>

namespace {

const int kColumns = 20;
const int kRows = 15;
const int kStrands = 600;
const int REPETITIONS = 5;

struct UndoLayer {
    UndoLayer() {
        Zav::create(); // the game services; destroys the factories at the end
        model = Zav::instance()->getModel();
        model->setControllingMouse(0);
        level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        if (level == nullptr) {
            kit.fail("HelloWorld does not load");
        }
        // Without an exit no ball of the grid is sucked away while the level is measured.
        level->setExit(nullptr);
        if (!(level->getTimeBugProbability() > 0.0f)) {
            kit.fail("HelloWorld takes no undo points (its time bug probability is 0)");
        }
        grow();
        delete level->takeIntroCamera(); // no intro: the level is played at once
        model->setNextLevel(LevelModelPtr(level));
        model->setState(Model::LEVEL);
        ballCount = level->getBallCount();
        strandCount = level->getStrandCount();
        for (int i = 0; i < 20; ++i) {
            tick(); // settled a little, so that contacts exist
        }
        requireIntact("settling");
    }

    // Ends the program when the level no longer is what is measured.
    void requireIntact(const char* when) {
        if (!intact()) {
            kit.fail(std::string("the grown level lost balls or strands while ") + when + " (" +
                     std::to_string(level->getBallCount()) + " balls, " +
                     std::to_string(level->getStrandCount()) + " strands)");
        }
    }

    // Whether the level still has every ball and strand it was grown to (it is not won or
    // broken while it is measured).
    bool intact() const {
        return model->getLevel() == level && level->getBallCount() == ballCount &&
               level->getStrandCount() == strandCount;
    }

    // The grid of balls and its strands.
    void grow() {
        std::vector<NolpBall*> grid;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                NolpBall* ball =
                    BallFactory::instance()->createBall("Dob", -700.0f + 60.0f * float(column),
                                                        300.0f + 60.0f * float(row), 0.0f, 0.0f);
                if (ball == nullptr) {
                    kit.fail("no Dob ball");
                }
                level->addBall(ball);
                grid.push_back(ball);
            }
        }
        auto at = [&](int row, int column) { return grid[size_t(row * kColumns + column)]; };
        int made = 0;
        auto join = [&](NolpBall* a, NolpBall* b) {
            if (made < kStrands) {
                // Joined balls are attached, as a level file's strands make them: a free
                // ball the exit reaches would be sucked out of the structure.
                a->setState(NolpBall::ATTACHED);
                b->setState(NolpBall::ATTACHED);
                level->addStrand(new NolpStrand(a->getType(), a, b));
                ++made;
            }
        };
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                if (column + 1 < kColumns) {
                    join(at(row, column), at(row, column + 1));
                }
                if (row + 1 < kRows) {
                    join(at(row, column), at(row + 1, column));
                }
            }
        }
        for (int row = 0; row + 1 < kRows && made < kStrands; ++row) {
            for (int column = 0; column + 1 < kColumns && made < kStrands; ++column) {
                join(at(row, column), at(row + 1, column + 1));
            }
        }
    }

    // One fixed update of the game: the model's update and the level's tick, physics included.
    void tick() {
        kit.env.advanceTimeMs(20);
        Zav::instance()->update();
    }

    GameBenchKit kit;
    Model* model = nullptr;
    LevelModel* level = nullptr;
    int ballCount = 0;
    int strandCount = 0;
};

UndoLayer& layer() {
    static UndoLayer* instance = new UndoLayer(); // kept to the end of the process
    return *instance;
}

// Seconds of processor time this thread has used: other processes' time on a shared machine
// stays out of it (their cache and memory traffic does not).
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Mean processor seconds of one level tick over `count` ticks.
double tickSeconds(UndoLayer& l, int count) {
    const double start = threadSeconds();
    for (int i = 0; i < count; ++i) {
        l.tick();
    }
    return (threadSeconds() - start) / count;
}

void BM_LevelTick(benchmark::State& state) {
    UndoLayer& l = layer();
    for (auto _ : state) {
        l.tick();
    }
    l.requireIntact("ticking");
    state.counters["balls"] = l.level->getBallCount();
    state.counters["strands"] = l.level->getStrandCount();
}
BENCHMARK(BM_LevelTick)->Unit(benchmark::kMillisecond);

void BM_CaptureUndoPoint(benchmark::State& state) {
    UndoLayer& l = layer();
    double ticks = 0.0;
    double capture = 0.0;
    double discard = 0.0;
    int64_t count = 0;
    for (auto _ : state) {
        // A tick right before each capture: both are measured at the same moment of the
        // machine's load, as the game captures between two ticks.
        ticks += tickSeconds(l, 1);
        double start = threadSeconds();
        l.model->captureUndoPoint(0);
        const double captureSeconds = threadSeconds() - start;
        if (!l.model->hasCapturedUndoPoint()) {
            l.kit.fail("the model refused to capture an undo point");
        }
        start = threadSeconds();
        l.model->discardUndoPoint(0);
        const double discardSeconds = threadSeconds() - start;
        if (l.model->hasCapturedUndoPoint()) {
            l.kit.fail("the model kept the undo point it was to discard");
        }
        state.SetIterationTime(captureSeconds);
        capture += captureSeconds;
        discard += discardSeconds;
        ++count;
    }
    l.requireIntact("capturing");
    const double n = double(count > 0 ? count : 1);
    const double tick = ticks / n;
    const double captureTicks = capture / tick / n;
    state.counters["capture_ticks"] = captureTicks;
    state.counters["discard_ticks"] = discard / n / tick;
    state.counters["tick_ms"] = tick * 1000.0;
}
BENCHMARK(BM_CaptureUndoPoint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS);

// The console report, keeping "capture_ticks" of every reported run (not of the runs Google
// Benchmark makes to find the number of iterations) for the closing figure.
class CaptureReporter : public VerdictReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("capture_ticks");
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred &&
                counter != run.counters.end()) {
                captureTicks.push_back(counter->second.value);
            }
        }
        VerdictReporter::ReportRuns(runs);
    }

    std::vector<double> captureTicks;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CaptureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<double>& runs = reporter.captureTicks;
    if (!runs.empty()) {
        std::sort(runs.begin(), runs.end());
        const size_t n = runs.size();
        const double median = n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0;
        const std::string what =
            "undo capture / level tick at 300 balls (processor time, median of " +
            std::to_string(n) + " runs)";
        reporter.goal(what.c_str(), median, 1.0);
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
