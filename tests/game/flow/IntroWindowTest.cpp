// The start of the game as the program runs it on a real window (Xvfb), at 4:3 and 16:9: the
// world map takes a click while the intro's closing transition still uncovers it. A new player's
// first click on island 1 then asks for a name; it was lost (the mice were held off until the
// transition had ended, so the click only skipped the transition, and its release merely lit the
// island).
#include "tests/game/flow/ProgramRunKit.h"

#include "game/effects/MoviePlayer.h"
#include "game/flow/GameScreenDialogs.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

// Not in the i386 build: there the game renderer's first frame of the intro ends the emulated
// program (llvmpipe under qemu-user), as for the journey.
#if !defined(ZV_32BIT)

namespace {

class IntroWindowTest : public gameflow::ProgramRunTest,
                        public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/MapWorldView/MapWorldView.level.bin", "intro-",
                                         GetParam().first, GetParam().second));
    }
    bool playing(const std::string& movie) {
        for (MoviePlayer* player : model->getMoviePlayers()) {
            if (player->getName() == movie) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(IntroWindowTest, TheFirstClickOnAnIslandCountsWhileTheTransitionUncoversTheMap) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    bool uncovering = false;
    for (int i = 0; i < 3000 && !uncovering; ++i) {
        update();
        uncovering = playing("nolpTransition_out");
    }
    ASSERT_TRUE(uncovering) << env.logText();
    ASSERT_EQ(model->getState(), Model::WORLD);
    Tesk::Scene* world = model->getWorldLevel()->getScene();
    Tesk::SceneObject* island = world->find("island1");
    ASSERT_NE(island, nullptr);
    const TeskLib::Vector2 at =
        world->getCamera()->worldToScreen(island->getPosition(), island->getDepth());
    input->move(0, at.x, at.y);
    input->click(0);
    update();
    frame(std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second) +
          "-first-click");
    EXPECT_FALSE(playing("nolpTransition_out")) << "the click skips the transition";
    for (int i = 0; i < 100 && !model->isScriptEmpty(); ++i) {
        update();
    }
    auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    ASSERT_NE(dialogs, nullptr);
    EXPECT_TRUE(dialogs->isNewProfileDialogShown()) << "the first click on island 1 was lost";
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntroWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)));

} // namespace

#endif // !ZV_32BIT
