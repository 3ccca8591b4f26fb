// A ball scene of the game directory's own types drawn by the OpenGL renderer on a real window
// (Xvfb): a tower of Dobs strung between Pegs on drawn ground geometry, an Ember on top that is
// set alight, and a Dob walking on the ground. The pixels must show the balls, the strands and
// the geometry; the frame is saved as ball-scene.png in the build folder for a look.
#include "engine/core/Graphics.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/World.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/game/balls/BallTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderTest.h"
#include "tests/support/OdeTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the ball window test draws the ball types of the game directory (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;
using TeskLib::Vector2;

namespace {

const uint32_t SKY = 0xFF9CC4E4;

int red(uint32_t p) {
    return int(p >> 16 & 0xFF);
}
int green(uint32_t p) {
    return int(p >> 8 & 0xFF);
}
int blue(uint32_t p) {
    return int(p & 0xFF);
}
// Far enough from the sky colour that something was drawn there.
bool drawnOver(uint32_t p) {
    return std::abs(red(p) - red(SKY)) + std::abs(green(p) - green(SKY)) +
               std::abs(blue(p) - blue(SKY)) >
           60;
}

class BallWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "properties" / "resources.xml.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        enterFolder(ZV_GAME_DIR);
        Tesk::Environment::installXmlFileHooks();
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        MaterialFactory::instance()->addMaterial("ball", new PhysTesk::Material(0.8f, 0.1f, 2, 0));
        MaterialFactory::instance()->addMaterial("rock", new PhysTesk::Material(0.8f, 0.1f, 2, 0));
        MaterialFactory::instance()->addMaterial("strand", new PhysTesk::Material(0.8f, 0, 2, 0));
        EffectsFactory::create("properties/fx.xml");
        ASSERT_TRUE(EffectsFactory::instance()->hasTemplate("strandfire")) << env.logText();
        BallFactory::create();
        RendererFactory::create();
        // Size variances, walk speeds and glances draw from rand: the same scene every run.
        std::srand(1);
        scene = std::make_unique<Tesk::Scene>("balls", true);
        scene->getCamera()->setPosition(0, 250);
        scene->getWorld()->addForceField(
            new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY, Vector2(0, -10), nullptr,
                                           0, 0),
            "gravity");
    }

    void TearDown() override {
        // As the level does it: strands out and detached first, then the balls.
        if (scene) {
            balltest::deleteInLevelOrder(strands, balls);
        }
        scene.reset();
        if (RendererFactory::exists()) {
            RendererFactory::destroy();
        }
        BallFactory::destroy();
        EffectsFactory::destroy();
        if (MaterialFactory::exists()) {
            MaterialFactory::destroy();
        }
        GameFolderTest::TearDown(); // images (and their textures) go while the context exists
        graphics.reset();
    }

    NolpBall* ball(const char* type, float x, float y) {
        NolpBall* b = BallFactory::instance()->createBall(type);
        EXPECT_NE(nullptr, b) << type << "\n" << env.logText();
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(x, y);
        b->setLevelScene(scene.get());
        balls.push_back(b);
        return b;
    }

    NolpStrand* strand(NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(a->getType(), a, b);
        strands.push_back(s);
        return s;
    }

    // Static geometry: the ground (a line and a slab under it) and a ledge.
    void addGeometry() {
        auto* ground = new PhysTesk::Body("ground", 3);
        ground->setIsStatic(true);
        ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
        ground->addRectangleGeom(1000, 40, 20, 0, 0, -20, 0);
        ground->addRectangleGeom(140, 20, 20, 0, 260, 140, 0.15f);
        ground->setMaterial(MaterialFactory::instance()->getMaterial("rock"));
        ground->setRenderer(RendererFactory::instance()->getGeometryRenderer());
        ASSERT_TRUE(scene->getWorld()->add(ground));
        geometry.push_back(ground);
    }

    // Three Pegs on the ground, a triangle of Dobs on them, an Ember on top.
    void buildTower() {
        const float row = 86.6f; // equilateral triangles of side 100
        NolpBall* pegs[3];
        for (int i = 0; i < 3; ++i) {
            pegs[i] = ball("Peg", -250.0f + 100.0f * i, 14);
        }
        NolpBall* a = ball("Dob", -200, 14 + row);
        NolpBall* b = ball("Dob", -100, 14 + row);
        NolpBall* c = ball("Dob", -150, 14 + 2 * row);
        NolpBall* d = ball("Dob", -50, 14 + 2 * row);
        ember = ball("Ember", -100, 14 + 3 * row);
        ASSERT_FALSE(::testing::Test::HasFailure());
        strand(pegs[0], a);
        strand(pegs[1], a);
        strand(pegs[1], b);
        strand(pegs[2], b);
        strand(a, b);
        strand(a, c);
        strand(b, c);
        strand(b, d);
        strand(c, d);
        strand(c, ember);
        strand(d, ember);
        for (NolpBall* x : balls) {
            x->setState(NolpBall::ATTACHED);
        }
        walker = ball("Dob", 120, 40);
        ASSERT_NE(nullptr, walker);
        for (NolpBall* x : balls) {
            ASSERT_TRUE(scene->getWorld()->add(x));
        }
        for (NolpStrand* s : strands) {
            ASSERT_TRUE(scene->getWorld()->add(s));
        }
    }

    void tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            time += 0.02f;
            game.setGameTime(time);
            game.setRealTime(time);
            scene->tick(true, 1.0f);
        }
    }

    // Geometry, strands and balls through their renderers, then the scene's own objects
    // (the balls' effects) over them.
    void frame() {
        graphics->setClearColor(SKY);
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        for (PhysTesk::Body* g : geometry) {
            g->getRenderer()->draw(graphics.get(), camera, g);
        }
        for (NolpStrand* s : strands) {
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (NolpBall* b : balls) {
            b->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), true, -1e9f, 1e9f);
        EXPECT_EQ(0, graphics->getTransformDepth());
        graphics->endFrame();
    }

    Vector2 screenOf(const Vector2& world) {
        return scene->getCamera()->worldToScreen(world, 0.0f);
    }
    uint32_t pixelAt(const Vector2& world) {
        const Vector2 s = screenOf(world);
        return readPixel(*graphics, static_cast<int>(s.x), static_cast<int>(s.y));
    }

    // Flame-coloured pixels (bright orange to yellow) within 100 pixels of a world point.
    int countFlames(const Vector2& world) {
        const std::vector<uint32_t> rgba = readFrame(*graphics, 800, 600);
        const Vector2 c = screenOf(world);
        int n = 0;
        for (int y = std::max(0, int(c.y) - 100); y < std::min(600, int(c.y) + 100); ++y) {
            for (int x = std::max(0, int(c.x) - 100); x < std::min(800, int(c.x) + 100); ++x) {
                const uint32_t p = rgba[size_t(y) * 800 + x] >> 8; // 0xRRGGBB
                n += red(p) > 220 && green(p) > 110 && blue(p) < 140 ? 1 : 0;
            }
        }
        return n;
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::unique_ptr<Tesk::Scene> scene;
    std::vector<PhysTesk::Body*> geometry; // owned by the world
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
    NolpBall* ember = nullptr;
    NolpBall* walker = nullptr;
    float time = 0;
};

TEST_F(BallWindowTest, TowerOnGroundWithAWalkerAndABurningBall) {
    ASSERT_NO_FATAL_FAILURE(addGeometry());
    ASSERT_NO_FATAL_FAILURE(buildTower());
    tick(25);
    // Wide-open eyes, all on the walker.
    for (NolpBall* b : balls) {
        b->lookAt(walker->getPosition());
    }
    // The walker has landed; the level would now set it walking.
    walker->setState(NolpBall::WALKING);
    const Vector2 walkerStart = walker->getPosition();
    frame();
    const int flamesBefore = countFlames(ember->getPosition());
    ember->setOnFire(true);
    tick(75);
    frame();
    EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/ball-scene.png", 800, 600));

    // The fire shows around the burning ball and along its strands.
    EXPECT_GT(countFlames(ember->getPosition()), flamesBefore + 20);
    EXPECT_TRUE(ember->isOnFire());
    // The walker has rolled along the ground.
    EXPECT_GT(std::fabs(walker->getPosition().x - walkerStart.x), 20.0f);
    // Every ball is seen at its centre; the balls are darker than the sky.
    for (NolpBall* b : balls) {
        SCOPED_TRACE(b->getType()->name);
        EXPECT_TRUE(drawnOver(pixelAt(b->getPosition())));
    }
    // Every strand is seen halfway between its balls (away from the balls' own circles).
    for (NolpStrand* s : strands) {
        const Vector2 mid = (s->getBall1()->getPosition() + s->getBall2()->getPosition()) * 0.5f;
        EXPECT_TRUE(drawnOver(pixelAt(mid))) << mid.x << ", " << mid.y;
    }
    // The ground slab is there, tinted yellow: the sky's blue gives way more than its red.
    for (float x : {-350.0f, 0.0f, 350.0f}) {
        const uint32_t p = pixelAt(Vector2(x, -20));
        EXPECT_TRUE(drawnOver(p)) << x;
        EXPECT_GT(blue(SKY) - blue(p), red(SKY) - red(p) + 20) << x;
    }
    // Above the tower and away from everything: the sky.
    EXPECT_FALSE(drawnOver(pixelAt(Vector2(-300, 450))));
}

} // namespace
