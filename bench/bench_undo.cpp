// What capturing an undo point costs, measured in ticks of the level it copies. Brookside, read
// from the built game directory, is grown to 300 balls in a 20 by 15 grid above its ground and
// 600 strands (each ball to its right and upper neighbours, then diagonals) and played by the
// game model; one capture is LevelFactory::cloneLevel of the whole level (scene, physics world,
// balls, strands, gizmos) plus the saved clock.
//
// - BM_LevelTick: one fixed update of that level (the level's rules and its physics step).
// - BM_CaptureUndoPoint: Model::captureUndoPoint (timed) and discardUndoPoint (not timed); the
//   counter "ticks" is the capture's mean time over BM_LevelTick's, measured in the same run.
//   The goal is under 1 tick.
// Run with --benchmark_repetitions and read the "_min" rows on a shared machine.
#include "engine/core/DataKey.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/NullGraphics.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ode/ode.h>

namespace {

const int kColumns = 20;
const int kRows = 15;
const int kStrands = 600;

struct UndoLayer {
    UndoLayer() {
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
        Zav::create(); // the game services; destroys the factories at the end
        model = Zav::instance()->getModel();
        model->setControllingMouse(0);
        level = LevelFactory::instance()->loadLevel("Brookside", false);
        if (level == nullptr) {
            std::fprintf(stderr, "Brookside does not load:\n%s\n", env.logText().c_str());
            std::exit(1);
        }
        grow();
        delete level->takeIntroCamera(); // no intro: the level is played at once
        model->setNextLevel(level);
        model->setState(Model::LEVEL);
        for (int i = 0; i < 20; ++i) {
            tick(); // settled a little, so that contacts exist
        }
    }

    // The grid of balls and its strands.
    void grow() {
        std::vector<NolpBall*> grid;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                NolpBall* ball =
                    BallFactory::instance()->createBall("Dob", -600.0f + 60.0f * float(column),
                                                        300.0f + 60.0f * float(row), 0.0f, 0.0f);
                if (ball == nullptr) {
                    std::fprintf(stderr, "no Dob ball:\n%s\n", env.logText().c_str());
                    std::exit(1);
                }
                level->addBall(ball);
                grid.push_back(ball);
            }
        }
        auto at = [&](int row, int column) { return grid[size_t(row * kColumns + column)]; };
        int made = 0;
        auto join = [&](NolpBall* a, NolpBall* b) {
            if (made < kStrands) {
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

    void tick() {
        Zav::instance()->update();
        LevelModel* current = model->getLevel();
        current->tick();
        current->getScene()->tick(false, Zav::instance()->getTimeScale());
    }

    FakeEnvironment env;
    NullGraphics graphics;
    Tesk::LinuxStorage storage;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    std::unique_ptr<Tesk::LinuxResourceLoader> loader;
    std::unique_ptr<Tesk::ResourceManager> manager;
    Model* model = nullptr;
    LevelModel* level = nullptr;
};

UndoLayer& layer() {
    static UndoLayer* instance = new UndoLayer(); // kept to the end of the process
    return *instance;
}

// Mean seconds of one level tick over `count` ticks.
double tickSeconds(UndoLayer& l, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        l.tick();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

void BM_LevelTick(benchmark::State& state) {
    UndoLayer& l = layer();
    for (auto _ : state) {
        l.tick();
    }
    state.counters["balls"] = l.model->getLevel()->getBallCount();
    state.counters["strands"] = l.model->getLevel()->getStrandCount();
}
BENCHMARK(BM_LevelTick)->Unit(benchmark::kMillisecond);

void BM_CaptureUndoPoint(benchmark::State& state) {
    UndoLayer& l = layer();
    const double tick = tickSeconds(l, 50);
    double total = 0.0;
    int64_t captures = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        l.model->captureUndoPoint(0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++captures;
        if (!l.model->hasCapturedUndoPoint()) {
            state.SkipWithError("nothing was captured");
            break;
        }
        l.model->discardUndoPoint(0);
    }
    state.counters["ticks"] = captures > 0 ? total / double(captures) / tick : 0.0;
    state.counters["tick_ms"] = tick * 1000.0;
}
BENCHMARK(BM_CaptureUndoPoint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
