// What a fixed update of our first level, HelloWorld, costs when four mice drag balls at once,
// against the same level with no mouse doing anything. The level is read from the built game
// directory and played by the main game object over the tests' fake environment; the mice are
// fed through the tests' input driver, the same device entry points the platform calls, so the
// controller's queue, the level handler and the level's per-cursor hover and drag steps all run.
//
// - BM_TickNoMouse: one Zav::update (controller drain, model update, level tick with physics)
//   with four free balls awake and no input.
// - BM_TickFourMiceDragging: the same with each of four mice holding one of those balls and
//   moving every update (a small circle above the structure); the counter "held" is how many
//   balls are still held at the end.
// Run with --benchmark_repetitions and read the "_min" rows on a shared machine.
#include "bench/BenchVerdict.h"
#include "bench/GameBenchKit.h"
#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SignPost.h"

#include "tests/support/InputDriver.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kMice = 4;

struct PlayLayer {
    PlayLayer() {
        input = std::make_unique<InputDriver>(kit.env);
        Zav::create(); // the game services; destroys the factories at the end
        model = Zav::instance()->getModel();
        model->setControllingMouse(0);
        for (int i = 0; i < kMice; ++i) {
            input->mouse(i)->addListener(Zav::instance()->getController());
        }
    }

    // A new HelloWorld with four of its free balls awake, settled for a second.
    void start() {
        LevelModel* level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        if (level == nullptr) {
            kit.fail("HelloWorld does not load");
        }
        delete level->takeIntroCamera(); // no intro: the level is played at once
        // The level's sign post stands left of the structure, where the row below lies: a press
        // there would open the sign's dialog instead of taking a ball. It reads far left.
        for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
            if (auto* sign = dynamic_cast<SignPost*>(object)) {
                sign->setPosition(-520.0f, 60.0f);
            }
        }
        model->setNextLevel(LevelModelPtr(level));
        model->setState(Model::LEVEL);
        model->clearScript();
        int woken = 0;
        for (int i = 0; i < level->getBallCount() && woken < kMice; ++i) {
            if (!level->getBall(i)->hasStrands()) {
                // Laid out in a row left of the structure, on the screen and apart.
                NolpBall* ball = level->getBall(i);
                ball->setPosition(TeskLib::Vector2(-230.0f + 60.0f * float(woken), 40.0f));
                level->wakeBall(ball);
                balls[woken++] = ball;
            }
        }
        if (woken < kMice) {
            kit.fail("HelloWorld has " + std::to_string(woken) + " free balls, not " +
                     std::to_string(kMice));
        }
        for (int i = 0; i < 50; ++i) {
            update();
        }
    }

    void pointAt(int mouse, const TeskLib::Vector2& world) {
        const TeskLib::Vector2 s =
            model->getLevel()->getScene()->getCamera()->worldToScreen(world, 0.0f);
        input->move(mouse, s.x, s.y);
    }

    // Each mouse in turn presses on its ball (the awake balls walk, so each is found anew) and
    // takes it to its spot.
    void grab() {
        for (int i = 0; i < kMice; ++i) {
            for (int attempt = 0; attempt < 5 && model->getLevel()->getHeldBall(i) == nullptr;
                 ++attempt) {
                input->release(i);
                pointAt(i, balls[i]->getPosition());
                update();
                update();
                input->press(i);
                update();
            }
            moveMice();
            update();
        }
    }

    // The mice circle around their spots above the structure.
    void moveMice() {
        ++step;
        for (int i = 0; i < kMice; ++i) {
            const float a = 0.05f * float(step) + 1.5f * float(i);
            pointAt(i, TeskLib::Vector2(-150.0f + 100.0f * float(i) + 30.0f * std::cos(a),
                                        260.0f + 30.0f * std::sin(a)));
        }
    }

    void update() {
        kit.env.advanceTimeMs(20);
        Zav::instance()->update();
    }

    int held() const {
        int count = 0;
        for (int i = 0; i < kMice; ++i) {
            count += model->getLevel()->getHeldBall(i) != nullptr ? 1 : 0;
        }
        return count;
    }

    GameBenchKit kit;
    std::unique_ptr<InputDriver> input;
    Model* model = nullptr;
    NolpBall* balls[kMice] = {};
    int step = 0;
};

PlayLayer& layer() {
    static PlayLayer* instance = new PlayLayer(); // kept to the end of the process
    return *instance;
}

void BM_TickNoMouse(benchmark::State& state) {
    PlayLayer& l = layer();
    l.start();
    for (auto _ : state) {
        l.update();
    }
    state.counters["balls"] = l.model->getLevel()->getBallCount();
}
BENCHMARK(BM_TickNoMouse)->Unit(benchmark::kMicrosecond);

void BM_TickFourMiceDragging(benchmark::State& state) {
    PlayLayer& l = layer();
    l.start();
    l.grab();
    if (l.held() != kMice) {
        for (int i = 0; i < kMice; ++i) {
            std::fprintf(stderr, "mouse %d holds %p; ball %p state %d at %.0f %.0f\n", i,
                         static_cast<void*>(l.model->getLevel()->getHeldBall(i)),
                         static_cast<void*>(l.balls[i]), int(l.balls[i]->getState()),
                         double(l.balls[i]->getPosition().x), double(l.balls[i]->getPosition().y));
        }
        state.SkipWithError("the mice did not pick up their balls");
        return;
    }
    for (auto _ : state) {
        l.moveMice();
        l.update();
    }
    state.counters["held"] = l.held();
    for (int i = 0; i < kMice; ++i) {
        l.input->release(i);
    }
    l.update();
}
BENCHMARK(BM_TickFourMiceDragging)->Unit(benchmark::kMicrosecond);

} // namespace

ZV_BENCHMARK_MAIN()
