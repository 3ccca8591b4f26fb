// Mover and CameraMover: frame counts, the eased path, the zoom, and the camera fit outside the
// LEVEL state.
#include "game/core/Mover.h"
#include "engine/lib/Positionable.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/CameraMover.h"
#include "game/core/GameState.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/NullGraphics.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Point = TeskLib::Positionable;

// Ticks the mover until it finishes and records the point's position after each tick, the
// finishing one included, so path[i] is the position after tick i + 1. The cap of 1000 ends the
// loop for a mover that never finishes.
std::vector<TeskLib::Vector2> run(Mover& mover, Point& point, int* ticks) {
    std::vector<TeskLib::Vector2> path;
    *ticks = 0;
    bool done = false;
    while (!done && *ticks < 1000) {
        done = mover.tick();
        ++*ticks;
        path.push_back(point.getPosition());
    }
    return path;
}

// The cases count on 50 updates a second: 0.7 s gives 35 frames, 0.019 s gives 0.95 and truncates
// to 0, and a negative time counts as 0 as well.
TEST(Mover, EasesOverTheTruncatedFrameCountAndFinishesOnTheTickAfterTheLastFrame) {
    FakeEnvironment env;
    struct Case {
        float seconds;
        int frames;
    } cases[] = {{0.1f, 5}, {0.7f, 35}, {0.019f, 0}, {0.0f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        Point point;
        point.setPosition(10.0f, 20.0f);
        Mover mover(&point, 110.0f, -80.0f, c.seconds);
        EXPECT_TRUE(mover.getDeleteWhenFinished());
        EXPECT_EQ(mover.getFrameCount(), c.frames) << c.seconds;
        point.setPosition(0.0f, 0.0f); // the ease starts where the object is on the first tick
        int ticks = 0;
        std::vector<TeskLib::Vector2> path = run(mover, point, &ticks);
        // With no frames there is no path to ease along, so the only tick puts the object straight
        // on the target and finishes.
        if (c.frames == 0) {
            EXPECT_EQ(ticks, 1) << c.seconds;
            EXPECT_FLOAT_EQ(path.back().x, 110.0f);
            EXPECT_FLOAT_EQ(path.back().y, -80.0f);
            continue;
        }
        // Five frames take six ticks: the first five set the positions for indices 0 to 4, and the
        // sixth only reports the end. This has to be an ASSERT because the path is indexed by the
        // frame count below.
        ASSERT_EQ(ticks, c.frames + 1) << c.seconds;
        const TeskLib::SmoothTransitionFunction x(0.0f, float(c.frames), 0.0f, 110.0f);
        EXPECT_FLOAT_EQ(path[0].x, 0.0f);
        EXPECT_FLOAT_EQ(path[1].x, x.evaluate(1.0f));
        EXPECT_FLOAT_EQ(path[c.frames - 1].x, x.evaluate(float(c.frames - 1)));
        EXPECT_LT(path.back().x, 110.0f); // the finishing tick does not move it
        EXPECT_FLOAT_EQ(path.back().x, path[c.frames - 1].x);
    }
}

TEST(Mover, AGivenStartIsUsedWhereverTheObjectIs) {
    FakeEnvironment env;
    Point point;
    point.setPosition(500.0f, 500.0f);
    // The four-coordinate form takes the start, (-10, 4), before the target, (30, 4), so the first
    // tick jumps from (500, 500) to index 0 of that path.
    Mover mover(&point, -10.0f, 4.0f, 30.0f, 4.0f, 0.2f);
    mover.tick();
    EXPECT_FLOAT_EQ(point.getPosition().x, -10.0f);
    EXPECT_FLOAT_EQ(point.getPosition().y, 4.0f);
    mover.cancel(); // nothing: the object stays
    EXPECT_FLOAT_EQ(point.getPosition().x, -10.0f);
}

class CameraMoverTest : public ::testing::Test {
protected:
    CameraMoverTest() : scene("level", false) {
        env.setGraphics(&graphics);
        scene.setMinX(-1000.0f);
        scene.setMaxX(1000.0f);
        scene.setMinY(-1000.0f);
        scene.setMaxY(1000.0f);
    }
    FakeEnvironment env;
    NullGraphics graphics;
    FakeGameServices game;
    // Declared after the fakes, so that it is built when they exist and destroyed before them.
    Tesk::Scene scene;
};

TEST_F(CameraMoverTest, ZoomReachesItsTargetOnTheFinishingTick) {
    Tesk::Camera* camera = scene.getCamera();
    game.setState(GameState::LEVEL);
    camera->setZoom(1.0f);
    CameraMover mover(&scene, 100.0f, 50.0f, 0.1f, 0.5f);
    std::vector<float> zooms;
    // 0.1 s is five frames, so five ticks return false and are sampled; the sixth ends the loop,
    // and the zoom it sets is read afterwards.
    while (!mover.tick()) {
        zooms.push_back(camera->getZoom());
    }
    ASSERT_EQ(zooms.size(), 5u);
    const TeskLib::SmoothTransitionFunction zoom(0.0f, 5.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(zooms[0], zoom.evaluate(1.0f)); // the index the move reached
    EXPECT_FLOAT_EQ(camera->getZoom(), 0.5f);
}

TEST_F(CameraMoverTest, OutsideTheLevelStateTheSceneFitsTheCameraOnEveryTick) {
    Tesk::Camera* camera = scene.getCamera();
    struct Case {
        int state;
        bool fitted;
    } cases[] = {{GameState::LEVEL, false}, {GameState::WORLD, true}, {GameState::INIT, true}};
    for (const Case& c : cases) {
        game.setState(c.state);
        for (float seconds : {0.1f, 0.0f}) {
            camera->setPosition(0.0f, 0.0f);
            CameraMover mover(&scene, 5000.0f, 0.0f, seconds, 1.0f);
            float farthest = 0.0f;
            while (!mover.tick()) {
                farthest = std::max(farthest, camera->getPosition().x);
            }
            // The finishing tick ends the loop before its position is sampled, so it is read here;
            // with 0 seconds it is the only tick there is.
            farthest = std::max(farthest, camera->getPosition().x);
            // The target is far beyond the bounds: only a fit on every tick keeps it inside.
            EXPECT_EQ(farthest < 1000.0f, c.fitted) << c.state << " " << seconds;
        }
    }
}

} // namespace
