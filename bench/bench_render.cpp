// What one frame of our first level costs the game renderer under Mesa's software GL at 1280 by
// 720 (run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1): HelloWorld played by the game model with the
// letterbox shown, mouse 0 dragging a free ball with two preview strands and its grab marker,
// mouse 1 hovering another ball, mice 2 and 3 with their trails.
//
// - BM_DrawFrame: ZavRenderer::draw between the window's beginFrame and endFrame (the buffer
//   swap included), timed over FRAMES frames after WARM_UP_FRAMES untimed ones: the first frames
//   compile Mesa's shaders for every state the frame uses and upload the textures, which
//   costs many frames' time once and says nothing about a frame of play. Counters: "gl_calls"
//   per frame (every GL entry point the renderer's platform code calls, counted by wrappers in
//   this program). The CPU column is the processor time of all the process's threads (Mesa's
//   llvmpipe threads draw). Run with --benchmark_repetitions on a shared machine.
#include "bench/BenchVerdict.h"
#include "bench/GameBenchKit.h"
#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/flow/Model.h"
#include "game/flow/NolpCursor.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

// --- GL call counting: this program's definitions stand in for libGL's; each counts and
// forwards to the library's own entry point. ---
namespace {
long gGlCalls = 0;
template <typename F> F realGl(const char* name) {
    static_assert(sizeof(F) == sizeof(void*), "a function pointer");
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "no GL entry point %s\n", name);
        std::abort();
    }
    F f;
    std::memcpy(&f, &symbol, sizeof f);
    return f;
}
} // namespace

#define ZV_COUNT_GL(ret, name, params, args)                                                       \
    extern "C" ret name params {                                                                   \
        static auto real = realGl<ret(*) params>(#name);                                           \
        ++gGlCalls;                                                                                \
        return real args;                                                                          \
    }
ZV_COUNT_GL(void, glBegin, (GLenum m), (m))
ZV_COUNT_GL(void, glEnd, (), ())
ZV_COUNT_GL(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZV_COUNT_GL(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
ZV_COUNT_GL(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
ZV_COUNT_GL(void, glEnable, (GLenum c), (c))
ZV_COUNT_GL(void, glDisable, (GLenum c), (c))
ZV_COUNT_GL(GLboolean, glIsEnabled, (GLenum c), (c))
ZV_COUNT_GL(void, glBindTexture, (GLenum t, GLuint n), (t, n))
ZV_COUNT_GL(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
ZV_COUNT_GL(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
ZV_COUNT_GL(void, glDepthMask, (GLboolean f), (f))
ZV_COUNT_GL(void, glDepthFunc, (GLenum f), (f))
ZV_COUNT_GL(void, glMatrixMode, (GLenum m), (m))
ZV_COUNT_GL(void, glLoadMatrixf, (const GLfloat* m), (m))
ZV_COUNT_GL(void, glLoadIdentity, (), ())
ZV_COUNT_GL(void, glPushMatrix, (), ())
ZV_COUNT_GL(void, glPopMatrix, (), ())
ZV_COUNT_GL(void, glClear, (GLbitfield m), (m))
ZV_COUNT_GL(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
ZV_COUNT_GL(void, glClearDepth, (GLclampd d), (d))
ZV_COUNT_GL(void, glTexEnvi, (GLenum t, GLenum p, GLint v), (t, p, v))
ZV_COUNT_GL(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
ZV_COUNT_GL(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
ZV_COUNT_GL(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
            (l, r, b, t, n, f))
#undef ZV_COUNT_GL

namespace {

const char* const LEVEL = "HelloWorld";
const int WARM_UP_FRAMES = 10;
const int FRAMES = 100;

struct RenderLayer {
    RenderLayer() : kit(kitOptions()) {
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            kit.env.setMouse(i, mice[i].get());
            mice[i]->setConnected(true);
            mice[i]->enter();
        }
        Zav::create();
        renderer = std::make_unique<ZavRenderer>();
        Model* model = Zav::instance()->getModel();
        model->createCursors();
        model->setControllingMouse(0);
        level = LevelFactory::instance()->loadLevel(LEVEL, false).release();
        if (level == nullptr) {
            kit.fail(std::string(LEVEL) + " does not load");
        }
        delete level->takeIntroCamera();
        model->setNextLevel(LevelModelPtr(level));
        model->setState(Model::LEVEL);
        level->setLetterboxed(true, true);
        Tesk::Camera* camera = level->getScene()->getCamera();
        camera->setPosition(40, 300);
        camera->setZoom(0.62f);
        stage(camera);
        for (int i = 0; i < WARM_UP_FRAMES; ++i) {
            drawFrame();
        }
    }

    void drawFrame() {
        kit.graphics->beginFrame();
        renderer->draw(kit.graphics.get());
        kit.graphics->endFrame();
    }

    // The mid-drag scene of the renderer's window test.
    void stage(Tesk::Camera* camera) {
        std::vector<NolpBall*> attached;
        std::vector<NolpBall*> free;
        for (int i = 0; i < level->getBallCount(); ++i) {
            (level->getBall(i)->hasStrands() ? attached : free).push_back(level->getBall(i));
        }
        if (attached.size() < 2 || free.size() < 2) {
            kit.fail(std::string(LEVEL) + " has not the balls the frame needs");
        }
        NolpBall* held = free[0];
        held->setPosition((attached[0]->getPosition() + attached[1]->getPosition()) * 0.5f +
                          TeskLib::Vector2(0, 70));
        held->setState(NolpBall::DRAGGING);
        level->getHand().setHeldBall(0, held);
        level->getHand().setHoveredBall(0, held);
        for (NolpBall* other : {attached[0], attached[1]}) {
            NolpStrand* preview = new NolpStrand(held->getType(), held, other);
            preview->setEnabled(false);
            level->addStrand(preview);
            level->getHand().addPreviewStrand(0, preview);
        }
        level->getHand().setHoveredBall(1, free[1]);
        const TeskLib::Vector2 at[4] = {camera->worldToScreen(held->getPosition(), 0.0f),
                                        camera->worldToScreen(free[1]->getPosition(), 0.0f) +
                                            TeskLib::Vector2(14, -10),
                                        TeskLib::Vector2(300, 400), TeskLib::Vector2(800, 250)};
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 24; ++k) {
                mice[i]->move(int(at[i].x) - 4 * (24 - k), int(at[i].y));
                Zav::instance()->getModel()->getCursor(i)->update(mice[i]->getPosition());
            }
        }
    }

    static GameBenchKit::Options kitOptions() {
        GameBenchKit::Options options;
        options.groups = {"bootstrap", "init", "common"};
        options.gameMaterials = true;
        options.windowWidth = 1280;
        options.windowHeight = 720;
        options.animations = true;
        return options;
    }

    GameBenchKit kit;
    std::unique_ptr<Tesk::Mouse> mice[4];
    std::unique_ptr<ZavRenderer> renderer;
    LevelModel* level = nullptr;
};

RenderLayer& layer() {
    static RenderLayer* instance = new RenderLayer(); // kept to the end of the process
    return *instance;
}

void BM_DrawFrame(benchmark::State& state) {
    RenderLayer& l = layer();
    long calls = 0;
    long frames = 0;
    for (auto _ : state) {
        const long before = gGlCalls;
        l.drawFrame();
        calls += gGlCalls - before;
        ++frames;
    }
    state.counters["gl_calls"] = frames > 0 ? double(calls) / double(frames) : 0.0;
    state.counters["balls"] = l.level->getBallCount();
}
BENCHMARK(BM_DrawFrame)->Iterations(FRAMES)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

ZV_BENCHMARK_MAIN()
