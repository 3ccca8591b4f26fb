// The HUD on its own, over a bare scene: the buttons and the group that lists them, the
// letterbox and its lock, and that the HUD takes everything it made out of the scene when it goes.
#include "game/levels/LevelHud.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Scene.h"

#include "LevelTestKit.h"

#include <gtest/gtest.h>

namespace {

class LevelHudTest : public leveltest::LevelTest {
protected:
    Tesk::Scene scene{"level", true};
};

TEST_F(LevelHudTest, ItsEndTakesButtonsAndGroupOutOfTheScene) {
    {
        LevelHud hud;
        hud.createMenuButton(&scene);
        hud.createMenuButton(&scene); // one only: the group lists it
        hud.createRetryButton(&scene);
        ASSERT_NE(nullptr, hud.getMenuButton());
        ASSERT_NE(nullptr, hud.getRetryButton());
        EXPECT_EQ(hud.getRestartGroup(&scene), scene.find("restartlevelgroup"));
        EXPECT_EQ(3u, scene.getObjects().size());
    }
    EXPECT_TRUE(scene.getObjects().empty());
}

TEST_F(LevelHudTest, TheLetterboxDisablesTheButtonsAndItsLockKeepsItShown) {
    LevelHud hud;
    hud.createMenuButton(&scene);
    const TeskLib::Rect whole = hud.getLetterboxRect();
    hud.setLetterboxed(&scene, true, true);
    EXPECT_FALSE(hud.getButtonsEnabled());
    EXPECT_FALSE(hud.getMenuButton()->isEnabled());
    EXPECT_EQ(1.0f, hud.getLetterboxFactor());
    EXPECT_LT(hud.getLetterboxRect().getHeight(), whole.getHeight());

    hud.setLetterboxed(&scene, false, false);
    EXPECT_TRUE(hud.getButtonsEnabled());
    for (int tick = 0; tick < 30; ++tick) {
        hud.updateLetterbox(false);
    }
    EXPECT_EQ(0.0f, hud.getLetterboxFactor()) << "slides away by 0.04 a tick, down to none";
    EXPECT_EQ(whole.getHeight(), hud.getLetterboxRect().getHeight());

    hud.setLetterboxLocked(&scene, true);
    hud.setLetterboxed(&scene, false, true);
    EXPECT_TRUE(hud.isLetterboxShown()) << "locked";
}

} // namespace
