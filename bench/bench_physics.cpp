// The canonical physics workload: a hex-packed wall of N balls (radius 20, mass 15, 50 apart, at
// most 12 rows) joined by springs to their right, upper-left and upper-right neighbours (rest
// length 50, stretch and compress constants 6, damping 1.5), standing on static ground under
// a gravity field, its surfaces the game's own materials (the balls "ball", the ground "rock",
// read from the game's materials table by the game's reader), so that every contact has the
// game's friction and the balls turn. Four walls:
// - "turned": every ball starts turned (by its own angle), on flat ground;
// - "slope": the wall, unturned, on ground sloping down 10 degrees, rolling down it with the
//   game's friction (a mix of turned and unturned ball ticks, as in the game's levels);
// - "level": the turned wall in a world as every level's is: beside gravity, the exit's radial
//   suction field, made by the game's own ExitSuction for an exit above the wall (its circle
//   holds the top rows' balls), unlimited in reach and off until the exit opens, as in play
//   before then. Raw ODE has nothing to do for a field that is off; the layer keeps, for every
//   body, whether it lies inside the field's circle;
// - "general": the level wall with bodies as the game makes them off the short paths: every
//   strand solid (a box of its own following its balls), some bottom balls static (their
//   springs push one end), one ball in ten climbing a strand (its forces handed to the strand's
//   ends); their turns are the step's general turn.
// Each is stepped through the physics layer (BM_LayerTick) and, with the same space, solver,
// step, contact settings and solver seed, directly on ODE (BM_RawOdeTick), so that the layer's
// overhead reads as the ratio of the two. The raw loop is what a programmer would write
// straight on ODE at its best for the same bits: a body's rotation is flattened onto the plane
// through its angle (its sign from the rotation's skew part, without a sine), an unturned body's
// without the trigonometry; the pointers to where ODE keeps each body's position, velocity and
// rotation are kept; a spring's pushes are all worked out, as ODE's doubles, before the first
// call into ODE; gravity is ODE's own, added in the step; a contact record is written only
// where ODE reads it, and a pair's bodies are found once for all its contacts. The layer's
// balls and springs are of subclasses that override every hook the game's balls and strands
// override (NolpBall, NolpStrand) and do what the layer's own classes do there: the step and
// the collision pass take the game's path, their virtual calls included, and simulate the
// same wall. BM_WorldCopy times the whole-world copy of the same scene (the undo capture)
// after the previous copy was deleted, and BM_WorldCopyKeepingUndoPoints the same copy as the
// game makes it, replacing the oldest of five undo points; both are to be compared with one
// tick. The process keeps its freed memory as the game's does (Tesk::keepFreedMemoryInProcess):
// with the C library's defaults a fresh copy takes ODE's memory back from the system page by
// page, which made it about three times as long on a virtual machine.
//
// The verdict, on every wall: at each size the instructions of COUNTED_TICKS ticks of the layer
// over those of the same ticks straight on ODE, both after SETTLE_TICKS, must stay at most
// LAYER_GOAL (fails the program). Before that, the counted runs' walls must end bit for bit
// equal (every ball's position, rotation and velocities as ODE holds them; fails the program):
// a ratio of two different simulations says nothing. Instructions, not times: on a shared
// machine the times of two runs differ by more than the 5 % the goal allows. They are counted
// by the processor's counter or, where the machine has none (virtual machines), by running
// this program again under callgrind (bench/InstructionCounter.h); the closing lines say which.
// With neither, the program says so and checks no goal.
#include "bench/BenchVerdict.h"
#include "bench/InstructionCounter.h"
#include "engine/platform/ProcessMemory.h"
#include "game/core/LevelExit.h"
#include "game/core/MaterialFactory.h"
#include "game/levels/ExitSuction.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/Spring.h"
#include "physics/World.h"

#include <algorithm>
#include <benchmark/benchmark.h>
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no, one benchmark per run) only
// the timed ticks' instructions are collected, but callgrind's call count of dWorldQuickStep
// (400) includes the untimed settle ticks as well: divide the instructions by the TIMED_TICKS
// (200) timed ticks, never by that call count. The copy benchmarks count one copy
// with --toggle-collect='PhysTesk::World::clone*' and --benchmark_min_time=0.01 instead (check
// that World::World was called once from the clone).
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZV_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define ZV_COUNT_TOGGLE()
#endif
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ode/ode.h>
#include <string>
#include <vector>

namespace {

const float RADIUS = 20.0f;
const float MASS = 15.0f;
const float SPACING = 50.0f;
const int MAX_ROWS = 12;
const float REST_LENGTH = 50.0f;
const float SPRING_K = 6.0f;
const float DAMPING = 1.5f;
const float MAX_FORCE = 99999.0f;
const float GRAVITY = -10.0f;
// The rolling wall's ground falls this far to the right (10 degrees).
const float SLOPE = 10.0f * 3.14159265f / 180.0f;
// Both sides seed ODE's solver (its order of constraints) alike, as a level's load does.
const unsigned long SOLVER_SEED = 1;

enum WallKind { TURNED_WALL, SLOPE_WALL, LEVEL_WALL, GENERAL_WALL };
const WallKind WALL_KINDS[] = {TURNED_WALL, SLOPE_WALL, LEVEL_WALL, GENERAL_WALL};

const char* wallName(int kind) {
    return kind == TURNED_WALL  ? "turned"
           : kind == SLOPE_WALL ? "slope"
           : kind == LEVEL_WALL ? "level"
                                : "general";
}

// The general wall: the level wall as the game's structures are to the step. Every strand is
// solid (a box of its own following its balls, as NolpStrand makes one), every ANCHOR_SHARE-th
// ball of the bottom row is static (a structure stands on static balls: their springs push one
// end only), and one ball in CLIMBER_SHARE climbs a strand (its forces go to the strand's ends,
// as NolpBall hands them on while it climbs).
const int ANCHOR_SHARE = 3;
const int CLIMBER_SHARE = 10;
// A climber is pulled by gravity as a ball of this mass (a climbing ball's tower mass), moves
// CLIMB_STEP along its strand a tick and is given CLIMB_SPEED along it, as a climbing ball is.
const float CLIMBER_MASS = 10.0f;
const float CLIMB_STEP = 1.5f;
const float CLIMB_SPEED = 1.5f;
// A solid strand's box is this wide (NolpStrand's), 1 deep and of mass 1.
const float SOLID_WIDTH = 10.0f;
const float QUARTER_TURN = 1.57079632679489662f;
// The game's collision bits: attached balls meet balls and geometry, solid strands geometry
// only, climbers nothing; static balls nothing.
const unsigned long BALL_CATEGORY = 8;
const unsigned long BALL_COLLIDE = 232;
const unsigned long STRAND_CATEGORY = 512;
const unsigned long STRAND_COLLIDE = 224;
const unsigned long CLIMBER_CATEGORY = 4;
const unsigned long GROUND_CATEGORY = 32;

// The level wall's exit, as a level file gives it (our levels' exits have radii of 75 to 90):
// centred above the wall's middle, so that the top rows' balls lie inside its circle.
const float EXIT_RADIUS = 75.0f;

struct Slot {
    float x, y;
};

// The game's surfaces for the wall: the materials table the game data's materials file is made
// from (ZV_MATERIALS_FILE), read by the game's own reader. The balls are of "ball", as the
// game's ball types name it; the ground is "rock", the scene geometry's default.
struct WallMaterials {
    PhysTesk::Material* ball = nullptr;
    PhysTesk::Material* ground = nullptr;
};

const WallMaterials& wallMaterials() {
    static const WallMaterials materials = [] {
        std::ifstream in(ZV_MATERIALS_FILE, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        MaterialFactory::create();
        WallMaterials m;
        if (!text.empty() &&
            MaterialFactory::instance()->readTable(text.data(), text.size(), ZV_MATERIALS_FILE)) {
            m.ball = MaterialFactory::instance()->getMaterial("ball");
            m.ground = MaterialFactory::instance()->getMaterial("rock");
        }
        if (m.ball == nullptr || m.ground == nullptr) {
            std::fprintf(stderr, "the game's materials \"ball\" and \"rock\" are not in %s\n",
                         ZV_MATERIALS_FILE);
            std::exit(1);
        }
        return m;
    }();
    return materials;
}

// A ball as the game's balls are to the step: every hook NolpBall overrides is overridden,
// doing what the layer's own Body does.
class GameLikeBall : public PhysTesk::Body {
public:
    // Its addForce is Body's, as a ball's is while it climbs no strand.
    GameLikeBall() : PhysTesk::Body("", 1) { declareForcesAsBody(true); }

    float getFriction() override { return Body::getFriction(); }
    float getStickiness() override { return Body::getStickiness(); }
    void addForce(float fx, float fy) override { Body::addForce(fx, fy); }
    void addForce(const TeskLib::Vector2& force) override { Body::addForce(force); }
    bool canStick() override { return Body::canStick(); }
    bool canStickTo(PhysTesk::Body* host) override { return Body::canStickTo(host); }
    bool isSticky() override { return Body::isSticky(); }
    void addedToWorld(PhysTesk::World* world) override { Body::addedToWorld(world); }
    void removedFromWorld() override { Body::removedFromWorld(); }
    bool isStatic() override { return Body::isStatic(); }
    void setIsStatic(bool isStatic) override { Body::setIsStatic(isStatic); }
    void touched(PhysTesk::Body* other) override { Body::touched(other); }
    void collided(PhysTesk::Body* other, const TeskLib::Vector2& position,
                  const TeskLib::Vector2& normal) override {
        Body::collided(other, position, normal);
    }
    bool collidesWithConnected() override { return Body::collidesWithConnected(); }
    bool yieldsTo(PhysTesk::Body* other) override { return Body::yieldsTo(other); }
    bool ignoresRadialForceFields() override { return Body::ignoresRadialForceFields(); }
    bool isGeometry() override { return Body::isGeometry(); }
    float getMass() override { return Body::getMass(); }
    float getKineticEnergy() override { return Body::getKineticEnergy(); }
    GameLikeBall* clone(TeskLib::CloneMap* map) override {
        return recordCopy(map, new GameLikeBall(*this));
    }
    void remap(const TeskLib::CloneMap& map) override { Body::remap(map); }
    bool tick() override { return Body::tick(); }
};

// A spring as the game's strands are to the step: every hook NolpStrand overrides is
// overridden, doing what the layer's own Spring does.
class GameLikeStrand : public PhysTesk::Spring {
public:
    GameLikeStrand(PhysTesk::Body* a, PhysTesk::Body* b, float damping, float restLength,
                   float stretch, float compress, float maxForce)
        : PhysTesk::Spring("", a, b, damping, restLength, stretch, compress, maxForce) {
        // Its addForce is Body's.
        declareForcesAsBody(true);
    }

    bool tick() override { return Spring::tick(); }
    void addForce(float fx, float fy) override { Spring::addForce(fx, fy); }
    void addForce(const TeskLib::Vector2& force) override { Spring::addForce(force); }
    GameLikeStrand* clone(TeskLib::CloneMap* map) override {
        return recordCopy(map, new GameLikeStrand(*this));
    }
    void remap(const TeskLib::CloneMap& map) override { Spring::remap(map); }
    float applyForce() override { return Spring::applyForce(); }
    void addedToWorld(PhysTesk::World* world) override { Spring::addedToWorld(world); }
    void removedFromWorld() override { Spring::removedFromWorld(); }
};

// A strand with a body of its own, as the game's solid strands are: a box between its balls,
// placed on them every tick, that meets geometry; pushes on it are dropped (NolpStrand's
// addForce), so its class does not declare its forces Body's once it has its ODE body.
class SolidStrand : public GameLikeStrand {
public:
    using GameLikeStrand::GameLikeStrand;

    void addForce(float, float) override {}
    void addForce(const TeskLib::Vector2&) override {}
    SolidStrand* clone(TeskLib::CloneMap* map) override {
        return recordCopy(map, new SolidStrand(*this));
    }
    void addedToWorld(PhysTesk::World* world) override {
        if (getGeomCount() == 0) {
            addRectangleGeom(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
            setCategoryBits(STRAND_CATEGORY);
            setCollideBits(STRAND_COLLIDE);
        }
        GameLikeStrand::addedToWorld(world);
        declareForcesAsBody(getOdeId() == nullptr);
        followBalls();
    }
    // NolpStrand's tick, as far as the step goes: the spring, then the box onto the balls.
    bool tick() override {
        applyForce();
        followBalls();
        return false;
    }

private:
    void followBalls() {
        const TeskLib::Vector2 p1 = getBody0()->getPosition();
        const TeskLib::Vector2 p2 = getBody1()->getPosition();
        const float dx = p2.x - p1.x;
        const float dy = p2.y - p1.y;
        float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0f) || !std::isfinite(length)) {
            length = 1.0f;
        }
        dGeomBoxSetLengths(getGeom(0), length, SOLID_WIDTH, 1.0f);
        const float angle = dx != 0.0f ? std::atan(dy / dx) : QUARTER_TURN;
        setRotation(std::isfinite(angle) ? angle : 0.0f);
        setPosition((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f);
        setLinearVelocity(0.0f, 0.0f);
    }
};

// A ball climbing a strand from one ball to the other and back, as the game's climbing balls
// are to the step: its forces go to the strand's ends, split by how far it has climbed
// (NolpBall::addForce), gravity pulls it by its tower mass, and its tick (Body's, then the
// climb) places it on the strand.
class ClimbingBall : public GameLikeBall {
public:
    ClimbingBall(PhysTesk::Body* from, PhysTesk::Body* to) : mFrom(from), mTo(to) {
        declareForcesAsBody(false);
    }

    void addForce(float fx, float fy) override {
        mFrom->addForce(fx * (1.0f - mProgress), fy * (1.0f - mProgress));
        mTo->addForce(fx * mProgress, fy * mProgress);
    }
    void addForce(const TeskLib::Vector2& force) override { addForce(force.x, force.y); }
    float getMass() override { return CLIMBER_MASS; }
    ClimbingBall* clone(TeskLib::CloneMap* map) override {
        return recordCopy(map, new ClimbingBall(*this));
    }
    void remap(const TeskLib::CloneMap& map) override {
        GameLikeBall::remap(map);
        mFrom = TeskLib::Cloneable::remapped<PhysTesk::Body>(map, mFrom);
        mTo = TeskLib::Cloneable::remapped<PhysTesk::Body>(map, mTo);
    }
    bool tick() override {
        const bool finished = Body::tick();
        climb();
        return finished;
    }

private:
    // NolpBall::climbStep's motion, turning back at either end.
    void climb() {
        const TeskLib::Vector2 from = mFrom->getPosition();
        const TeskLib::Vector2 e = mTo->getPosition() - from;
        const float length = e.length();
        mProgress = length > 0.0f && std::isfinite(length)
                        ? std::min(1.0f, (length * mProgress + CLIMB_STEP) / length)
                        : 1.0f;
        const TeskLib::Vector2 unit =
            length > 0.0f && std::isfinite(length) ? e * (1.0f / length) : TeskLib::Vector2();
        setLinearVelocity(unit * CLIMB_SPEED);
        setPosition(from + e * mProgress);
        if (mProgress >= 1.0f) {
            std::swap(mFrom, mTo);
            mProgress = 0.0f;
        }
    }

    PhysTesk::Body* mFrom;
    PhysTesk::Body* mTo;
    float mProgress = 0.0f;
};

struct Link {
    int a, b;
};

struct WallLayout {
    std::vector<Slot> balls;
    // Each ball's angle at the start.
    std::vector<float> angles;
    std::vector<Link> links;
    // The general wall's static balls and climbers (each on the strand between a and b,
    // starting at a).
    std::vector<bool> anchored;
    std::vector<Link> climbs;
    // The ground: the line through the origin with this normal (unit length).
    TeskLib::Vector2 groundNormal;
    // Where the level wall's exit is.
    TeskLib::Vector2 exit;
};

// Ball positions and the springs between them, row by row from the ground up; odd rows are
// shifted by half the spacing. The world's table holds balls and springs together (and the
// ground): a wall too big for every spring keeps an evenly spread share of them, every k-th in
// row order (N = 3000 keeps one in eight, about 0.36 springs per ball), so the game's table
// limit stays as it is. The turned wall's balls start turned, each by one of eleven angles; the
// rolling wall is the same wall turned onto its slope.
WallLayout layOutWall(int n, WallKind kind) {
    WallLayout wall;
    int rows = std::min(MAX_ROWS, n);
    int perRow = (n + rows - 1) / rows;
    const float rowHeight = SPACING * std::sqrt(3.0f) / 2.0f;
    const float slopeCos = std::cos(SLOPE);
    const float slopeSin = std::sin(SLOPE);
    std::vector<std::vector<int>> grid(rows);
    for (int i = 0; i < n; ++i) {
        int r = i / perRow;
        int c = i % perRow;
        const float x = c * SPACING + (r % 2 == 1 ? SPACING / 2 : 0);
        const float y = RADIUS + r * rowHeight;
        if (kind == SLOPE_WALL) {
            wall.balls.push_back(Slot{x * slopeCos + y * slopeSin, y * slopeCos - x * slopeSin});
            wall.angles.push_back(0.0f);
        } else {
            wall.balls.push_back(Slot{x, y});
            wall.angles.push_back(0.3f + 0.25f * static_cast<float>(i % 11));
        }
        grid[r].push_back(i);
        wall.anchored.push_back(kind == GENERAL_WALL && r == 0 && c % ANCHOR_SHARE == 0);
    }
    wall.exit = TeskLib::Vector2((perRow - 1) * SPACING / 2, RADIUS + rows * rowHeight);
    wall.groundNormal = kind == SLOPE_WALL ? TeskLib::Vector2(slopeSin, slopeCos).normalized()
                                           : TeskLib::Vector2(0, 1);
    std::vector<Link>& links = wall.links;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < static_cast<int>(grid[r].size()); ++c) {
            int i = grid[r][c];
            if (c + 1 < static_cast<int>(grid[r].size())) {
                links.push_back(Link{i, grid[r][c + 1]});
            }
            if (r + 1 < rows) {
                int left = r % 2 == 0 ? c - 1 : c;
                int right = r % 2 == 0 ? c : c + 1;
                for (int k : {left, right}) {
                    if (k >= 0 && k < static_cast<int>(grid[r + 1].size())) {
                        links.push_back(Link{i, grid[r + 1][k]});
                    }
                }
            }
        }
    }
    const int climbers = kind == GENERAL_WALL ? n / CLIMBER_SHARE : 0;
    const int room = PhysTesk::World::MAX_BODIES - 1 - n - climbers;
    const int all = static_cast<int>(links.size());
    if (all > room) {
        const int every = (all + room - 1) / room;
        std::vector<Link> kept;
        for (int i = 0; i < all; i += every) {
            kept.push_back(links[i]);
        }
        links.swap(kept);
    }
    // Spread evenly over the strands.
    for (int k = 0; k < climbers; ++k) {
        wall.climbs.push_back(links[size_t(k) * links.size() / size_t(climbers)]);
    }
    return wall;
}

// A wall in the layer's world, with what the level wall's world holds beside it: the exit's
// suction field, made and owned as a level makes and owns it (ExitSuction), taken out of the
// world before the world goes.
struct LayerWall {
    LayerWall(int n, WallKind kind);

    PhysTesk::World world;
    std::unique_ptr<ExitSuction> exit;
};

void buildLayerWall(PhysTesk::World& world, int n, WallKind kind, ExitSuction* exit = nullptr) {
    const WallLayout wall = layOutWall(n, kind);
    const WallMaterials& materials = wallMaterials();
    PhysTesk::World::seedSolver(SOLVER_SEED);
    PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
    ground->setIsStatic(true);
    ground->addLineGeom(TeskLib::Vector2(0, 0), wall.groundNormal);
    ground->setMaterial(materials.ground);
    world.add(ground);
    world.addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                       TeskLib::Vector2(0, GRAVITY), nullptr, 0, 0),
                        "gravity");
    if (exit != nullptr) {
        // As a level's load makes it: disabled until the exit opens, at any distance then.
        exit->replaceExit(new LevelExit(wall.exit.x, wall.exit.y, EXIT_RADIUS));
        exit->ensureSuctionField(&world);
        if (exit->getSuctionField() == nullptr) {
            std::fprintf(stderr, "the world refused the exit's suction field\n");
            std::exit(1);
        }
    }
    const bool general = kind == GENERAL_WALL;
    if (general) {
        ground->setCategoryBits(GROUND_CATEGORY);
        ground->setCollideBits(0);
    }
    std::vector<PhysTesk::Body*> balls;
    for (size_t i = 0; i < wall.balls.size(); ++i) {
        PhysTesk::Body* ball = new GameLikeBall();
        if (wall.anchored[i]) {
            ball->setIsStatic(true);
        }
        ball->addCircleGeom(RADIUS, MASS, 0, 0, 0);
        ball->setPosition(wall.balls[i].x, wall.balls[i].y);
        ball->setRotation(wall.angles[i]);
        ball->setMaterial(materials.ball);
        world.add(ball);
        if (general) {
            ball->setCategoryBits(wall.anchored[i] ? 0 : BALL_CATEGORY);
            ball->setCollideBits(wall.anchored[i] ? 0 : BALL_COLLIDE);
        }
        balls.push_back(ball);
    }
    for (const Link& l : wall.links) {
        if (general) {
            world.add(new SolidStrand(balls[l.a], balls[l.b], DAMPING, REST_LENGTH, SPRING_K,
                                      SPRING_K, MAX_FORCE));
        } else {
            world.add(new GameLikeStrand(balls[l.a], balls[l.b], DAMPING, REST_LENGTH, SPRING_K,
                                         SPRING_K, MAX_FORCE));
        }
    }
    for (const Link& l : wall.climbs) {
        PhysTesk::Body* climber = new ClimbingBall(balls[l.a], balls[l.b]);
        climber->addCircleGeom(RADIUS, MASS, 0, 0, 0);
        climber->setPosition(wall.balls[l.a].x, wall.balls[l.a].y);
        climber->setMaterial(materials.ball);
        world.add(climber);
        climber->setCategoryBits(CLIMBER_CATEGORY);
        climber->setCollideBits(0);
    }
}

LayerWall::LayerWall(int n, WallKind kind)
    : exit(kind == LEVEL_WALL || kind == GENERAL_WALL ? std::make_unique<ExitSuction>() : nullptr) {
    buildLayerWall(world, n, kind, exit.get());
}

// What ODE holds of one ball at the end: position, rotation, linear and angular velocity.
struct BallState {
    dReal values[3 + 12 + 3 + 3];

    explicit BallState(dBodyID body) {
        std::memcpy(values, dBodyGetPosition(body), 3 * sizeof(dReal));
        std::memcpy(values + 3, dBodyGetRotation(body), 12 * sizeof(dReal));
        std::memcpy(values + 15, dBodyGetLinearVel(body), 3 * sizeof(dReal));
        std::memcpy(values + 18, dBodyGetAngularVel(body), 3 * sizeof(dReal));
    }
    bool operator==(const BallState& other) const {
        return std::memcmp(values, other.values, sizeof(values)) == 0;
    }
};

// The angle about z of a body's rotation, as the layer reads it (the cosine from the trace, the
// sign from the skew part), and whether the body is unturned: the raw loop flattens a body
// through the same angle, so that both sides make the same bits.
bool isUnturned(const dReal* r, double& angle) {
    double c = (r[0] + r[5] + r[10] - 1.0) / 2.0;
    c = std::max(-1.0, std::min(1.0, c));
    if (c == 1.0) {
        angle = 0.0;
        return true;
    }
    // acos answers in (0, pi] here, where the sine is positive: the skew part's sign is the
    // angle's.
    angle = std::acos(c);
    if (r[4] - r[1] < 0.0) {
        angle = -angle;
    }
    return false;
}

// A ball of the raw loop: its ODE body and where ODE keeps its position, velocity and rotation;
// a static ball has no body, and its velocity is zero.
struct RawBall {
    dBodyID body;
    const dReal* position;
    const dReal* velocity;
    const dReal* rotation;
};

const dReal NO_VELOCITY[4] = {0, 0, 0, 0};

// The matrix dRFromAxisAndAngle gives for a turn of 0 about z, bit for bit.
const dMatrix3 UNTURNED = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// A solid strand of the raw loop: its box and the balls it joins.
struct RawStrand {
    dBodyID body;
    dGeomID box;
    int a, b;
};

// A climber of the raw loop: its body, the balls it climbs from and to, and how far it is.
struct RawClimber {
    RawBall ball;
    int from, to;
    float progress;
};

// The same scene straight on ODE: the same hash space, quick-step solver, global CFM, solver
// seed, contact surfaces and spring formula, and the same flattening of every body onto z = 0.
class RawWall {
public:
    RawWall(int n, WallKind kind) {
        const WallLayout wall = layOutWall(n, kind);
        mLinks = wall.links;
        dRandSetSeed(SOLVER_SEED);
        mWorld = dWorldCreate();
        dWorldSetCFM(mWorld, 1e-5);
        // The game's gravity field pushes a body by its mass / 40 times its force; ODE's own
        // gravity adds mass times this in the step, after every force of the tick, where the
        // layer's last push on a ball is its gravity too.
        dWorldSetGravity(mWorld, 0, GRAVITY / 40.0f, 0);
        mSpace = dHashSpaceCreate(nullptr);
        mContacts = dJointGroupCreate(1024);
        const TeskLib::Vector2& normal = wall.groundNormal;
        mGround = dCreatePlane(mSpace, normal.x, normal.y, 0, 0);
        // Where two materials meet, the lower friction and bounce and the higher bounce speed.
        const WallMaterials& materials = wallMaterials();
        const PhysTesk::Material& ball = *materials.ball;
        const PhysTesk::Material& ground = *materials.ground;
        mBallOnBall = surface(ball.getFriction(), ball.getBounce(), ball.getMinBounceVelocity());
        mBallOnGround =
            surface(std::min(ball.getFriction(), ground.getFriction()),
                    std::min(ball.getBounce(), ground.getBounce()),
                    std::max(ball.getMinBounceVelocity(), ground.getMinBounceVelocity()));
        // A solid strand has no material: the ground's alone makes the surface.
        mBoxOnGround =
            surface(ground.getFriction(), ground.getBounce(), ground.getMinBounceVelocity());
        mGeneral = kind == GENERAL_WALL;
        if (mGeneral) {
            dGeomSetCategoryBits(mGround, GROUND_CATEGORY);
            dGeomSetCollideBits(mGround, 0);
        }
        for (size_t i = 0; i < wall.balls.size(); ++i) {
            const Slot& s = wall.balls[i];
            mPositions.push_back(s);
            if (wall.anchored[i]) {
                // Static: nothing of it meets anything, and nothing moves it.
                mBalls.push_back(RawBall{nullptr, nullptr, NO_VELOCITY, nullptr});
                continue;
            }
            dBodyID body = dBodyCreate(mWorld);
            dMass m;
            dMassSetSphereTotal(&m, MASS, RADIUS);
            dBodySetMass(body, &m);
            dBodySetPosition(body, s.x, s.y, 0);
            if (wall.angles[i] != 0.0f) {
                dMatrix3 r;
                dRFromAxisAndAngle(r, 0, 0, 1, wall.angles[i]);
                dBodySetRotation(body, r);
            }
            dGeomID geom = dCreateSphere(mSpace, RADIUS);
            dGeomSetBody(geom, body);
            if (mGeneral) {
                dGeomSetCategoryBits(geom, BALL_CATEGORY);
                dGeomSetCollideBits(geom, BALL_COLLIDE);
            }
            mBodies.push_back(body);
            // ODE keeps a body's position, velocity and rotation where these point for the
            // body's life.
            mBalls.push_back(RawBall{body, dBodyGetPosition(body), dBodyGetLinearVel(body),
                                     dBodyGetRotation(body)});
        }
        if (!mGeneral) {
            return;
        }
        for (const Link& l : mLinks) {
            dBodyID body = dBodyCreate(mWorld);
            dMass m;
            dMassSetBoxTotal(&m, 1, 1, 1, 1);
            dBodySetMass(body, &m);
            // Pushes on a solid strand are dropped, gravity's too.
            dBodySetGravityMode(body, 0);
            dGeomID box = dCreateBox(mSpace, 1, 1, 1);
            dGeomSetBody(box, body);
            dGeomSetCategoryBits(box, STRAND_CATEGORY);
            dGeomSetCollideBits(box, STRAND_COLLIDE);
            mStrands.push_back(RawStrand{body, box, l.a, l.b});
            follow(mStrands.back());
        }
        for (const Link& l : wall.climbs) {
            dBodyID body = dBodyCreate(mWorld);
            dMass m;
            dMassSetSphereTotal(&m, MASS, RADIUS);
            dBodySetMass(body, &m);
            dBodySetPosition(body, wall.balls[l.a].x, wall.balls[l.a].y, 0);
            // A climber's gravity goes to its strand's ends.
            dBodySetGravityMode(body, 0);
            dGeomID geom = dCreateSphere(mSpace, RADIUS);
            dGeomSetBody(geom, body);
            dGeomSetCategoryBits(geom, CLIMBER_CATEGORY);
            dGeomSetCollideBits(geom, 0);
            mBodies.push_back(body);
            mClimbers.push_back(RawClimber{RawBall{body, dBodyGetPosition(body),
                                                   dBodyGetLinearVel(body), dBodyGetRotation(body)},
                                           l.a, l.b, 0.0f});
        }
    }
    ~RawWall() {
        dJointGroupDestroy(mContacts);
        dSpaceDestroy(mSpace);
        dWorldDestroy(mWorld);
    }

    // Kept out of line so that profilers show the raw step on its own.
    __attribute__((noinline)) void tick() {
        if (mGeneral) {
            tickGeneral();
            return;
        }
        // The layer's order: its step walks its table (ground, balls, springs) from the back,
        // and the order in which forces reach a body decides the low bits of their sum.
        for (auto l = mLinks.rbegin(); l != mLinks.rend(); ++l) {
            applySpring(mBalls[l->a], mBalls[l->b], mPositions[l->a], mPositions[l->b]);
        }
        for (auto it = mBalls.rbegin(); it != mBalls.rend(); ++it) {
            flatten(*it);
        }
        dJointGroupEmpty(mContacts);
        dSpaceCollide(mSpace, this, &RawWall::nearCallback);
        dWorldQuickStep(mWorld, 1.0);
        for (size_t i = 0; i < mBalls.size(); ++i) {
            const dReal* p = mBalls[i].position;
            mPositions[i] = Slot{static_cast<float>(p[0]), static_cast<float>(p[1])};
        }
    }

    // The general wall: the layer's table is the ground, the balls, the strands and the climbers.
    __attribute__((noinline)) void tickGeneral() {
        // A climber's gravity, on the strand's ends by how far it has climbed (its x is 0).
        const float climberGravity = GRAVITY * (CLIMBER_MASS / 40.0f);
        for (auto c = mClimbers.rbegin(); c != mClimbers.rend(); ++c) {
            const float p = c->progress;
            pushIfLive(mBalls[c->from].body, climberGravity * (1.0f - p));
            pushIfLive(mBalls[c->to].body, climberGravity * p);
            flatten(c->ball);
            climb(*c);
        }
        for (auto l = mStrands.rbegin(); l != mStrands.rend(); ++l) {
            const RawBall& a = mBalls[l->a];
            const RawBall& b = mBalls[l->b];
            if (a.body != nullptr && b.body != nullptr) {
                applySpring(a, b, mPositions[l->a], mPositions[l->b]);
            } else {
                applyAnchoredSpring(a, b, mPositions[l->a], mPositions[l->b]);
            }
            follow(*l);
        }
        for (auto it = mBalls.rbegin(); it != mBalls.rend(); ++it) {
            if (it->body != nullptr) {
                flatten(*it);
            }
        }
        dJointGroupEmpty(mContacts);
        dSpaceCollide(mSpace, this, &RawWall::nearCallbackGeneral);
        dWorldQuickStep(mWorld, 1.0);
        for (size_t i = 0; i < mBalls.size(); ++i) {
            if (mBalls[i].body != nullptr) {
                const dReal* p = mBalls[i].position;
                mPositions[i] = Slot{static_cast<float>(p[0]), static_cast<float>(p[1])};
            }
        }
    }

    int unturnedBalls() const {
        int count = 0;
        for (dBodyID body : mBodies) {
            double angle;
            count += isUnturned(dBodyGetRotation(body), angle) ? 1 : 0;
        }
        return count;
    }

    std::vector<BallState> state() const {
        std::vector<BallState> balls;
        for (dBodyID body : mBodies) {
            balls.emplace_back(body);
        }
        return balls;
    }

    // Over the bodies the layer's wallBalls gives: the balls that move, and the climbers.
    double meanHeight() const {
        double sum = 0;
        for (dBodyID body : mBodies) {
            sum += static_cast<float>(dBodyGetPosition(body)[1]);
        }
        return sum / mBodies.size();
    }

private:
    static dSurfaceParameters surface(float friction, float bounce, float bounceSpeed) {
        dSurfaceParameters s;
        std::memset(&s, 0, sizeof(s));
        s.mode = dContactApprox1_1 | dContactApprox1_2 | dContactBounce | dContactFDir1;
        s.mu = friction;
        s.bounce = bounce;
        s.bounce_vel = bounceSpeed;
        return s;
    }

    // A body's position back on z = 0, its rotation about z only.
    static void flatten(const RawBall& ball) {
        dBodyID body = ball.body;
        const dReal* p = ball.position;
        dBodySetPosition(body, p[0], p[1], 0);
        double angle;
        if (isUnturned(ball.rotation, angle)) {
            dBodySetRotation(body, UNTURNED);
        } else {
            dMatrix3 flat;
            dRFromAxisAndAngle(flat, 0, 0, 1, angle);
            dBodySetRotation(body, flat);
        }
    }

    static void pushIfLive(dBodyID body, float fy) {
        if (body != nullptr) {
            dBodyAddForce(body, 0, fy, 0);
        }
    }

    // NolpStrand::followBalls: the box between its balls, along them, unmoving.
    void follow(const RawStrand& strand) {
        const Slot& p1 = mPositions[strand.a];
        const Slot& p2 = mPositions[strand.b];
        const float dx = p2.x - p1.x;
        const float dy = p2.y - p1.y;
        float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0f) || !std::isfinite(length)) {
            length = 1.0f;
        }
        dGeomBoxSetLengths(strand.box, length, SOLID_WIDTH, 1.0f);
        float angle = dx != 0.0f ? std::atan(dy / dx) : QUARTER_TURN;
        if (!std::isfinite(angle)) {
            angle = 0.0f;
        }
        if (angle == 0.0f) {
            dBodySetRotation(strand.body, UNTURNED);
        } else {
            dMatrix3 r;
            dRFromAxisAndAngle(r, 0, 0, 1, angle);
            dBodySetRotation(strand.body, r);
        }
        dBodySetPosition(strand.body, (p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f, 0);
        dBodySetLinearVel(strand.body, 0, 0, 0);
    }

    // NolpBall::climbStep's motion, turning back at either end.
    void climb(RawClimber& c) {
        const Slot& from = mPositions[c.from];
        const Slot& to = mPositions[c.to];
        const float ex = to.x - from.x;
        const float ey = to.y - from.y;
        const float length = std::sqrt(ex * ex + ey * ey);
        const bool along = length > 0.0f && std::isfinite(length);
        const float progress =
            along ? std::min(1.0f, (length * c.progress + CLIMB_STEP) / length) : 1.0f;
        const float inverse = along ? 1.0f / length : 0.0f;
        dBodyID body = c.ball.body;
        if (along) {
            dBodySetLinearVel(body, ex * inverse * CLIMB_SPEED, ey * inverse * CLIMB_SPEED, 0);
        } else {
            dBodySetLinearVel(body, 0, 0, 0);
        }
        dBodySetPosition(body, from.x + ex * progress, from.y + ey * progress, 0);
        if (progress >= 1.0f) {
            std::swap(c.from, c.to);
            c.progress = 0.0f;
        } else {
            c.progress = progress;
        }
    }

    // A spring with a static end: only the other end is pushed, spring force first.
    static void applyAnchoredSpring(const RawBall& ball0, const RawBall& ball1, const Slot& p0,
                                    const Slot& p1) {
        float dx = p0.x - p1.x;
        float dy = p0.y - p1.y;
        float length = std::sqrt(dx * dx + dy * dy);
        float f = (length - REST_LENGTH) * SPRING_K;
        f = std::max(-MAX_FORCE, std::min(MAX_FORCE, f));
        float ux = length != 0 ? dx / length : 0;
        float uy = length != 0 ? dy / length : 0;
        float dvx = static_cast<float>(ball0.velocity[0]) - static_cast<float>(ball1.velocity[0]);
        float dvy = static_cast<float>(ball0.velocity[1]) - static_cast<float>(ball1.velocity[1]);
        const RawBall& live = ball0.body != nullptr ? ball0 : ball1;
        const float sign = ball0.body != nullptr ? -1.0f : 1.0f;
        dBodyAddForce(live.body, sign * (f * ux), sign * (f * uy), 0);
        if ((dvx == 0 && dvy == 0) || length == 0) {
            return;
        }
        float scale = DAMPING * std::fabs(dvx * ux + dvy * uy);
        float Dx = dvx * scale;
        float Dy = dvy * scale;
        float limit = 0.15f * std::fabs(f);
        float dl = std::sqrt(Dx * Dx + Dy * Dy);
        if (dl > limit) {
            float dvl = std::sqrt(dvx * dvx + dvy * dvy);
            Dx = dvx / dvl * limit;
            Dy = dvy / dvl * limit;
        }
        if (Dx != 0 || Dy != 0) {
            dBodyAddForce(live.body, sign * Dx, sign * Dy, 0);
        }
    }

    static void applySpring(const RawBall& ball0, const RawBall& ball1, const Slot& p0,
                            const Slot& p1) {
        dBodyID b0 = ball0.body;
        dBodyID b1 = ball1.body;
        float dx = p0.x - p1.x;
        float dy = p0.y - p1.y;
        float length = std::sqrt(dx * dx + dy * dy);
        float f = (length - REST_LENGTH) * SPRING_K;
        f = std::max(-MAX_FORCE, std::min(MAX_FORCE, f));
        float ux = length != 0 ? dx / length : 0;
        float uy = length != 0 ? dy / length : 0;
        const dReal* v0 = ball0.velocity;
        const dReal* v1 = ball1.velocity;
        // Each velocity as a float first, as a body keeps it.
        float dvx = static_cast<float>(v0[0]) - static_cast<float>(v1[0]);
        float dvy = static_cast<float>(v0[1]) - static_cast<float>(v1[1]);
        // Adding forces changes no velocity: every push is known before the first call, and
        // made as ODE takes it, so that nothing kept across a call needs converting after it.
        if ((dvx == 0 && dvy == 0) || length == 0) {
            const double pushes[4] = {-f * ux, -f * uy, f * ux, f * uy};
            dBodyAddForce(b0, pushes[0], pushes[1], 0);
            dBodyAddForce(b1, pushes[2], pushes[3], 0);
            return;
        }
        float scale = DAMPING * std::fabs(dvx * ux + dvy * uy);
        float Dx = dvx * scale;
        float Dy = dvy * scale;
        float limit = 0.15f * std::fabs(f);
        float dl = std::sqrt(Dx * Dx + Dy * Dy);
        if (dl > limit) {
            float dvl = std::sqrt(dvx * dvx + dvy * dvy);
            Dx = dvx / dvl * limit;
            Dy = dvy / dvl * limit;
        }
        const double pushes[8] = {-f * ux, -f * uy, f * ux, f * uy, -Dx, -Dy, Dx, Dy};
        dBodyAddForce(b0, pushes[0], pushes[1], 0);
        dBodyAddForce(b1, pushes[2], pushes[3], 0);
        dBodyAddForce(b0, pushes[4], pushes[5], 0);
        dBodyAddForce(b1, pushes[6], pushes[7], 0);
    }

    static void nearCallback(void* data, dGeomID o1, dGeomID o2) {
        RawWall* self = static_cast<RawWall*>(data);
        dContactGeom contacts[4];
        const int count = dCollide(o1, o2, 4, contacts, sizeof(dContactGeom));
        if (count == 0) {
            return;
        }
        const bool ground = o1 == self->mGround || o2 == self->mGround;
        const dSurfaceParameters& surface = ground ? self->mBallOnGround : self->mBallOnBall;
        dBodyID b1 = dGeomGetBody(o1);
        dBodyID b2 = dGeomGetBody(o2);
        for (int i = 0; i < count; ++i) {
            // Every field ODE reads is written: the surface's other values are read only under
            // their mode bits, which are clear.
            dContact c;
            c.surface = surface;
            c.geom = contacts[i];
            c.fdir1[0] = -contacts[i].normal[1];
            c.fdir1[1] = contacts[i].normal[0];
            c.fdir1[2] = 0;
            c.fdir1[3] = 0;
            dJointID joint = dJointCreateContact(self->mWorld, self->mContacts, &c);
            dJointAttach(joint, b1, b2);
        }
    }

    // The general wall's pairs: ball and ball, ball and ground, strand and ground.
    static void nearCallbackGeneral(void* data, dGeomID o1, dGeomID o2) {
        RawWall* self = static_cast<RawWall*>(data);
        dContactGeom contacts[4];
        const int count = dCollide(o1, o2, 4, contacts, sizeof(dContactGeom));
        if (count == 0) {
            return;
        }
        const dSurfaceParameters* surface = &self->mBallOnBall;
        if (o1 == self->mGround || o2 == self->mGround) {
            const dGeomID other = o1 == self->mGround ? o2 : o1;
            surface =
                dGeomGetClass(other) == dBoxClass ? &self->mBoxOnGround : &self->mBallOnGround;
        }
        dBodyID b1 = dGeomGetBody(o1);
        dBodyID b2 = dGeomGetBody(o2);
        for (int i = 0; i < count; ++i) {
            dContact c;
            c.surface = *surface;
            c.geom = contacts[i];
            c.fdir1[0] = -contacts[i].normal[1];
            c.fdir1[1] = contacts[i].normal[0];
            c.fdir1[2] = 0;
            c.fdir1[3] = 0;
            dJointID joint = dJointCreateContact(self->mWorld, self->mContacts, &c);
            dJointAttach(joint, b1, b2);
        }
    }

    dWorldID mWorld;
    dSpaceID mSpace;
    dJointGroupID mContacts;
    dGeomID mGround;
    dSurfaceParameters mBallOnBall;
    dSurfaceParameters mBallOnGround;
    dSurfaceParameters mBoxOnGround;
    bool mGeneral = false;
    std::vector<RawStrand> mStrands;
    std::vector<RawClimber> mClimbers;
    std::vector<dBodyID> mBodies;
    std::vector<RawBall> mBalls;
    std::vector<Slot> mPositions;
    std::vector<Link> mLinks;
};

struct OdeLibrary {
    OdeLibrary() {
        Tesk::keepFreedMemoryInProcess();
        dInitODE2(0);
    }
    ~OdeLibrary() { dCloseODE(); }
};
OdeLibrary gOde;

// On a shared machine the fastest of several repetitions (--benchmark_repetitions) is the
// steadiest figure: other load only ever adds time.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// Both scenes settle first, and both time the same number of ticks after that: the wall never
// quite stops moving, so only equal tick counts compare the same states (the mean_y counters
// then agree).
const int SETTLE_TICKS = 200;
const int TIMED_TICKS = 200;
// Fewer ticks are counted than timed: callgrind runs the counted ticks about fifty times slower.
const int COUNTED_TICKS = 40;
const int WALL_SIZES[] = {100, 300, 1000, 3000};
const double LAYER_GOAL = 1.05;
// The argument that makes this program count one stretch for callgrind:
// "layer:<wall>:N" or "raw:<wall>:N".
const char* const COUNT_ARGUMENT = "--zv-count-ticks=";

// The wall's balls in the world's table (the ground and the springs left out).
std::vector<PhysTesk::Body*> wallBalls(PhysTesk::World& world) {
    std::vector<PhysTesk::Body*> balls;
    for (int i = 0; i < world.getBodyCount(); ++i) {
        PhysTesk::Body* body = world.getBody(i);
        if (!body->isSpring() && !body->isStatic()) {
            balls.push_back(body);
        }
    }
    return balls;
}

// The mean height of the wall's balls.
double meanHeight(PhysTesk::World& world) {
    double sum = 0;
    const std::vector<PhysTesk::Body*> balls = wallBalls(world);
    for (PhysTesk::Body* ball : balls) {
        sum += ball->getPosition().y;
    }
    return balls.empty() ? 0.0 : sum / balls.size();
}

void BM_LayerTick(benchmark::State& state) {
    LayerWall wall(static_cast<int>(state.range(0)), WallKind(state.range(1)));
    PhysTesk::World& world = wall.world;
    for (int i = 0; i < SETTLE_TICKS; ++i) {
        world.tick(true, 1.0f);
    }
    ZV_COUNT_TOGGLE();
    for (auto _ : state) {
        world.tick(true, 1.0f);
    }
    ZV_COUNT_TOGGLE();
    // The wall's mean height: the same in both benchmarks when they simulate the same thing.
    state.counters["mean_y"] = meanHeight(world);
}
// The second argument is the wall: 0 turned, 1 on the slope, 2 the level wall, 3 the general
// wall.
BENCHMARK(BM_LayerTick)
    ->Iterations(TIMED_TICKS)
    ->ArgsProduct({{100, 300, 1000, 3000}, {TURNED_WALL, SLOPE_WALL, LEVEL_WALL, GENERAL_WALL}})
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

void BM_RawOdeTick(benchmark::State& state) {
    RawWall wall(static_cast<int>(state.range(0)), WallKind(state.range(1)));
    for (int i = 0; i < SETTLE_TICKS; ++i) {
        wall.tick();
    }
    ZV_COUNT_TOGGLE();
    for (auto _ : state) {
        wall.tick();
    }
    ZV_COUNT_TOGGLE();
    state.counters["mean_y"] = wall.meanHeight();
}
BENCHMARK(BM_RawOdeTick)
    ->Iterations(TIMED_TICKS)
    ->ArgsProduct({{100, 300, 1000, 3000}, {TURNED_WALL, SLOPE_WALL, LEVEL_WALL, GENERAL_WALL}})
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

void BM_WorldCopy(benchmark::State& state) {
    PhysTesk::World world;
    buildLayerWall(world, static_cast<int>(state.range(0)), TURNED_WALL);
    for (int i = 0; i < 10; ++i) {
        world.tick(true, 1.0f);
    }
    for (auto _ : state) {
        std::unique_ptr<PhysTesk::World> copy(world.clone(nullptr));
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
// The game keeps at most five undo points and drops the oldest for a new one: in that steady
// state a copy reuses the memory of the one it replaces instead of taking fresh pages.
void BM_WorldCopyKeepingUndoPoints(benchmark::State& state) {
    PhysTesk::World world;
    buildLayerWall(world, static_cast<int>(state.range(0)), TURNED_WALL);
    for (int i = 0; i < 10; ++i) {
        world.tick(true, 1.0f);
    }
    std::unique_ptr<PhysTesk::World> points[5];
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        points[next].reset();
        state.ResumeTiming();
        points[next].reset(world.clone(nullptr));
        next = (next + 1) % 5;
    }
}
BENCHMARK(BM_WorldCopyKeepingUndoPoints)
    ->Arg(1000)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorldCopy)
    ->Arg(1000)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

// What a run of the counted ticks leaves to compare.
struct WallEnd {
    std::vector<BallState> balls;
    double meanHeight = 0.0;
    // Balls unturned at the end (raw side only).
    int unturnedBalls = 0;
};

// Ticks a settled wall of n bodies COUNTED_TICKS times between start and stop (through the layer
// or straight on ODE); end, when given, gets the wall as the ticks leave it.
template <typename Start, typename Stop>
void countedTicks(bool layer, WallKind kind, int n, Start start, Stop stop, WallEnd* end) {
    if (layer) {
        LayerWall wall(n, kind);
        PhysTesk::World& world = wall.world;
        for (int i = 0; i < SETTLE_TICKS; ++i) {
            world.tick(true, 1.0f);
        }
        start();
        for (int i = 0; i < COUNTED_TICKS; ++i) {
            world.tick(true, 1.0f);
        }
        stop();
        if (end != nullptr) {
            for (PhysTesk::Body* ball : wallBalls(world)) {
                end->balls.emplace_back(ball->getOdeId());
            }
            end->meanHeight = meanHeight(world);
        }
        return;
    }
    RawWall wall(n, kind);
    for (int i = 0; i < SETTLE_TICKS; ++i) {
        wall.tick();
    }
    start();
    for (int i = 0; i < COUNTED_TICKS; ++i) {
        wall.tick();
    }
    stop();
    if (end != nullptr) {
        end->unturnedBalls = wall.unturnedBalls();
        end->balls = wall.state();
        end->meanHeight = wall.meanHeight();
    }
}

std::string countArgument(bool layer, WallKind kind, int n) {
    return std::string(COUNT_ARGUMENT) + (layer ? "layer:" : "raw:") + wallName(kind) + ":" +
           std::to_string(n);
}

// The instructions of the counted ticks; false when they could not be counted. The wall as the
// ticks leave it goes to end: from the counted run itself when it runs in this process, from a
// run of the same ticks otherwise.
bool countTicks(InstructionCounter& counter, bool layer, WallKind kind, int n,
                uint64_t& instructions, WallEnd& end, std::string& error) {
    bool ended = false;
    const bool counted = counter.count(
        [&](const std::function<void()>& start, const std::function<void()>& stop) {
            countedTicks(layer, kind, n, start, stop, &end);
            ended = true;
        },
        {countArgument(layer, kind, n)}, instructions, error);
    if (!ended) {
        countedTicks(
            layer, kind, n, [] {}, [] {}, &end);
    }
    return counted;
}

// The first ball (by its place in the wall) whose end differs between the two walls, or -1.
int firstDifferentBall(const WallEnd& layer, const WallEnd& raw) {
    if (layer.balls.size() != raw.balls.size()) {
        return 0;
    }
    for (size_t i = 0; i < layer.balls.size(); ++i) {
        if (!(layer.balls[i] == raw.balls[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    // The child that callgrind counts: one stretch, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], COUNT_ARGUMENT, std::strlen(COUNT_ARGUMENT)) == 0) {
            for (bool layer : {true, false}) {
                for (WallKind kind : WALL_KINDS) {
                    for (int n : WALL_SIZES) {
                        if (countArgument(layer, kind, n) == argv[i]) {
                            countedTicks(layer, kind, n, InstructionCounter::startCounting,
                                         InstructionCounter::stopCounting, nullptr);
                            return 0;
                        }
                    }
                }
            }
            std::fprintf(stderr, "bad %s\n", argv[i]);
            return 2;
        }
    }
    benchmark::Initialize(&argc, argv);
    VerdictReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    InstructionCounter counter;
    std::printf("physics layer against raw ODE on the spring walls: %s\n",
                counter.describe().c_str());
    if (counter.method() == InstructionCounter::NONE) {
        std::printf("layer / raw ODE by instructions: not measured, goal not checked\n");
    }
    for (WallKind kind : WALL_KINDS) {
        for (int n : WALL_SIZES) {
            // Both sides must end with the same wall, or their counts compare nothing.
            WallEnd layerEnd;
            WallEnd rawEnd;
            uint64_t layer = 0;
            uint64_t raw = 0;
            std::string error;
            // Both sides run, counted or not: their ends are compared either way.
            const bool layerCounted = countTicks(counter, true, kind, n, layer, layerEnd, error);
            const bool rawCounted = countTicks(counter, false, kind, n, raw, rawEnd, error);
            const bool counted = layerCounted && rawCounted && raw > 0;
            const int differs = firstDifferentBall(layerEnd, rawEnd);
            const std::string wall =
                std::string("the ") + wallName(kind) + " wall of " + std::to_string(n) + " bodies";
            std::printf("%s after the counted ticks: mean height layer %.3f, raw ODE %.3f; %.1f %% "
                        "of the balls turned; ",
                        wall.c_str(), layerEnd.meanHeight, rawEnd.meanHeight,
                        100.0 - 100.0 * rawEnd.unturnedBalls / n);
            if (differs >= 0) {
                std::printf("NOT THE SAME WALL (ball %d differs)\n", differs);
                reporter.failures.push_back(wall + ": the layer and raw ODE end differently");
                continue;
            }
            std::printf("the same wall, bit for bit\n");
            if (counter.method() == InstructionCounter::NONE) {
                continue;
            }
            if (!counted) {
                reporter.failures.push_back("layer / raw ODE on " + wall + ": " + error);
                continue;
            }
            std::printf("instructions per tick on %s: layer %.0f, raw ODE %.0f\n", wall.c_str(),
                        double(layer) / COUNTED_TICKS, double(raw) / COUNTED_TICKS);
            const std::string what = "physics layer / raw ODE on " + wall + " (instructions of " +
                                     std::to_string(COUNTED_TICKS) + " ticks)";
            reporter.goal(what.c_str(), double(layer) / double(raw), LAYER_GOAL);
        }
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
