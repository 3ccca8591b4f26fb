/*
 * Checks how a camera maps world points to the screen and back, and how zoom, offset and target
 * motion feed into that. Most tests build their own camera on a screen of 800 by 600, whose centre
 * is (400, 300), and compare results worked out by hand. World y points up while screen y points
 * down, so the expected y values run the opposite way. Position, offset, zoom and base zoom shape
 * the view; target and destination are a separate motion state that advances only when stepTarget
 * is called here.
 */
#include "engine/scene/Camera.h"

#include "SceneTestKit.h"

#include <cfloat>
#include <cmath>

using scenetest::SceneTest;
using TeskLib::Vector2;

namespace {

class CameraTest : public SceneTest {};

TEST_F(CameraTest, StartsAtDepth800WithTheDefaultView) {
    Tesk::Camera camera("cam");
    EXPECT_FLOAT_EQ(camera.getDepth(), 800.0f);
    // This angle makes the view 800 wide at depth 0: half the width is 800 * 0.5 = 400, which
    // gives scale 1 on a screen 800 wide.
    EXPECT_FLOAT_EQ(camera.getFieldOfView(), 2.0f * std::atan(0.5f));
    EXPECT_FLOAT_EQ(camera.getZoom(), 1.0f);
    EXPECT_FLOAT_EQ(camera.getMinZoom(), 0.0f);
    EXPECT_FLOAT_EQ(camera.getMaxZoom(), FLT_MAX);
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);
}

// Offsets from the camera are multiplied by 800 / (800 - depth). A point at the camera's own x and
// y therefore lands on the screen centre at each depth tried. At depth 0 the factor is 1, so an
// offset of (100, 100) gives (500, 200); at depth 400 it is 2, which gives (600, 100).
TEST_F(CameraTest, ProjectsThroughTheCameraPosition) {
    Tesk::Camera camera("cam");
    camera.setPosition(50.0f, 20.0f);
    for (float depth : {0.0f, 300.0f, -500.0f}) {
        Vector2 q = camera.worldToScreen(Vector2(50.0f, 20.0f), depth);
        EXPECT_FLOAT_EQ(q.x, 400.0f) << depth;
        EXPECT_FLOAT_EQ(q.y, 300.0f) << depth;
    }
    Vector2 q = camera.worldToScreen(Vector2(150.0f, 120.0f), 0.0f);
    EXPECT_FLOAT_EQ(q.x, 500.0f);
    EXPECT_FLOAT_EQ(q.y, 200.0f);
    // Halfway to the camera everything moves twice as fast on screen.
    q = camera.worldToScreen(Vector2(150.0f, 120.0f), 400.0f);
    EXPECT_FLOAT_EQ(q.x, 600.0f);
    EXPECT_FLOAT_EQ(q.y, 100.0f);
}

TEST_F(CameraTest, ScreenToWorldInvertsWorldToScreen) {
    Tesk::Camera camera("cam");
    camera.setPosition(-130.0f, 75.0f);
    camera.setOffset(3.0f, -4.0f);
    struct Case {
        float zoom;
        float depth;
        Vector2 point;
    };
    // The cases mix zooms with depths in front of and behind the zero plane. Depth 799 is one unit
    // short of the camera, where the projection factor reaches 800 and rounding matters most.
    const Case cases[] = {
        {1.0f, 0.0f, Vector2(10.0f, 20.0f)},     {2.0f, 0.0f, Vector2(-400.0f, 300.0f)},
        {0.5f, 200.0f, Vector2(7.5f, -9.0f)},    {1.5f, -1000.0f, Vector2(1234.0f, -567.0f)},
        {1.0f, 799.0f, Vector2(-130.0f, 80.0f)},
    };
    for (const Case& c : cases) {
        camera.setZoom(c.zoom);
        // Both calls need the same depth, because a screen point alone stands for a different
        // world point at each depth.
        Vector2 back = camera.screenToWorld(camera.worldToScreen(c.point, c.depth), c.depth);
        EXPECT_NEAR(back.x, c.point.x, 1e-2f) << c.zoom << " " << c.depth;
        EXPECT_NEAR(back.y, c.point.y, 1e-2f) << c.zoom << " " << c.depth;
    }
}

// Until a zoom is set, the scale is width / 800, here 1066 / 800 = 1.3325, which keeps 800 world
// units visible. Setting the zoom, even to 1, ends this fit: the scale becomes 1 and the wider
// screen shows 1066 units. The base zoom then multiplies in, so 2 * 1 gives scale 2.
TEST_F(CameraTest, ScaleFollowsTheScreenWidthUntilTheZoomIsSet) {
    graphics.setSize(1066, 600);
    Tesk::Camera camera("cam");
    EXPECT_NEAR(camera.getScale(), 1.3325f, 1e-5f);
    EXPECT_NEAR(camera.getVisibleWidth(), 800.0f, 1e-2f);
    camera.setZoom(1.0f);
    EXPECT_NEAR(camera.getScale(), 1.0f, 1e-5f);
    EXPECT_NEAR(camera.getVisibleWidth(), 1066.0f, 1e-2f);
    EXPECT_NEAR(camera.getVisibleHeight(), 600.0f, 1e-2f);
    camera.setBaseZoom(2.0f);
    EXPECT_NEAR(camera.getScale(), 2.0f, 1e-5f);
}

TEST_F(CameraTest, ZoomIsHeldBetweenItsLimits) {
    Tesk::Camera camera("cam");
    camera.setZoom(3.0f);
    camera.setZoomLimits(0.5f, 2.0f);
    EXPECT_FLOAT_EQ(camera.getZoom(), 3.0f); // the limits leave the current zoom alone
    // Clamping happens when a zoom is set, so repeating the same value now brings it down to 2.
    camera.setZoom(3.0f);
    EXPECT_FLOAT_EQ(camera.getZoom(), 2.0f);
    camera.setZoom(0.1f);
    EXPECT_FLOAT_EQ(camera.getZoom(), 0.5f);
    EXPECT_NEAR(camera.getScale(), 0.5f, 1e-5f);
}

// The target moves in a straight line at 0.25 units per step, whatever the remaining distance.
TEST_F(CameraTest, TargetEasesTowardsTheDestination) {
    Tesk::Camera camera("cam");
    camera.setDestination(Vector2(10.0f, 0.0f));
    camera.stepTarget(1.0f);
    EXPECT_FLOAT_EQ(camera.getTarget().x, 0.25f);
    EXPECT_FLOAT_EQ(camera.getTarget().y, 0.0f);
    // Only 0.1 remains, less than one step of 0.25. The target has to stop exactly on the
    // destination instead of overshooting to 10.15, hence the exact comparison.
    camera.setTarget(Vector2(9.9f, 0.0f));
    camera.stepTarget(1.0f);
    EXPECT_EQ(camera.getTarget(), Vector2(10.0f, 0.0f));
    camera.setDestination(Vector2(10.0f, 4.0f));
    camera.stepTarget(4.0f); // 1 unit per 4 steps, straight up
    EXPECT_FLOAT_EQ(camera.getTarget().x, 10.0f);
    EXPECT_FLOAT_EQ(camera.getTarget().y, 1.0f);
}

// The projection uses the position with the offset included, so (105, -5) and not (100, 0) is what
// appears at the screen centre.
TEST_F(CameraTest, OffsetShiftsTheViewButNotThePosition) {
    Tesk::Camera camera("cam");
    camera.setPosition(100.0f, 0.0f);
    camera.setOffset(5.0f, -5.0f);
    EXPECT_EQ(camera.getPosition(), Vector2(105.0f, -5.0f));
    EXPECT_EQ(camera.getPositionWithoutOffset(), Vector2(100.0f, 0.0f));
    Vector2 q = camera.worldToScreen(Vector2(105.0f, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(q.x, 400.0f);
    EXPECT_FLOAT_EQ(q.y, 300.0f);
}

TEST_F(CameraTest, OnScreenIsStrictAtTheEdges) {
    Tesk::Camera camera("cam");
    // World x 400 at depth 0 lands exactly on the right edge, y 300 exactly on the top one.
    EXPECT_FALSE(camera.isOnScreen(Vector2(400.0f, 0.0f), 0.0f, 0.0f));
    // The margin widens the accepted area, so the same edge point now passes.
    EXPECT_TRUE(camera.isOnScreen(Vector2(400.0f, 0.0f), 0.0f, 1.0f));
    EXPECT_TRUE(camera.isOnScreen(Vector2(399.0f, 0.0f), 0.0f, 0.0f));
    EXPECT_FALSE(camera.isOnScreen(Vector2(0.0f, 300.0f), 0.0f, 0.0f));
    // The point is 10 above the top edge. A vertical margin of 5 does not reach it, whereas 11
    // does; the last argument is the vertical margin.
    EXPECT_FALSE(camera.isOnScreen(Vector2(0.0f, 310.0f), 0.0f, 5.0f, 5.0f));
    EXPECT_TRUE(camera.isOnScreen(Vector2(0.0f, 310.0f), 0.0f, 0.0f, 11.0f));
}

// The copy keeps zoom, base zoom, limits, field of view and the position without its offset. The
// original reports (13, 36) with the offset (1, 2) added, but the copy reports (12, 34). Target
// and destination return to their defaults.
TEST_F(CameraTest, CopyKeepsTheViewAndDropsTheMotion) {
    Tesk::Camera camera("cam");
    camera.setPosition(12.0f, 34.0f);
    camera.setZoomLimits(0.25f, 4.0f);
    camera.setZoom(2.0f);
    camera.setBaseZoom(1.5f);
    camera.setOffset(1.0f, 2.0f);
    camera.setTarget(Vector2(3.0f, 4.0f));
    camera.setDestination(Vector2(5.0f, 6.0f));
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Camera> copy(camera.clone(&map));
    // The clone has to enter itself in the map, or other copied objects could not find it when
    // they are remapped.
    ASSERT_EQ(map.count(&camera), 1u);
    EXPECT_EQ(map[&camera], copy.get());
    copy->remap(map);
    EXPECT_FLOAT_EQ(copy->getZoom(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getBaseZoom(), 1.5f);
    EXPECT_FLOAT_EQ(copy->getMinZoom(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getMaxZoom(), 4.0f);
    EXPECT_FLOAT_EQ(copy->getFieldOfView(), camera.getFieldOfView());
    EXPECT_EQ(copy->getPosition(), Vector2(12.0f, 34.0f));
    EXPECT_EQ(copy->getTarget(), Vector2());
    EXPECT_EQ(copy->getDestination(), Vector2());
}

} // namespace
