// The island map's own interface, played as a player meets it on a real window (Xvfb) at two
// sizes: a profile enters island 1 from the world map, the way back ("zoomout") is drawn in the
// bottom left corner where the layout puts it for the window, and a click on it through the
// input path brings the world map back. The log of the trip stays free of noise a player would
// send with a fault report. Frames are saved as islandui-<size>-<what>.png in the build folder.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/scene/ButtonGizmo.h"
#include "game/meta/PlayerProfileFactory.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

#if !defined(ZV_32BIT)

namespace {

using Size = std::pair<int, int>;

// Two colours of the zoom-out art (res/levels/IslandUi/zoomout_up): the blue globe below its
// centre and the cream rim around it, told apart by which channel leads.
bool isGlobeBlue(uint32_t argb) {
    const int r = (argb >> 16) & 0xff;
    const int b = argb & 0xff;
    return b > r + 60;
}
bool isCreamRim(uint32_t argb) {
    const int r = (argb >> 16) & 0xff;
    const int g = (argb >> 8) & 0xff;
    const int b = argb & 0xff;
    return r > 100 && r >= b + 15 && g >= b;
}

class IslandUiWindowTest : public gameflow::ProgramRunTest,
                           public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/HelloWorld/HelloWorld.level.bin",
                                         "islandui-" + std::to_string(GetParam().first) + "x" +
                                             std::to_string(GetParam().second) + "-",
                                         GetParam().first, GetParam().second));
        onlySavedFramesInTheWindow = true;
        // A profile that has played nothing yet, as the game stores it.
        openStore();
        PlayerProfileFactory::create();
        ASSERT_NE(PlayerProfileFactory::instance()->createProfile(0, "Wren"), nullptr);
        PlayerProfileFactory::destroy();
        closeStore();
    }
};

TEST_P(IslandUiWindowTest, TheWayBackIsDrawnInItsCornerAndItsClickReturnsToTheWorldMap) {
    const int width = GetParam().first;
    const int height = GetParam().second;
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    update(30);

    ASSERT_TRUE(model->isIslandUiShown());
    ASSERT_NE(model->getIslandUiScene(), nullptr);
    auto* zoomOut = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("zoomout");
    ASSERT_NE(zoomOut, nullptr);
    EXPECT_TRUE(zoomOut->isVisible());
    EXPECT_TRUE(zoomOut->isEnabled());
    // The layout works in the game's screen units; the window shows them scaled to its height.
    const int inset = env.getUiInset();
    const int screenHeight = env.getGraphics()->getHeight();
    const int x = zoomOut->getWidth() / 2 + inset;
    const int y = screenHeight - zoomOut->getHeight() / 2 - inset;
    EXPECT_EQ(zoomOut->getPosition().x, float(x));
    EXPECT_EQ(zoomOut->getPosition().y, float(y));
    ASSERT_GT(zoomOut->getHeight(), 80) << "the art the colours below are read from";
    const float k = float(window->getSurfaceHeight()) / float(screenHeight);

    frame("island");
    const uint32_t globe = readPixel(*window, int(k * x), int(k * (y + 10)));
    const uint32_t rim = readPixel(*window, int(k * x), int(k * (y + 32)));
    EXPECT_TRUE(isGlobeBlue(globe))
        << std::hex << globe << " of " << std::dec << width << "x" << height;
    EXPECT_TRUE(isCreamRim(rim)) << std::hex << rim;

    input->move(0, float(x), float(y));
    update(3);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), zoomOut);
    input->click(0);
    update();
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    EXPECT_FALSE(model->isIslandUiShown());
    frame("world");

    EXPECT_EQ(env.countLogLines("fade-out a sound that is not playing"), 0) << env.logText();
    EXPECT_EQ(env.countLogLines(".anim.binltl64"), 0) << env.logText();
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

INSTANTIATE_TEST_SUITE_P(Sizes, IslandUiWindowTest,
                         ::testing::Values(Size(800, 600), Size(1280, 720)));

} // namespace

#endif // !ZV_32BIT
