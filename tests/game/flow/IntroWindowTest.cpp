// The start of the game as the program runs it on a real window (Xvfb), at 4:3 and 16:9: the
// world map takes a click while the intro's closing transition still uncovers it. A new player's
// first click on island 1 then asks for a name; it was lost (the mice were held off until the
// transition had ended, so the click only skipped the transition, and its release merely lit the
// island). Once through the game's own updates, once with the program itself, the pointer coming
// into its window and clicking there as X gives a player's mouse to it.
#include "tests/game/flow/PrivateXServer.h"
#include "tests/game/flow/ProgramProcess.h"
#include "tests/game/flow/ProgramRunKit.h"

#include "game/effects/MoviePlayer.h"
#include "game/flow/GameScreenDialogs.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>

// Last: Xlib's macros (None, Status, Bool) would break the headers after it.
#include "tests/game/flow/ProcessWindow.h"
#include <X11/keysym.h>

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
    // Where island 1 shows on the world map the intro ends on.
    TeskLib::Vector2 islandOne() {
        Tesk::Scene* world = model->getWorldLevel()->getScene();
        Tesk::SceneObject* island = world->find("island1");
        EXPECT_NE(island, nullptr);
        return island == nullptr
                   ? TeskLib::Vector2()
                   : world->getCamera()->worldToScreen(island->getPosition(), island->getDepth());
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
    const TeskLib::Vector2 at = islandOne();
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

// The program on an X server of the test's own, a new player: once the intro's logo has made way
// for the transition (the window's corners no longer dark), the pointer comes into the window
// over island 1 and clicks once, and the player types a name and Return. The name entry took
// them, so the player is on island 1.
TEST_P(IntroWindowTest, TheProgramTakesTheFirstClickAfterThePointerComesIn) {
    const int width = GetParam().first;
    const int height = GetParam().second;
    // Island 1's place in a window of this size, from the game's own run of the intro.
    ASSERT_NO_FATAL_FAILURE(startRun());
    for (int i = 0; i < 3000 && !(model->getState() == Model::WORLD && model->isScriptEmpty());
         ++i) {
        update();
    }
    ASSERT_EQ(model->getState(), Model::WORLD) << env.logText();
    const TeskLib::Vector2 at = islandOne();
    stopRun();

    gameflow::PrivateXServer server;
    ASSERT_NO_FATAL_FAILURE(server.start());
    gameflow::ProgramRun run;
    std::filesystem::create_directories(run.home() + "/.Zorvale");
    std::ofstream(run.home() + "/.Zorvale/config.txt")
        << "<config><param name=\"screen_width\" value=\"" << width
        << "\"/><param name=\"screen_height\" value=\"" << height
        << "\"/><param name=\"fullscreen\" value=\"false\"/></config>\n";
    run.useDisplay(server.name());
    ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(run.waitForLog("STATE TRANSITION: INIT --> WORLD", 600)) << run.log();
    gameflow::ProcessWindow window(server.name());
    ASSERT_TRUE(window.isOpen());
    ASSERT_TRUE(window.find(run.pid()));

    // Dark while the logo shows and the blob still covers the map; some corner of the map shows
    // first as the blob shrinks. The pointer comes in at once: the blob shrinks for 0.6 s.
    const int corners[4][2] = {{2, 2}, {width - 3, 2}, {2, height - 3}, {width - 3, height - 3}};
    auto cornersLit = [&](int atLeast) {
        int lit = 0;
        for (const auto& corner : corners) {
            lit += window.brightness(corner[0], corner[1]) > 150 ? 1 : 0;
        }
        return lit >= atLeast;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool uncovering = false;
    while (!uncovering && std::chrono::steady_clock::now() < deadline) {
        uncovering = cornersLit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(uncovering) << "the map never showed\n" << run.log();
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    window.enter(x, y);
    window.press(x, y);
    // The name entry darkens the whole map behind it; a lost click leaves the map uncovered.
    bool asked = false;
    for (int i = 0; i < 6000 && !asked; ++i) {
        asked = !cornersLit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(asked) << "the first click on island 1 was lost";
    for (const KeySym key : {XK_W, XK_r, XK_e, XK_n, XK_Return}) {
        window.key(key);
    }
    EXPECT_TRUE(run.waitForLog("STATE TRANSITION: WORLD --> LOADING", 600)) << run.log();
    run.requestQuit();
    EXPECT_EQ(run.wait(120), 0) << run.log();
    run.expectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntroWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)));

} // namespace

#endif // !ZV_32BIT
