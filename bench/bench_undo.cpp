// What capturing and discarding an undo point cost, measured in ticks of the level they copy.
// HelloWorld, read from the built game directory, without its exit (so that nothing leaves the
// grid while it is measured), is grown to 300 balls in a 20 by 15 grid dropped on its meadow and
// 600 strands (each ball to its right and upper neighbours, then diagonals; the joined balls
// attached) and played by the game model; one capture is LevelFactory::cloneLevel of the whole
// level (scene, physics world, balls, strands, gizmos) plus the saved clock.
//
// The verdict rests on instructions (bench/InstructionCounter.h: the processor's counter, or
// callgrind where the machine has none), which other load on a shared machine does not move:
// before any benchmark runs, the program counts COUNTED_TICKS level ticks, then the process's
// first capture (fresh memory: the copy cannot reuse the pages of an earlier one), its discard,
// and a capture in the steady rhythm (after STEADY_CYCLES capture-and-discard cycles, each
// after a tick). The goal: each of the two captures under 1 mean tick (fails the program).
// The first capture's page faults and processor time are printed beside it for information:
// the kernel's work on fresh pages is not an instruction of the process.
//
// - BM_LevelTick: one fixed update of that level (the level's rules and its physics step).
// - BM_CaptureUndoPoint: one level tick, Model::captureUndoPoint and Model::discardUndoPoint,
//   each timed on its own in this thread's processor time; the counters "capture_ticks" and
//   "discard_ticks" are the mean capture and discard over the mean of those ticks, for
//   information. A set-up that does not hold (a ball or strand lost, a capture refused) ends
//   the program with a failure.
#include "bench/BenchVerdict.h"
#include "bench/GameBenchKit.h"
#include "bench/InstructionCounter.h"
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
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const int kColumns = 20;
const int kRows = 15;
const int kStrands = 600;
const int REPETITIONS = 5;
// Ticks counted for the mean tick the captures are set against.
const int COUNTED_TICKS = 10;
// Capture-and-discard cycles before the steady capture is counted.
const int STEADY_CYCLES = 3;
// The argument that makes this program count one stretch for callgrind: "ticks", "first" or
// "steady".
const char* const COUNT_ARGUMENT = "--zv-count=";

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

// Minor page faults of this thread so far: each a fresh page the kernel handed the process.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

void capture(UndoLayer& l) {
    l.model->captureUndoPoint(0);
    if (!l.model->hasCapturedUndoPoint()) {
        l.kit.fail("the model refused to capture an undo point");
    }
}

void discard(UndoLayer& l) {
    l.model->discardUndoPoint(0);
    if (l.model->hasCapturedUndoPoint()) {
        l.kit.fail("the model kept the undo point it was to discard");
    }
}

// The stretches the verdict counts, in the order a process meets them. Each runs between
// start and stop; the first capture must be the process's first.
enum Stretch { TICKS, FIRST_CAPTURE, STEADY_CAPTURE };
const char* const STRETCH_NAMES[] = {"ticks", "first", "steady"};

template <typename Start, typename Stop> void runStretch(Stretch stretch, Start start, Stop stop) {
    UndoLayer& l = layer();
    switch (stretch) {
    case TICKS:
        start();
        for (int i = 0; i < COUNTED_TICKS; ++i) {
            l.tick();
        }
        stop();
        break;
    case FIRST_CAPTURE:
    case STEADY_CAPTURE:
        // The steady rhythm first: capture-and-discard cycles, each after a tick.
        for (int i = 0; stretch == STEADY_CAPTURE && i < STEADY_CYCLES; ++i) {
            l.tick();
            capture(l);
            discard(l);
        }
        l.tick();
        start();
        capture(l);
        stop();
        discard(l);
        break;
    }
    l.requireIntact("counting");
}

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    // The child that callgrind counts: one stretch of a fresh process, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], COUNT_ARGUMENT, std::strlen(COUNT_ARGUMENT)) == 0) {
            const char* what = argv[i] + std::strlen(COUNT_ARGUMENT);
            for (Stretch stretch : {TICKS, FIRST_CAPTURE, STEADY_CAPTURE}) {
                if (std::strcmp(what, STRETCH_NAMES[stretch]) == 0) {
                    runStretch(stretch, InstructionCounter::startCounting,
                               InstructionCounter::stopCounting);
                    return 0;
                }
            }
            std::fprintf(stderr, "bad %s\n", argv[i]);
            return 2;
        }
    }
    benchmark::Initialize(&argc, argv);
    CaptureReporter reporter;
    // Counted before any benchmark captures: the first capture is the process's first.
    InstructionCounter counter;
    std::printf("undo capture against the level tick at 300 balls: %s\n",
                counter.describe().c_str());
    uint64_t counts[3] = {0, 0, 0};
    bool counted = counter.method() != InstructionCounter::NONE;
    for (Stretch stretch : {TICKS, FIRST_CAPTURE, STEADY_CAPTURE}) {
        if (!counted) {
            break;
        }
        std::string error;
        long faults = 0;
        double seconds = 0.0;
        bool ran = false;
        const auto measured = [&](const std::function<void()>& start,
                                  const std::function<void()>& stop) {
            runStretch(
                stretch,
                [&] {
                    faults = pageFaults();
                    seconds = threadSeconds();
                    start();
                },
                [&] {
                    stop();
                    seconds = threadSeconds() - seconds;
                    faults = pageFaults() - faults;
                });
            ran = true;
        };
        counted = counter.count(measured, {std::string(COUNT_ARGUMENT) + STRETCH_NAMES[stretch]},
                                counts[stretch], error);
        if (!counted) {
            reporter.failures.push_back(std::string("counting the ") + STRETCH_NAMES[stretch] +
                                        " stretch: " + error);
            break;
        }
        // Counted in a child under callgrind: the same stretch here, in the same order, for
        // its page faults and time.
        if (!ran) {
            measured([] {}, [] {});
        }
        if (stretch == TICKS) {
            std::printf("level tick: %.2f ms of processor time (mean of %d, information)\n",
                        seconds * 1000.0 / COUNTED_TICKS, COUNTED_TICKS);
        } else {
            std::printf("%s capture: %.2f ms of processor time, %ld page faults (information)\n",
                        stretch == FIRST_CAPTURE ? "the process's first" : "a steady",
                        seconds * 1000.0, faults);
        }
    }
    if (!counted) {
        std::printf("undo capture / level tick by instructions: not measured, goal not checked\n");
    } else {
        const double tick = double(counts[TICKS]) / COUNTED_TICKS;
        std::printf("instructions: level tick %.0f, first capture %llu, steady capture %llu\n",
                    tick, static_cast<unsigned long long>(counts[FIRST_CAPTURE]),
                    static_cast<unsigned long long>(counts[STEADY_CAPTURE]));
        reporter.goal("the process's first undo capture / level tick at 300 balls (instructions)",
                      double(counts[FIRST_CAPTURE]) / tick, 1.0);
        reporter.goal("a steady undo capture / level tick at 300 balls (instructions)",
                      double(counts[STEADY_CAPTURE]) / tick, 1.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.captureTicks.empty()) {
        std::printf("undo capture / level tick at 300 balls (processor time, median of %zu runs, "
                    "information): %.3f\n",
                    reporter.captureTicks.size(), median(reporter.captureTicks));
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
