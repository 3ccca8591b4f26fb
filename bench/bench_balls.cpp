// What the ball layer costs on top of the physics layer. A standing structure of N balls of the
// game's builder type ("Dob", loaded from the built game directory with its art), hex-packed 50
// apart in at most 12 rows on static ground, each joined by strands to its right, upper-left and
// upper-right neighbours and ATTACHED, as a level file would build it.
//
// - BM_PhysicsLayerTick/N/M: the same structure as plain physics bodies and springs: each
//   ball's circle, mass, drag and collision bits, each strand's spring constants, rest length,
//   damping and maximum force; with M = 1 also the angular motor with which an attached ball's
//   walk motor holds it still (an ODE joint per ball, solved with the contacts). This is what
//   the physics layer alone costs for the structure (M = 1) and without the held motors (M = 0).
// - BM_BallLayerTick: the structure of balls and strands itself: the physics plus every ball's
//   and strand's own tick (the ball layer).
// - BM_DrawFrame: one frame of drawing every ball (NolpBall::draw, all parts) and every strand
//   (the strand renderer) through a renderer whose calls do nothing, with the camera zoomed out
//   to show the whole structure: the ball layer's own drawing work without OpenGL's.
//
// Read the ball layer's share as BallLayerTick / PhysicsLayerTick - 1 (target: at most 0.5 at
// N = 1000), against M = 1 for the ball layer's own code and against M = 0 for its code plus the
// solver work of its motors. Run with --benchmark_repetitions and read the "_min" rows on a
// shared machine; the mean_y counters agree when the scenes simulate the same thing.
#include "bench/BenchVerdict.h"
#include "engine/core/DataKey.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/scene/Camera.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/Motor.h"
#include "physics/Spring.h"
#include "physics/World.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/NullGraphics.h"

#include <SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ode/ode.h>
#include <vector>
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no, one benchmark per run) only
// the timed ticks are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZV_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define ZV_COUNT_TOGGLE()
#endif

namespace {

const float SPACING = 50.0f;
const int MAX_ROWS = 12;
const float GRAVITY = -10.0f;
const float SECONDS_PER_TICK = 0.02f;
const int SETTLE_TICKS = 100;
const int TIMED_TICKS = 200;

// Everything the balls need, set up once for the process: ODE, an environment over the game
// directory's files and art, the game clock, the ball factory and the renderers.
struct BallLayer {
    BallLayer() {
        Tesk::keepFreedMemoryInProcess();
        dInitODE2(0);
        // Sounds are decoded by SDL_mixer, which needs the (dummy) audio device open.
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
        BallFactory::create();
        RendererFactory::create();
        type = BallFactory::instance()->getBallTemplate("Dob");
        if (type == nullptr) {
            std::fprintf(stderr, "the ball type Dob does not load:\n%s\n", env.logText().c_str());
            std::exit(1);
        }
    }

    FakeEnvironment env;
    NullGraphics graphics;
    Tesk::LinuxStorage storage;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    std::unique_ptr<Tesk::LinuxResourceLoader> loader;
    std::unique_ptr<Tesk::ResourceManager> manager;
    FakeGameServices game;
    const BallTemplate* type = nullptr;
};

BallLayer& layer() {
    static BallLayer* instance = new BallLayer(); // kept to the end of the process
    return *instance;
}

struct Link {
    int a, b;
};

// Positions row by row from the ground up (odd rows shifted by half the spacing) and the links
// to the right, upper-left and upper-right neighbours.
void layOut(int n, std::vector<TeskLib::Vector2>& slots, std::vector<Link>& links) {
    const int rows = std::min(MAX_ROWS, n);
    const int perRow = (n + rows - 1) / rows;
    const float rowHeight = SPACING * std::sqrt(3.0f) / 2.0f;
    std::vector<std::vector<int>> grid(rows);
    for (int i = 0; i < n; ++i) {
        const int r = i / perRow;
        const int c = i % perRow;
        slots.emplace_back(c * SPACING + (r % 2 == 1 ? SPACING / 2 : 0), 16 + r * rowHeight);
        grid[r].push_back(i);
    }
    for (int r = 0; r < rows; ++r) {
        const int count = static_cast<int>(grid[r].size());
        for (int c = 0; c < count; ++c) {
            if (c + 1 < count) {
                links.push_back(Link{grid[r][c], grid[r][c + 1]});
            }
            if (r + 1 < rows) {
                const int left = r % 2 == 0 ? c - 1 : c;
                for (int k : {left, left + 1}) {
                    if (k >= 0 && k < static_cast<int>(grid[r + 1].size())) {
                        links.push_back(Link{grid[r][c], grid[r + 1][k]});
                    }
                }
            }
        }
    }
}

void addGroundAndGravity(PhysTesk::World& world) {
    PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
    ground->setIsStatic(true);
    ground->addLineGeom(TeskLib::Vector2(0, 0), TeskLib::Vector2(0, 1));
    world.add(ground);
    world.addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                       TeskLib::Vector2(0, GRAVITY), nullptr, 0, 0),
                        "gravity");
}

// The structure of balls and strands; taken apart the way the level does it (strands detached
// and deleted first, then the balls).
class BallStructure {
public:
    explicit BallStructure(int n) {
        std::vector<TeskLib::Vector2> slots;
        std::vector<Link> links;
        layOut(n, slots, links);
        addGroundAndGravity(world);
        for (const TeskLib::Vector2& p : slots) {
            NolpBall* ball = new NolpBall("", layer().type);
            ball->setPosition(p.x, p.y);
            balls.push_back(ball);
        }
        for (const Link& l : links) {
            strands.push_back(new NolpStrand(layer().type, balls[l.a], balls[l.b]));
        }
        for (NolpBall* ball : balls) {
            ball->setState(NolpBall::ATTACHED);
            world.add(ball);
        }
        for (NolpStrand* strand : strands) {
            world.add(strand);
        }
    }
    ~BallStructure() {
        for (NolpStrand* strand : strands) {
            world.remove(strand);
            strand->detachBalls();
            delete strand;
        }
        for (NolpBall* ball : balls) {
            world.remove(ball);
            delete ball;
        }
    }

    void tick() {
        layer().game.setGameTime(time += SECONDS_PER_TICK);
        world.tick(true, 1.0f);
    }

    PhysTesk::World world;
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
    float time = 0;
};

// The same structure as plain bodies and springs with the balls' and strands' physical values;
// with motors, each body also gets the angular motor that holds an attached ball still
// (velocity 0, maximum force 10000), as the ball layer sets its walk motor.
void buildPhysicsCopy(PhysTesk::World& world, const BallStructure& source, bool motors) {
    addGroundAndGravity(world);
    std::vector<PhysTesk::Body*> bodies;
    const BallTemplate* type = layer().type;
    for (NolpBall* ball : source.balls) {
        PhysTesk::Body* body = new PhysTesk::Body("", 1);
        dMass mass;
        dBodyGetMass(ball->getOdeId(), &mass);
        body->addCircleGeom(type->shapeWidth * 0.5f * ball->getSizeVariance(),
                            static_cast<float>(mass.mass), 0, 0, 0);
        body->setPosition(ball->getPosition());
        body->setDrag(ball->getDrag());
        body->setCategoryBits(ball->getCategoryBits());
        body->setCollideBits(ball->getCollideBits());
        world.add(body);
        bodies.push_back(body);
        if (motors) {
            auto* motor = new PhysTesk::Motor(body);
            world.addJoint(motor, nullptr);
            motor->setVelocity(0.0f);
            motor->setMaxForce(10000.0f);
        }
    }
    auto index = [&](PhysTesk::Body* ball) {
        return std::find(source.balls.begin(), source.balls.end(), ball) - source.balls.begin();
    };
    for (NolpStrand* s : source.strands) {
        world.add(new PhysTesk::Spring("", bodies[index(s->getBall1())],
                                       bodies[index(s->getBall2())], s->getDamping(),
                                       s->getRestLength(), s->getStretchConstant(),
                                       s->getCompressConstant(), s->getMaxForce()));
    }
}

// On a shared machine the fastest of several repetitions is the steadiest figure.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

double meanHeight(PhysTesk::World& world) {
    double sum = 0;
    int count = 0;
    for (int i = 0; i < world.getBodyCount(); ++i) {
        PhysTesk::Body* body = world.getBody(i);
        if (!body->isSpring() && !body->isStatic()) {
            sum += body->getPosition().y;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

void BM_PhysicsLayerTick(benchmark::State& state) {
    layer();
    PhysTesk::World world;
    {
        BallStructure source(static_cast<int>(state.range(0)));
        buildPhysicsCopy(world, source, state.range(1) != 0);
    }
    for (int i = 0; i < SETTLE_TICKS; ++i) {
        world.tick(true, 1.0f);
    }
    ZV_COUNT_TOGGLE();
    for (auto _ : state) {
        world.tick(true, 1.0f);
    }
    ZV_COUNT_TOGGLE();
    state.counters["mean_y"] = meanHeight(world);
}

void BM_BallLayerTick(benchmark::State& state) {
    layer();
    BallStructure structure(static_cast<int>(state.range(0)));
    for (int i = 0; i < SETTLE_TICKS; ++i) {
        structure.tick();
    }
    ZV_COUNT_TOGGLE();
    for (auto _ : state) {
        structure.tick();
    }
    ZV_COUNT_TOGGLE();
    state.counters["mean_y"] = meanHeight(structure.world);
    state.counters["strands"] = static_cast<double>(structure.strands.size());
}

void BM_DrawFrame(benchmark::State& state) {
    layer();
    BallStructure structure(static_cast<int>(state.range(0)));
    structure.tick();
    Tesk::Camera camera("camera");
    float right = 0;
    for (NolpBall* ball : structure.balls) {
        right = std::max(right, ball->getPosition().x);
    }
    camera.setPosition(right / 2, 150);
    camera.setZoom(std::min(1.0f, 760.0f / (right + 60.0f)));
    BodyRenderer* strandRenderer = RendererFactory::instance()->getStrandRenderer();
    NullGraphics& graphics = layer().graphics;
    for (auto _ : state) {
        for (NolpStrand* strand : structure.strands) {
            strandRenderer->draw(&graphics, &camera, strand);
        }
        for (NolpBall* ball : structure.balls) {
            ball->draw(&graphics, &camera, 0, 0);
        }
    }
}

} // namespace

// Second argument: 1 with the motors that hold attached balls still, 0 without.
BENCHMARK(BM_PhysicsLayerTick)
    ->Iterations(TIMED_TICKS)
    ->ArgsProduct({{200, 500, 1000}, {0, 1}})
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BallLayerTick)
    ->Iterations(TIMED_TICKS)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFrame)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

ZV_BENCHMARK_MAIN()
