// The tower clouds: where they come in, how they float, hover, drag and leave, and how the
// service's texts are kept in bounds before they become labels and image ids.
#include "game/levels/CloudGizmo.h"

#include "engine/lib/Cloneable.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "support/FakeLevelServices.h"

#include "tests/game/effects/AnimTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Every test works on clouds made from this tower group, so the file "properties/text.xml", the
// font and the 256 by 128 pixel cloud pictures have to be set up before a cloud is built. `scene`
// is declared after `world`, which means it also goes first if `TearDown` has not already reset
// it.
class CloudGizmoTest : public ::testing::Test {
protected:
    // The order matters: the texts are stored before the resources reload, the font and image
    // sizes are set before the group loads, and the log is cleared last, so that a later look for
    // warnings sees only what the clouds themselves cause.
    void SetUp() override {
        world.storage.addFile("properties/text.xml",
                              "<strings><string id='CLOUD_HEIGHT' text='{0} m high'/>"
                              "<string id='CLOUD_BALLS_USED' text='{0} of {1} balls'/></strings>");
        world.reloadResources();
        world.addFont("fonts/test");
        world.setImageSize("cloud1", 256, 128);
        world.setImageSize("cloud2", 256, 128);
        std::string manifest = "<m><Resources id='tower'>"
                               "<Font id='FONT_SIGNPOST' path='fonts/test'/>";
        // The two plain clouds get short paths that match the sizes set above. The other images
        // use their id as path, so a test can tell from `getPath()` which image was chosen. NZ is
        // the one country with a scene flag here, which leaves the others to fall back.
        for (const char* id : {"IMAGE_GLOBAL_CLOUD1", "IMAGE_GLOBAL_CLOUD2", "IMAGE_GLOBAL_CLOUD_ISH",
                               "IMAGE_GLOBAL_FLAG_UNKNOWN", "IMAGE_SCENE_TOLVD_FLAG_NZ"}) {
            std::string path = id;
            path = path == "IMAGE_GLOBAL_CLOUD1"   ? "cloud1"
                   : path == "IMAGE_GLOBAL_CLOUD2" ? "cloud2"
                                                   : path;
            manifest += std::string("<Image id='") + id + "' path='" + path + "'/>";
        }
        world.loadGroup("res/tower.resrc", manifest + "</Resources></m>", "tower");
        world.game.setCurrentLevelModel(&level);
        world.env.clearLog();
    }
    // The scene and the clouds it still owns go first, because they use images of the "tower"
    // group that is unloaded next.
    void TearDown() override {
        scene.reset();
        world.resources->unloadResourceGroup("tower");
    }

    // The caller owns the result until it is added to a scene. The one height text is passed
    // twice, and "40" and "30" come out as the line "30 of 40 balls".
    CloudGizmo* make(const char* height, const std::string& country = "NZ",
                     const char* name = "Ann") {
        return new CloudGizmo("zavcorp_cloud_7", "7", name, height, height, "40", "30", "100",
                              country);
    }
    // The scene owns the cloud from here on and may delete it during a tick, so the returned
    // pointer is good only while the scene still holds it.
    CloudGizmo* add(const char* height) {
        CloudGizmo* cloud = make(height);
        scene->addObject(cloud);
        return cloud;
    }
    // The horizontal offset at which a cloud comes in: half the cloud and half the screen.
    float entryOffset() const {
        // With a cloud 256 wide and a screen 800 wide this is 128 + 400 = 528 pixels, divided by
        // the camera's scale to get world units.
        return static_cast<float>(256 / 2 + 800 / 2) / scene->getCamera()->getScale();
    }
    // Asks the scene and leaves the cloud itself alone, because the pointer may belong to a cloud
    // that the scene has already deleted.
    bool inScene(const CloudGizmo* cloud) const { return scene->hasObject(cloud); }

    animtest::AnimTestWorld world;
    FakeLevelServices level;
    std::unique_ptr<Tesk::Scene> scene = std::make_unique<Tesk::Scene>("tolv", false);
};

// The limits are 0 and 100000, both included. Text after a number is ignored, so "7m" reads as 7,
// and text with no number at all counts as an accepted 0. "1e39" is refused because it is more
// than a float can hold.
TEST_F(CloudGizmoTest, HeightTextsOutsideFiniteSaneMetresAreRefused) {
    struct Case {
        const char* text;
        bool ok;
        float metres;
    } cases[] = {
        {"12.5", true, 12.5f},   {"0", true, 0.0f},          {"no number", true, 0.0f},
        {"7m", true, 7.0f},      {"inf", false, 0.0f},       {"nan", false, 0.0f},
        {"1e39", false, 0.0f},   {"-3", false, 0.0f},        {"100001", false, 0.0f},
        {"100000", true, 1e5f},  {"-inf", false, 0.0f},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a refused text still writes 0 to the result instead of
        // leaving it untouched.
        float metres = -1.0f;
        EXPECT_EQ(CloudGizmo::readHeight(c.text, &metres), c.ok) << c.text;
        EXPECT_EQ(metres, c.metres) << c.text;
    }
}

// The code has to be exactly two bytes, each an ASCII letter, and comes out in upper case. The
// two-byte UTF-8 letter and the "N" followed by a zero byte both have the right length and still
// give an empty id, as do dots and slashes.
TEST_F(CloudGizmoTest, CountryCodesBecomeImageIdsOnlyAsTwoAsciiLetters) {
    struct Case {
        std::string code, id;
    } cases[] = {
        {"NZ", "IMAGE_SCENE_TOLV_FLAG_NZ"}, {"se", "IMAGE_SCENE_TOLV_FLAG_SE"},
        {"", ""}, {"N", ""}, {"NZL", ""}, {"N1", ""}, {"..", ""}, {"/x", ""}, {"\xc3\xa9", ""},
        {std::string("N\0", 2), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudGizmo::flagId("IMAGE_SCENE_TOLV_FLAG_", c.code), c.id) << c.code;
    }
}

// "nz" finds the scene flag once it is in upper case. "US" is well formed but has no image in the
// group, while "../" never becomes an id; both end at the unknown flag. Trying an id that does not
// exist must not log a warning.
TEST_F(CloudGizmoTest, FlagIsTheFirstSceneFlagThatExistsElseTheUnknownOneWithoutWarnings) {
    struct Case {
        const char* code;
        const char* path;
    } cases[] = {{"nz", "IMAGE_SCENE_TOLVD_FLAG_NZ"},
                 {"US", "IMAGE_GLOBAL_FLAG_UNKNOWN"},
                 {"../", "IMAGE_GLOBAL_FLAG_UNKNOWN"}};
    for (const Case& c : cases) {
        std::unique_ptr<CloudGizmo> cloud(make("12", c.code));
        ASSERT_NE(cloud->getFlagImage(), nullptr);
        EXPECT_EQ(cloud->getFlagImage()->getPath(), c.path) << c.code;
    }
    EXPECT_FALSE(world.env.logContains("WARNING")) << world.env.logText();
}

// Chapter 4 has a picture of its own. In chapter 2 the lowest bit of a random number picks between
// the two clouds, and damping and acceleration are drawn from half-open ranges.
TEST_F(CloudGizmoTest, CloudPictureByChapterAndRandomBit) {
    world.game.chapter = 4;
    std::unique_ptr<CloudGizmo> ish(make("12"));
    EXPECT_EQ(ish->getCloudImage()->getPath(), "IMAGE_GLOBAL_CLOUD_ISH");
    world.game.chapter = 2;
    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 16; ++seed) {
        // The first seeding lets the test see the number that is coming; the second rewinds the
        // generator so the constructor draws the same one. This holds only while the picture is
        // the constructor's first use of `rand()`, so an earlier draw there would break the test.
        std::srand(seed);
        const bool odd = (std::rand() & 1) != 0;
        std::srand(seed);
        std::unique_ptr<CloudGizmo> cloud(make("12"));
        EXPECT_EQ(cloud->getCloudImage()->getPath(), odd ? "cloud2" : "cloud1");
        seen[odd] = true;
        EXPECT_GE(cloud->getDamping(), 0.005f);
        EXPECT_LT(cloud->getDamping(), 0.1f);
        EXPECT_GE(cloud->getAcceleration(), 0.1f);
        EXPECT_LT(cloud->getAcceleration(), 0.2f);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// Heights are turned into world units at 100 to the metre, so "12.5" gives y = 1250. The side is
// random, and at camera scale 1 the cloud comes in at x = 300 + 528 = 828 or 300 - 528 = -228.
TEST_F(CloudGizmoTest, EntersJustBeyondEitherEdgeAtItsHeightOrStaysWithoutOne) {
    scene->getCamera()->setPosition(300.0f, 500.0f);
    bool sides[2] = {false, false};
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::srand(seed);
        CloudGizmo* cloud = add("12.5");
        const TeskLib::Vector2 at = cloud->getPosition();
        EXPECT_EQ(at.y, 1250.0f);
        const bool right = at.x > 300.0f;
        EXPECT_FLOAT_EQ(at.x, right ? 300.0f + entryOffset() : 300.0f - entryOffset());
        sides[right] = true;
    }
    EXPECT_TRUE(sides[0] && sides[1]);
    // "0" is a readable height but is treated here like the refused ones: the cloud keeps the
    // position it was made with and has a target of 0.
    for (const char* height : {"0", "-4", "inf", "nan", "1e30"}) {
        CloudGizmo* cloud = add(height);
        EXPECT_EQ(cloud->getPosition(), TeskLib::Vector2(0.0f, 0.0f)) << height;
        EXPECT_EQ(cloud->getTargetHeight(), 0.0f) << height;
    }
}

// Each tick takes the damped share off the velocity and then adds or subtracts the acceleration on
// each axis: v - d * v ± a. The target is y = 1200, so the first case lies 100 below it and is
// pushed up, and the second lies 100 above it and is pushed down.
TEST_F(CloudGizmoTest, SwimsBackIntoViewAndTowardsItsHeightThenCoastsNearIt) {
    CloudGizmo* cloud = add("12");
    struct Case {
        float x, y;
        bool towardsLeft, up;
    } cases[] = {{3000.0f, 1100.0f, true, true}, {-3000.0f, 1300.0f, false, false}};
    for (const Case& c : cases) {
        cloud->setPosition(c.x, c.y);
        // Read anew in each round, because the second case starts with the speed the first one
        // left.
        const TeskLib::Vector2 before = cloud->getVelocity();
        scene->tick(true, 1.0f);
        const float a = cloud->getAcceleration();
        const float d = cloud->getDamping();
        EXPECT_FLOAT_EQ(cloud->getVelocity().x, before.x - d * before.x + (c.towardsLeft ? -a : a));
        EXPECT_FLOAT_EQ(cloud->getVelocity().y, before.y - d * before.y + (c.up ? a : -a));
    }
    // On screen and within 20 of its height: no push, it only slows.
    cloud->setPosition(0.0f, 1215.0f);
    // The pushes of the two cases above were opposite on both axes and nearly cancel, so the cloud
    // drifts too little in three ticks to leave the band around 1200.
    for (int i = 0; i < 3; ++i) {
        const TeskLib::Vector2 before = cloud->getVelocity();
        scene->tick(true, 1.0f);
        EXPECT_FLOAT_EQ(cloud->getVelocity().x, before.x - cloud->getDamping() * before.x);
        EXPECT_FLOAT_EQ(cloud->getVelocity().y, before.y - cloud->getDamping() * before.y);
    }
}

// Slots and mice share the same index: a ball held or hovered by cursor 1 stops mouse 1 from
// hovering the cloud, so one hand cannot do both.
TEST_F(CloudGizmoTest, HoverRaisesItGrowsItAndShowsTheLinesUnlessTheCursorCarriesABall) {
    CloudGizmo* cloud = add("12");
    EXPECT_EQ(cloud->getLabel(1)->getText().toUtf8(), std::string("12 m high"));
    EXPECT_EQ(cloud->getLabel(2)->getText().toUtf8(), std::string("30 of 40 balls"));
    // This is the address of the level object and not of a real ball. Code reached from
    // `mouseEnter` may compare it with null but must not read through it.
    NolpBall* ball = reinterpret_cast<NolpBall*>(&level);
    for (NolpBall** slot : {&level.heldBalls[1], &level.hoveredBalls[1]}) {
        *slot = ball;
        cloud->mouseEnter(world.mice[1].get());
        EXPECT_FALSE(cloud->isHovered());
        *slot = nullptr;
    }
    cloud->mouseEnter(world.mice[1].get());
    EXPECT_TRUE(cloud->isHovered());
    EXPECT_EQ(cloud->getDepth(), CloudGizmo::HOVER_DEPTH);
    // Six ticks are enough to grow fully, and the amount stops at exactly 1. Shrinking is slower,
    // as the last check shows: one tick takes it from 1 to 0.94.
    for (int i = 0; i < 6; ++i) {
        scene->tick(true, 1.0f);
    }
    EXPECT_EQ(cloud->getHoverAmount(), 1.0f);
    // Drawing comes before the scale checks because the labels' scales are looked at as drawn for
    // the current hover amount: 1, 0.7 and 0.4 at full hover.
    cloud->draw(&world.graphics, scene->getCamera());
    EXPECT_FLOAT_EQ(cloud->getLabel(0)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(cloud->getLabel(1)->getScale(), 0.7f);
    EXPECT_FLOAT_EQ(cloud->getLabel(2)->getScale(), 0.4f);

    cloud->mouseLeave(world.mice[1].get());
    EXPECT_FALSE(cloud->isHovered());
    EXPECT_EQ(cloud->getDepth(), CloudGizmo::DEPTH);
    scene->tick(true, 1.0f);
    EXPECT_FLOAT_EQ(cloud->getHoverAmount(), 0.94f);
}

// A press ties the cloud to one mouse. Until that same mouse releases it, leaving does not end the
// hover and another mouse's release is ignored.
TEST_F(CloudGizmoTest, DraggedCloudFollowsItsMouseAndCannotBeLetGoUntilReleased) {
    CloudGizmo* cloud = add("12");
    cloud->setPosition(0.0f, 1200.0f);
    scene->getCamera()->setPosition(0.0f, 1200.0f);
    world.mice[2]->move(600, 300);
    cloud->mouseEnter(world.mice[2].get());
    cloud->mouseDown(world.mice[2].get(), TeskLib::Vector2(), 0);
    EXPECT_EQ(cloud->getPressedCursor(), 2);
    EXPECT_FALSE(cloud->isLetGo());
    cloud->mouseLeave(world.mice[2].get()); // pressed: stays hovered
    EXPECT_TRUE(cloud->isHovered());

    // The cursor is at x = 600 on a screen 800 wide, right of the middle, so the cloud has some
    // way to go. The conversion uses the cloud's present depth, which hovering has changed.
    const TeskLib::Vector2 target = scene->getCamera()->screenToWorld(
        world.mice[2]->getPosition(), cloud->getDepth());
    for (int i = 0; i < 120; ++i) {
        scene->tick(true, 1.0f);
    }
    EXPECT_NEAR(cloud->getPosition().x, target.x, 2.0f);
    EXPECT_NEAR(cloud->getPosition().y, target.y, 2.0f);
    // The pressed cloud stays under its cursor even where its box is not.
    EXPECT_TRUE(cloud->contains(target + TeskLib::Vector2(6.0f, 6.0f)));
    // While pressed, a small area around the cursor counts instead of the picture's box: 6 units
    // off on both axes is inside and 9 is outside, although the picture is 256 wide.
    EXPECT_FALSE(cloud->contains(target + TeskLib::Vector2(9.0f, 9.0f)));

    cloud->mouseUp(world.mice[3].get(), TeskLib::Vector2(), 0); // another mouse: no effect
    EXPECT_EQ(cloud->getPressingMouse(), 2);
    cloud->mouseUp(world.mice[2].get(), TeskLib::Vector2(), 0);
    EXPECT_EQ(cloud->getPressedCursor(), -1);
    EXPECT_TRUE(cloud->isLetGo());
    // A cloud that has been let go is on its way out and must not be caught again, so the press
    // leaves the pressing mouse at -1.
    cloud->mouseDown(world.mice[2].get(), TeskLib::Vector2(), 0); // let go: no more presses
    EXPECT_EQ(cloud->getPressingMouse(), -1);
}

// The press is dropped by the next tick, which looks at the held ball of the pressing cursor;
// nothing calls `mouseUp` here.
TEST_F(CloudGizmoTest, PickingUpABallWithTheDraggingCursorDropsTheCloud) {
    CloudGizmo* cloud = add("12");
    cloud->mouseDown(world.mice[0].get(), TeskLib::Vector2(), 0);
    level.heldBalls[0] = reinterpret_cast<NolpBall*>(&level);
    scene->tick(true, 1.0f);
    EXPECT_EQ(cloud->getPressingMouse(), -1);
}

// The cloud starts 100 to the right of the camera and so leaves to the right. The margin of 128 is
// half of its 256 pixel width.
TEST_F(CloudGizmoTest, LetGoCloudSwimsAwayAndIsRemovedBeyondHalfItsWidthOffScreen) {
    CloudGizmo* cloud = add("12");
    cloud->setPosition(100.0f, 1200.0f);
    scene->getCamera()->setPosition(0.0f, 1200.0f);
    // The result is not needed. Asking for the pressed cursor while nobody presses the cloud is
    // what lets it go, so this call changes state and cannot be dropped.
    cloud->getPressedCursor();
    ASSERT_TRUE(cloud->isLetGo());
    float lastX = cloud->getPosition().x;
    int ticks = 0;
    // `inScene` is asked before each use because a tick may delete the cloud. The limit of 5000
    // ends the loop if the cloud never leaves.
    while (inScene(cloud) && ticks < 5000) {
        scene->tick(true, 1.0f);
        ++ticks;
        if (inScene(cloud)) {
            // Kept only while within half its width of the screen, moving away all the time.
            EXPECT_GE(cloud->getPosition().x, lastX);
            EXPECT_TRUE(scene->getCamera()->isOnScreen(cloud->getPosition(), CloudGizmo::DEPTH,
                                                       128.0f));
            lastX = cloud->getPosition().x;
        }
    }
    EXPECT_FALSE(inScene(cloud)); // the scene deleted it
    EXPECT_LT(ticks, 5000);
}

// New texts replace the height, the ball counts and the best height together: "14.5" moves the
// target to 1450, and a refused height such as "inf" sets it to 0 instead of keeping the old one.
TEST_F(CloudGizmoTest, NewHeightMovesTheTargetAndServiceTextsAreCut) {
    const std::string longName(200, 'x');
    CloudGizmo* cloud = make("12", "NZ", longName.c_str());
    scene->addObject(cloud);
    EXPECT_EQ(cloud->getName().length(), CloudGizmo::MAX_TEXT_CHARS);
    cloud->setTexts("14.5", "50", "44", "200");
    EXPECT_EQ(cloud->getTargetHeight(), 1450.0f);
    EXPECT_EQ(cloud->getBestHeight(), Tesk::UString("14.5"));
    EXPECT_EQ(cloud->getLabel(2)->getText(), Tesk::UString("44 of 50 balls"));
    cloud->setTexts("inf", "50", "44", "200");
    EXPECT_EQ(cloud->getTargetHeight(), 0.0f);
}

// The source is hovered, pressed and ticked once before copying, so its depth, hover amount and
// pressing mouse all differ from the resting values that the copy must show.
TEST_F(CloudGizmoTest, CopyKeepsTheCloudButNotItsHoverOrPress) {
    CloudGizmo* cloud = add("12");
    cloud->setPosition(40.0f, 900.0f);
    cloud->mouseEnter(world.mice[0].get());
    cloud->mouseDown(world.mice[0].get(), TeskLib::Vector2(), 0);
    scene->tick(true, 1.0f);
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene->clone(&map));
    auto* twin = copy->findAs<CloudGizmo>("zavcorp_cloud_7");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, cloud), twin);
    EXPECT_EQ(twin->getPosition(), cloud->getPosition());
    EXPECT_EQ(twin->getVelocity(), cloud->getVelocity());
    EXPECT_EQ(twin->getTargetHeight(), cloud->getTargetHeight());
    EXPECT_EQ(twin->getName(), cloud->getName());
    EXPECT_EQ(twin->getPlayerId(), "7");
    // Images are shared between the two clouds, whereas each cloud has labels of its own with the
    // same text.
    EXPECT_EQ(twin->getCloudImage(), cloud->getCloudImage());
    EXPECT_FALSE(twin->isHovered());
    EXPECT_EQ(twin->getPressingMouse(), -1);
    EXPECT_EQ(twin->getHoverAmount(), 0.0f);
    EXPECT_EQ(twin->getDepth(), CloudGizmo::DEPTH);
    EXPECT_NE(twin->getLabel(0), cloud->getLabel(0));
    EXPECT_EQ(twin->getLabel(1)->getText(), cloud->getLabel(1)->getText());
}

} // namespace
