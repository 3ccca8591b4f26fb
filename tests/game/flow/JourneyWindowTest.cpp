// The player's journey played through the real input path on a real window (Xvfb) at 800 by 600,
// started as the program starts (init, systems, loading, load completion)
// over a save folder that already holds a profile, so that no name is asked for: the world map,
// a click on island 1, the island map, a click on a level's button, the level won by replaying
// its moves (data/res/levels/<Level>/<Level>.moves), the end-of-level tank and its buttons, and
// back on the island map with the next level unlocked. The tank is flushed by pulling its
// lever's knob, found on the screen by its colour. The save file holds the result after
// shutdown, and a new run over the same folder shows it. Frames of the world map and the island
// map are saved as journey-<what>.png in the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/DataKey.h"
#include "engine/lib/Messenger.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "game/flow/ZavRenderer.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the journey reads the levels' moves (ZV_SOURCE_DIR)"
#endif

// Not in the i386 build: there the game renderer's first frame of the intro ends the emulated
// program (llvmpipe under qemu-user), and with softpipe the journey outlasts the suite's time
// limit. The x86-64 build (with the sanitizers) plays the whole journey.
#if !defined(ZV_32BIT)

namespace {

using TeskLib::Vector2;

class JourneyWindowTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/HelloWorld/HelloWorld.level.bin", "journey-"));
    }

    // A profile in slot 0 with the levels completed, written to the save file as the game
    // writes it.
    void seedProfile(const std::vector<std::string>& completed) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(profile, nullptr) << env.logText();
        for (const std::string& id : completed) {
            profile->updateLevelStats(id, 7, 20, 100);
            profile->completeLevel(id);
        }
        PlayerProfileFactory::destroy(); // stores the record and writes the file
        closeStore();
    }
    // The record of slot 0 as the save file holds it now.
    PlayerProfile storedProfile() {
        Tesk::LinuxPersistenceLayer file(saves.path(), Tesk::getBuildDataKey());
        PlayerProfile profile;
        EXPECT_TRUE(profile.fromString(file.getString(PlayerProfile::recordKey(0))));
        return profile;
    }

    // From the world map: island 1, then its island map settled.
    void enterIslandOne(const std::string& shots = std::string()) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        if (!shots.empty()) {
            frame(shots + "world");
        }
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
        ASSERT_NE(model->getIslandModel()->getLevel("HelloWorld"), nullptr);
        if (!shots.empty()) {
            update(60); // the island's title shows
            frame(shots + "island");
        }
    }

    // From the island map: the level's button, the level won by its moves, the tank's continue
    // and flush, and the screen that follows (the island map, or after a chapter's first end the
    // world map).
    void winFromIsland(const std::string& id, int after = Model::ISLAND_MAP) {
        ASSERT_NO_FATAL_FAILURE(playToGoal(id));
        ASSERT_NO_FATAL_FAILURE(continueFromTank());
        ASSERT_NO_FATAL_FAILURE(waitUntilFlushable());
        ASSERT_NO_FATAL_FAILURE(pullLeverByItsKnob());
        ASSERT_TRUE(settleIn(after, 6000)) << env.logText();
    }

    // The lever a cut-scene draws beside the tank, found on the screen by its red knob, which is
    // pressed and dragged down as a player pulls a lever: the flush starts.
    void pullLeverByItsKnob() {
        update(60); // the lever has risen and waits
        frame("lever");
        const int width = window->getSurfaceWidth();
        const int height = window->getSurfaceHeight();
        const std::vector<uint32_t> pixels = readFrame(*window, width, height);
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = width / 2; x < width; ++x) {
                const uint32_t p = pixels[size_t(y) * width + x];
                const int r = p >> 24, g = (p >> 16) & 0xff, b = (p >> 8) & 0xff;
                if (r > 150 && g < 90 && b < 80) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 400) << "no red knob on the right half of the screen";
        const Vector2 knob(float(sumX / count), float(sumY / count));
        Tesk::SceneObject* handle = model->getLevel()->getTankScene()->find("button_flush");
        ASSERT_EQ(model->objectAt(knob), handle) << "the knob at " << knob.x << "," << knob.y;
        input->move(0, knob.x, knob.y);
        update(3);
        input->press(0);
        update();
        for (int step = 1; step <= 4; ++step) {
            input->move(0, knob.x, knob.y + 10.0f * step);
            update();
        }
        input->release(0);
        update();
    }
};

// A player who has the island's first three levels behind them plays StoneSteps: WillowBend,
// which waits for MillRace and StoneSteps, opens with its pipe.
TEST_F(JourneyWindowTest, AWonLevelUnlocksTheNextOnTheIslandMapAndTheSaveKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(seedProfile({"HelloWorld", "BulletinBoardSystem", "MillRace"}));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NE(profile(), nullptr) << "the stored profile is current";
    ASSERT_NO_FATAL_FAILURE(enterIslandOne("first-"));
    EXPECT_TRUE(shown("lb_StoneSteps"));
    EXPECT_FALSE(shown("lb_WillowBend"));
    EXPECT_FALSE(shown("levelpipe_WillowBend"));

    ASSERT_NO_FATAL_FAILURE(winFromIsland("StoneSteps"));
    EXPECT_TRUE(profile()->isLevelCompleted("StoneSteps"));
    EXPECT_GE(profile()->getLevelBalls("StoneSteps"), 1);
    EXPECT_TRUE(shown("lb_WillowBend"));
    EXPECT_TRUE(shown("levelpipe_WillowBend"));
    frame("after-win");
    const int balls = profile()->getLevelBalls("StoneSteps");

    ASSERT_NO_FATAL_FAILURE(stopRun());
    const PlayerProfile stored = storedProfile();
    EXPECT_TRUE(stored.isLevelCompleted("StoneSteps"));
    EXPECT_EQ(stored.getLevelBalls("StoneSteps"), balls);

    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NE(profile(), nullptr);
    EXPECT_TRUE(profile()->isLevelCompleted("StoneSteps"));
    ASSERT_NO_FATAL_FAILURE(enterIslandOne());
    EXPECT_TRUE(shown("lb_WillowBend"));
    EXPECT_TRUE(shown("levelpipe_WillowBend"));
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

} // namespace

#endif // !ZV_32BIT
