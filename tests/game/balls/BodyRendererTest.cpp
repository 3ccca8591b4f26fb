// The body renderers on a recording renderer: where and how large each body's images land on
// the screen, in which colour and mode, and what is not drawn (off screen, no image, no line).
#include "engine/scene/Camera.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/Explosion.h"
#include "game/balls/GeometryRenderer.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpBallRenderer.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/NolpStrandRenderer.h"
#include "game/balls/RendererFactory.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/Body.h"
#include "physics/World.h"

#include "tests/game/balls/StrandTestKit.h"
#include "tests/game/effects/ParticleTestKit.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/OdeTestEnvironment.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/TestAssert.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using TeskLib::Vector2;

namespace {

constexpr float PI = 3.14159265f;
constexpr float TOLERANCE = 1e-3f;

// Where a point of the image of a recorded drawImage lands on the screen.
Vector2 onScreen(const RecordingGraphics::Call* call, float x, float y) {
    auto p = call->transform.apply(x, y);
    return Vector2(p.first, p.second);
}

#define EXPECT_NEAR_POINT(expected, actual, tolerance)                                             \
    do {                                                                                           \
        const Vector2 e_ = (expected);                                                             \
        const Vector2 a_ = (actual);                                                               \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                                                        \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                                                        \
    } while (0)

class BodyRendererTest : public ::testing::Test {
protected:
    balltest::FactoryScope factories;
    BodyRendererTest() {
        env.setGraphics(&graphics);
        env.setResourceManager(&resources);
        resources.addImage("IMAGE_GLOBAL_CIRCLE_GEOM", 64, 64);
        resources.addImage("IMAGE_GLOBAL_RECTANGLE_GEOM", 32, 16);
        resources.addImage("IMAGE_NOLP_BALL", 64, 64);
        resources.addImage("IMAGE_STRAND", 16, 64);
        resources.addImage("IMAGE_STRAND_OFF", 16, 64);
        resources.addImage("IMAGE_STRAND_BURNT", 16, 64);
    }

    void TearDown() override { balltest::deleteInLevelOrder(strands, bodies); }

    // A body of the test, in the world when asked.
    template <typename T> T* keep(T* body, bool inWorld = false) {
        bodies.push_back(body);
        if (inWorld) {
            EXPECT_TRUE(world->add(body));
        }
        return body;
    }

    // A ball type 30 units wide with a strand 20 units thick between lengths 30 and 130.
    BallTemplate* makeType(int size = 30) {
        types.push_back(balltest::springType());
        BallTemplate* t = types.back().get();
        t->shapeWidth = size;
        t->shapeHeight = size;
        t->strandThickness = 20.0f;
        t->strandInactiveImage = "IMAGE_STRAND_OFF";
        t->strandBurntImage = "IMAGE_STRAND_BURNT";
        return t;
    }

    NolpBall* ball(const BallTemplate* type, float x, float y) {
        NolpBall* b = keep(new NolpBall("", type));
        b->setPosition(x, y);
        return b;
    }

    // A strand from (x0, y0) to (x1, y1) whose balls are of the type (the second ball of type2
    // when given).
    NolpStrand* strand(const BallTemplate* type, float x0, float y0, float x1, float y1,
                       const BallTemplate* type2 = nullptr) {
        NolpStrand* s =
            new NolpStrand(type, ball(type, x0, y0), ball(type2 ? type2 : type, x1, y1));
        strands.push_back(s);
        return s;
    }

    void drawStrand(NolpStrand* s) {
        graphics.clear();
        NolpStrandRenderer renderer;
        renderer.draw(&graphics, &camera, s);
    }

    // The on-screen width of a strand image drawn by the call (its x extent; strand images are
    // always drawn their whole width).
    static float drawnWidth(const RecordingGraphics::Call* call) {
        const float halfWidth =
            static_cast<float>(static_cast<const Tesk::Image*>(call->object)->getWidth()) / 2;
        return (onScreen(call, halfWidth, 0) - onScreen(call, -halfWidth, 0)).length();
    }

    FakeEnvironment env;
    RecordingGraphics graphics{800, 600};
    particletest::TestResources resources;
    FakeGameServices game;
    Tesk::Camera camera{"camera"};
    std::unique_ptr<PhysTesk::World> world = std::make_unique<PhysTesk::World>();
    std::vector<std::unique_ptr<BallTemplate>> types;
    std::vector<PhysTesk::Body*> bodies;
    std::vector<NolpStrand*> strands;
};

// --- geometry ---

TEST_F(BodyRendererTest, GeometryColourTellsStaticMovingAndAutoDisabledBodies) {
    struct Case {
        const char* what;
        bool isStatic;
        bool disabled;
        uint32_t color;
    } cases[] = {
        {"static", true, false, 0x8FFFFF00},
        {"moving", false, false, 0x8F00FF00},
        {"auto-disabled", false, true, 0x8FFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysTesk::Body* body = keep(new PhysTesk::Body("b", 1));
        body->setIsStatic(c.isStatic);
        ASSERT_TRUE(body->addCircleGeom(10, c.isStatic ? 0 : 1, 0, 0, 0));
        ASSERT_TRUE(world->add(body));
        if (c.disabled) {
            body->setDisabled(true);
        }
        graphics.clear();
        GeometryRenderer renderer;
        renderer.draw(&graphics, &camera, body);
        ASSERT_EQ(1, graphics.count("drawImage"));
        const RecordingGraphics::Call* image = graphics.named("drawImage")[0];
        EXPECT_EQ(c.color, image->color);
        EXPECT_TRUE(image->colorization);
        EXPECT_FALSE(graphics.isColorizationEnabled());
        EXPECT_EQ(0, graphics.getTransformDepth());
    }
}

TEST_F(BodyRendererTest, GeometryShapesFillTheirWorldSizeAtTheirPlaceAndAngle) {
    camera.setZoom(2.0f); // two screen pixels per world unit
    camera.setPosition(100, 0);
    // A static box turned by the body, offset from the body's position.
    PhysTesk::Body* box = keep(new PhysTesk::Body("box", 1));
    box->setIsStatic(true);
    ASSERT_TRUE(box->addRectangleGeom(40, 20, 1, 0, 30, 0, 0));
    box->setPosition(100, 0);
    box->setRotation(PI / 2);
    ASSERT_TRUE(world->add(box));
    // A moving body of two circles, each wrapped in a transform around the centre of mass.
    PhysTesk::Body* pair = keep(new PhysTesk::Body("pair", 2));
    ASSERT_TRUE(pair->addCircleGeom(10, 1, -20, 0, 0));
    ASSERT_TRUE(pair->addCircleGeom(5, 1, 20, 0, 0));
    pair->setPosition(150, 50);
    ASSERT_TRUE(world->add(pair));

    GeometryRenderer renderer;
    renderer.draw(&graphics, &camera, box);
    renderer.draw(&graphics, &camera, pair);
    auto images = graphics.named("drawImage");
    ASSERT_EQ(3u, images.size());
    // The box: centre at world (100, 30), screen (400, 240); 40 long along the body's angle
    // (up on the screen), 20 across.
    EXPECT_NEAR_POINT(Vector2(400, 240), onScreen(images[0], 0, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(400, 200), onScreen(images[0], 16, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(420, 240), onScreen(images[0], 0, 8), TOLERANCE);
    // The circles at world (130, 50) and (170, 50), radii 10 and 5.
    EXPECT_NEAR_POINT(Vector2(460, 200), onScreen(images[1], 0, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(480, 200), onScreen(images[1], 32, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(540, 200), onScreen(images[2], 0, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(550, 200), onScreen(images[2], 32, 0), TOLERANCE);
}

TEST_F(BodyRendererTest, GeometryAngleTurnsBothWays) {
    for (float angle : {0.0f, PI / 2, -PI / 3, 3 * PI / 4, -3 * PI / 4}) {
        SCOPED_TRACE(angle);
        PhysTesk::Body* box = keep(new PhysTesk::Body("box", 1));
        box->setIsStatic(true);
        ASSERT_TRUE(box->addRectangleGeom(40, 20, 1, 0, 0, 0, 0));
        box->setRotation(angle);
        ASSERT_TRUE(world->add(box));
        graphics.clear();
        GeometryRenderer renderer;
        renderer.draw(&graphics, &camera, box);
        ASSERT_EQ(1, graphics.count("drawImage"));
        // The box's long axis points along the angle, counter-clockwise on the screen (y down).
        EXPECT_NEAR_POINT(Vector2(400 + 20 * std::cos(angle), 300 - 20 * std::sin(angle)),
                          onScreen(graphics.named("drawImage")[0], 16, 0), TOLERANCE);
    }
}

TEST_F(BodyRendererTest, GeometryLinesCrossTheVisibleArea) {
    struct Case {
        const char* what;
        Vector2 point, normal;
        std::vector<double> line; // x0, y0, x1, y1
    } cases[] = {
        {"ground", Vector2(0, -100), Vector2(0, 1), {0, 400, 800, 400}},
        {"wall", Vector2(50, 0), Vector2(1, 0), {450, 0, 450, 600}},
        {"slope", Vector2(0, 0), Vector2(-1, 1), {0, 700, 800, -100}},
        // The magnitudes decide: comparing signed components (-1 > 1e-7 is false) solved for y
        // through the tiny component and drew a line far from this wall.
        {"steep wall, normal pointing left",
         Vector2(50, 0),
         Vector2(-1, 1e-7f),
         {450, 0, 450, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysTesk::Body* body = keep(new PhysTesk::Body("line", 1));
        body->setIsStatic(true);
        ASSERT_TRUE(body->addLineGeom(c.point, c.normal));
        graphics.clear();
        GeometryRenderer renderer;
        renderer.draw(&graphics, &camera, body);
        ASSERT_EQ(1, graphics.count("drawLine"));
        const RecordingGraphics::Call* line = graphics.named("drawLine")[0];
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.line[i], line->args[i], 1.0) << "coordinate " << i;
        }
        EXPECT_EQ(GeometryRenderer::STATIC_COLOR, line->color);
    }
}

// --- balls ---

TEST_F(BodyRendererTest, BallImageKeepsTheNominalSizeWhateverTheZoom) {
    camera.setZoom(2.0f);
    NolpBall* b = ball(makeType(), 100, 50);
    b->setRotation(PI / 2);
    NolpBallRenderer renderer;
    renderer.draw(&graphics, &camera, b);
    ASSERT_EQ(1, graphics.count("drawImage"));
    const RecordingGraphics::Call* image = graphics.named("drawImage")[0];
    // The position follows the zoom, the 30-unit size does not; turned a quarter to the left.
    EXPECT_NEAR_POINT(Vector2(600, 200), onScreen(image, 0, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(600, 185), onScreen(image, 32, 0), TOLERANCE);
    EXPECT_NEAR_POINT(Vector2(615, 200), onScreen(image, 0, 32), TOLERANCE);
    EXPECT_EQ(0, graphics.getTransformDepth());
}

// --- strands ---

TEST_F(BodyRendererTest, StrandImageRunsFromBallToBall) {
    camera.setZoom(2.0f);
    struct Case {
        Vector2 from, to;
    } cases[] = {
        {Vector2(0, 0), Vector2(60, 40)},
        {Vector2(0, 0), Vector2(-60, 40)},
        {Vector2(10, 50), Vector2(10, -30)},
        {Vector2(0, 0), Vector2(-50, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << ", " << c.to.y);
        drawStrand(strand(makeType(), c.from.x, c.from.y, c.to.x, c.to.y));
        ASSERT_EQ(1, graphics.count("drawImage"));
        const RecordingGraphics::Call* image = graphics.named("drawImage")[0];
        // Bottom row at the first ball, top row at the second.
        EXPECT_NEAR_POINT(camera.worldToScreen(c.from, 0), onScreen(image, 0, 32), TOLERANCE);
        EXPECT_NEAR_POINT(camera.worldToScreen(c.to, 0), onScreen(image, 0, -32), TOLERANCE);
        EXPECT_EQ("drawImage(IMAGE_STRAND, 0, 0, 16, 64)", image->text);
    }
}

TEST_F(BodyRendererTest, StrandThinsAsItStretches) {
    camera.setZoom(2.0f);
    struct Case {
        float length;
        int secondBallSize;
        float width; // on screen, at two pixels per unit
    } cases[] = {
        {10, 30, 2 * 20 * 1.2f},  // below the minimum length
        {30, 30, 2 * 20 * 1.2f},  // at the minimum length
        {80, 30, 2 * 20 * 1.0f},  // halfway
        {130, 30, 2 * 20 * 0.8f}, // at the second maximum
        {200, 30, 2 * 20 * 0.8f}, // beyond it
        {80, 12, 2 * 12 * 1.0f},  // a ball narrower than the strand's thickness
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " " << c.secondBallSize);
        drawStrand(strand(makeType(), 0, 0, c.length, 0, makeType(c.secondBallSize)));
        ASSERT_EQ(1, graphics.count("drawImage"));
        EXPECT_NEAR(c.width, drawnWidth(graphics.named("drawImage")[0]), TOLERANCE);
    }
}

TEST_F(BodyRendererTest, StrandWidthFollowsTheRampAndADisabledStrandGlowsFaintly) {
    struct Case {
        float ramp;
        bool enabled;
        float width; // 80 long: width factor 1, thickness 20
        const char* image;
        bool additive;
        uint32_t color;
    } cases[] = {
        {0.0f, true, 0.0f, "IMAGE_STRAND", false, 0},
        {0.5f, true, 10.0f, "IMAGE_STRAND", false, 0},
        {1.0f, true, 20.0f, "IMAGE_STRAND", false, 0},
        {1.0f, false, 10.0f, "IMAGE_STRAND_OFF", true, 0x3FFFFFFF},
        {0.5f, false, 5.0f, "IMAGE_STRAND_OFF", true, 0x1FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ramp << (c.enabled ? " enabled" : " disabled"));
        NolpStrand* s = strand(makeType(), 0, 0, 80, 0);
        s->setStrengthRamp(c.ramp);
        s->setEnabled(c.enabled);
        drawStrand(s);
        ASSERT_EQ(1, graphics.count("drawImage"));
        const RecordingGraphics::Call* image = graphics.named("drawImage")[0];
        EXPECT_NEAR(c.width, drawnWidth(image), TOLERANCE);
        EXPECT_EQ(c.image, static_cast<const Tesk::Image*>(image->object)->getPath());
        EXPECT_EQ(c.additive, image->drawMode == Tesk::Graphics::DRAW_MODE_ADDITIVE);
        EXPECT_EQ(c.additive, image->colorization);
        if (c.additive) {
            EXPECT_EQ(c.color, image->color);
        }
        EXPECT_EQ(Tesk::Graphics::DRAW_MODE_NORMAL, graphics.getDrawMode());
        EXPECT_FALSE(graphics.isColorizationEnabled());
        EXPECT_EQ(0, graphics.getTransformDepth());
    }
}

TEST_F(BodyRendererTest, HighlightedStrandIsDrawnOnceMoreInTranslucentWhite) {
    NolpStrand* s = strand(makeType(), 0, 0, 80, 0);
    s->setHighlighted(true);
    drawStrand(s);
    auto images = graphics.named("drawImage");
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ(Tesk::Graphics::DRAW_MODE_NORMAL, images[0]->drawMode);
    EXPECT_EQ(Tesk::Graphics::DRAW_MODE_ADDITIVE, images[1]->drawMode);
    EXPECT_TRUE(images[1]->colorization);
    EXPECT_EQ(NolpStrandRenderer::HIGHLIGHT_COLOR, images[1]->color);
    EXPECT_EQ(Tesk::Graphics::DRAW_MODE_NORMAL, graphics.getDrawMode());
    EXPECT_FALSE(graphics.isColorizationEnabled());
}

TEST_F(BodyRendererTest, StrandMoreThanHalfItsLengthOffScreenIsNotDrawn) {
    // The visible area is x in (-400, 400); an 80-unit strand has a margin of 40.
    struct Case {
        float x0;
        bool drawn;
    } cases[] = {
        {390, true},   // middle at 430: 30 beyond the edge
        {400, false},  // middle at 440: exactly 40 beyond, not on screen (strict)
        {440, false},  // wholly off screen
        {-470, true},  // middle at -430 on the left
        {-480, false}, // middle at -440
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        drawStrand(strand(makeType(), c.x0, 0, c.x0 + 80, 0));
        EXPECT_EQ(c.drawn ? 1 : 0, graphics.count("drawImage"));
    }
}

TEST_F(BodyRendererTest, StrandWithoutAUsableImageDrawsNothing) {
    resources.addImage("IMAGE_NARROW", 0, 64);
    resources.addImage("IMAGE_FLAT", 16, 0);
    for (const char* id : {"", "IMAGE_NARROW", "IMAGE_FLAT"}) {
        SCOPED_TRACE(id);
        BallTemplate* t = makeType();
        t->strandImage = id;
        drawStrand(strand(t, 0, 0, 80, 0));
        EXPECT_TRUE(graphics.calls().empty()) << graphics.texts().front();
    }
}

// --- burning strands ---

class StrandFireDrawTest : public StrandWorldTest {
protected:
    // A strand from (0, 0) to (80, 0) lit from one end, after some ticks (an eighth of its
    // length burns per tick). Its balls stay outside the world, so they keep still.
    NolpStrand* burning(bool fromSecond, int ticks) {
        BallTemplate* t = burningType();
        NolpStrand* s = strand(t, ball(t, 0, 0), ball(t, 80, 0), true);
        s->ignite(true, fromSecond ? s->getBall2() : s->getBall1());
        for (int i = 0; i < ticks; ++i) {
            world->tick(true, 1.0f);
        }
        return s;
    }
    void draw(NolpStrand* s) {
        graphics.clear();
        NolpStrandRenderer renderer;
        renderer.draw(&graphics, &camera, s);
    }

    Tesk::Camera camera{"camera"};
};

TEST_F(StrandFireDrawTest, BurningStrandDrawsItsBurntImageThenThePartTheFireHasNotReached) {
    struct Case {
        bool fromSecond;
        float fire;            // where the fire is after two ticks
        int top, height;       // source rows of the intact part (the image is 16 high)
        float nearEnd, farEnd; // x of the intact part's bottom and top rows
    } cases[] = {
        // From the first ball: intact from the fire to the second ball.
        {false, 20, 0, 12, 20, 80},
        // From the second ball: intact from the first ball to the fire.
        {true, 60, 4, 12, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromSecond ? "from the second ball" : "from the first ball");
        NolpStrand* s = burning(c.fromSecond, 2);
        ASSERT_TRUE(s->isBurning());
        ASSERT_NEAR(c.fire, s->getFireEffect()->getPosition().x, TOLERANCE);
        draw(s);
        auto images = graphics.named("drawImage");
        ASSERT_LE(2u, images.size());
        // The burnt image whole, from ball to ball.
        EXPECT_EQ("drawImage(IMAGE_B, 0, 0, 32, 16)", images[0]->text);
        EXPECT_NEAR_POINT(Vector2(400, 300), onScreen(images[0], 0, 8), TOLERANCE);
        EXPECT_NEAR_POINT(Vector2(480, 300), onScreen(images[0], 0, -8), TOLERANCE);
        // Over it the part the fire has not reached.
        const RecordingGraphics::Call* intact = images[1];
        EXPECT_EQ(std::vector<double>({0, double(c.top), 32, double(c.height)}), intact->args);
        const float half = c.height / 2.0f;
        EXPECT_NEAR_POINT(Vector2(400 + c.nearEnd, 300), onScreen(intact, 0, half), TOLERANCE);
        EXPECT_NEAR_POINT(Vector2(400 + c.farEnd, 300), onScreen(intact, 0, -half), TOLERANCE);
        // Then the fire itself.
        EXPECT_LE(1, graphics.count("setZEnabled")) << "the fire is drawn";
    }
}

TEST_F(StrandFireDrawTest, BurningStrandOffScreenDrawsNeitherStrandNorFire) {
    NolpStrand* s = burning(false, 2);
    camera.setPosition(490, 0); // the middle at 40 is 450 left of the centre: 50 beyond the edge
    draw(s);
    EXPECT_TRUE(graphics.calls().empty()) << graphics.texts().front();
    camera.setPosition(470, 0); // 30 beyond the edge, within half the length
    draw(s);
    auto images = graphics.texts("drawImage");
    ASSERT_LE(2u, images.size());
    EXPECT_EQ("drawImage(IMAGE_B, 0, 0, 32, 16)", images[0]);
    EXPECT_EQ("drawImage(IMAGE_A, 0, 0, 32, 12)", images[1]);
    EXPECT_LE(1, graphics.count("setZEnabled")) << "the fire is drawn";
}

// --- the factory ---

TEST_F(BodyRendererTest, BallsStrandsAndExplosionsPointAtTheSharedRenderers) {
    BallTemplate* t = makeType();
    RendererFactory* factory = RendererFactory::instance();
    NolpStrand* s = strand(t, 0, 0, 80, 0);
    NolpBall* ball = s->getBall1();
    EXPECT_EQ(factory->getBallRenderer(), ball->getRenderer());
    EXPECT_EQ(factory->getStrandRenderer(), s->getRenderer());
    EXPECT_EQ(factory->getGeometryRenderer(), Explosion(Vector2(0, 0), 10, 1).getRenderer());
    std::unique_ptr<NolpBall> copy(ball->clone(nullptr));
    EXPECT_EQ(factory->getBallRenderer(), copy->getRenderer());
}

TEST(RendererFactory, UseBeforeCreateAndDoubleCreateAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    EXPECT_FALSE(RendererFactory::exists());
    ZV_EXPECT_ASSERT(RendererFactory::instance());
    RendererFactory::create();
    ZV_EXPECT_ASSERT(RendererFactory::create());
    RendererFactory::destroy();
    EXPECT_FALSE(RendererFactory::exists());
}

// A body made without the factory that gives it its renderer (or, for a ball, its contained
// balls) would be drawn by nobody: a programming error, not a quiet variant.
TEST(RendererFactory, BodiesMadeWithoutTheirFactoriesAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    FakeEnvironment env;
    FakeGameServices game;
    std::unique_ptr<BallTemplate> t = balltest::springType();
    BallFactory::create();
    RendererFactory::create();
    NolpBall("", t.get()); // both factories: fine
    BallFactory::destroy();
    EXPECT_DEATH(NolpBall("", t.get()), "BallFactory");
    EXPECT_EQ(BallFactory::instance(), nullptr) << "the factory itself answers none";
    BallFactory::create();
    RendererFactory::destroy();
    EXPECT_DEATH(NolpBall("", t.get()), "instance.*T = RendererFactory");
    EXPECT_DEATH(Explosion(Vector2(0, 0), 10, 1), "instance.*T = RendererFactory");
    BallFactory::destroy();
}

} // namespace
