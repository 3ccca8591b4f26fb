/*
 * Checks the arrow that circles the middle of the screen and points to the level's exit.
 * `angleTowards` turns the camera and exit positions into an angle, and `draw` uses it both to
 * place the arrow on its circle and to turn it, with a bobbing that follows the game's real time.
 * Nothing is drawn without an exit or when the pointer is switched off.
 */
#include "game/levels/ExitPointer.h"

#include "engine/scene/Camera.h"
#include "game/core/LevelExit.h"

#include "LevelObjectTestKit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using TeskLib::Vector2;

// Angles run from -pi/2 up to 3 pi/2 and are compared without wrapping, so an exit at (-100, -100)
// must give 5 pi/4 and not the equal direction -3 pi/4.
TEST(ExitPointerAngle, TurnsTowardsTheExitAndNeverRightOfCentreForAnExitOnTheLeft) {
    const float pi = 3.14159265f;
    struct Case {
        Vector2 camera, exit;
        float angle;
    } cases[] = {
        {{0, 0}, {100, 0}, 0.0f},
        {{0, 0}, {-100, 0}, pi},
        {{0, 0}, {0, 100}, pi / 2},
        {{0, 0}, {0, -100}, -pi / 2},
        {{0, 0}, {100, 100}, pi / 4},
        {{0, 0}, {-100, 100}, 3 * pi / 4},
        {{0, 0}, {-100, -100}, 5 * pi / 4},
        {{50, 50}, {150, -50}, -pi / 4},
        {{7, 7}, {7, 7}, 0.0f}, // no direction, no NaN
    };
    for (const Case& c : cases) {
        float angle = ExitPointer::angleTowards(c.camera, c.exit);
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.exit.x << "," << c.exit.y;
        if (c.exit.x < c.camera.x) {
            EXPECT_LT(std::cos(angle), 0.0f);
        }
    }
}

class ExitPointerTest : public levelobjtest::LevelObjectTest {
protected:
    Tesk::Camera camera{"camera"};
    LevelExit exit{-300.0f, 0.0f, 20.0f};
};

// The radius is 300 - 32 = 268 at rest. At t = pi/10 the sine of 5t is 1, which brings the arrow
// 20 inwards to 248.
TEST_F(ExitPointerTest, ArrowStandsOnTheCircleTurnedToTheExitAndBobsInwards) {
    level.exit = &exit;
    ExitPointer pointer(&level);
    struct Case {
        float realTime;
        float radius; // of the arrow's centre: 600 / 2 - 64 / 2 - |sin(5 t)| x 20
    } cases[] = {{0.0f, 268.0f}, {float(M_PI / 10), 248.0f}};
    for (const Case& c : cases) {
        world.game.setRealTime(c.realTime);
        world.graphics.clear();
        pointer.draw(&world.graphics, &camera);
        ASSERT_EQ(world.graphics.count("drawImage"), 1);
        const RecordingGraphics::Call* draw = world.graphics.named("drawImage")[0];
        EXPECT_EQ(draw->color, ExitPointer::COLOR);
        EXPECT_TRUE(draw->colorization);
        Vector2 centre = camera.worldToScreen(camera.getPosition(), 0.0f);
        auto at = draw->transform.apply(0, 0);
        EXPECT_NEAR(at.first, centre.x - c.radius, 1e-2); // exit on the left
        EXPECT_NEAR(at.second, centre.y, 1e-2);
        auto tip = draw->transform.apply(32, 0);
        EXPECT_NEAR(tip.first, at.first - 32, 1e-2); // the arrow's x axis points left
        // Drawing has to leave the graphics as it found them, with colouring off and no transform
        // left on the stack.
        EXPECT_FALSE(world.graphics.isColorizationEnabled());
        EXPECT_EQ(world.graphics.getTransformDepth(), 0);
    }
}

TEST_F(ExitPointerTest, SwitchedOffOrWithoutAnExitDrawsNothing) {
    ExitPointer pointer(&level);
    pointer.draw(&world.graphics, &camera);
    EXPECT_TRUE(world.graphics.calls().empty());
    level.exit = &exit;
    pointer.setVisible(false);
    // The pointer keeps a shown flag of its own: hiding it leaves the scene object's visibility at
    // true.
    EXPECT_TRUE(pointer.Tesk::SceneObject::isVisible());
    pointer.draw(&world.graphics, &camera);
    EXPECT_TRUE(world.graphics.calls().empty());
    pointer.setVisible(true);
    pointer.draw(&world.graphics, &camera);
    EXPECT_EQ(world.graphics.count("drawImage"), 1);
}

// The level is not in the clone map, so `remap` keeps the pointer to the original one.
TEST_F(ExitPointerTest, CopyKeepsLevelAndShownFlag) {
    ExitPointer pointer(&level);
    pointer.setVisible(false);
    TeskLib::CloneMap map;
    std::unique_ptr<ExitPointer> copy(pointer.clone(&map));
    copy->remap(map);
    EXPECT_EQ(map[&pointer], copy.get());
    EXPECT_EQ(copy->getLevel(), &level); // a level that is not copied stays
    EXPECT_FALSE(copy->isShown());
}

} // namespace
