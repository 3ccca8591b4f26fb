// The one-shot steps: each applies its effect exactly once, when it is reached or when its
// script is cancelled first, and does nothing where its target is missing.
#include "engine/core/Mouse.h"
#include "engine/lib/TickableQueue.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/CursorHider.h"
#include "game/core/GameMenuEnabler.h"
#include "game/core/LetterboxEnabler.h"
#include "game/core/MouseButtonEnabler.h"
#include "game/core/PanningEnabler.h"
#include "game/core/Pause.h"
#include "game/core/VisibilitySetter.h"
#include "game/core/ZoomEnabler.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes down each call as text, so that one comparison covers which calls were made, their order,
// their arguments and how often.
class RecordingLevel : public FakeLevelServices {
public:
    // The flags print as 1 or 0 side by side, shown first: shown but not immediately is "letterbox
    // 10".
    void setLetterboxed(bool shown, bool immediately) override {
        calls.push_back("letterbox " + std::to_string(shown) + std::to_string(immediately));
    }
    void setPanningEnabled(bool on) override { calls.push_back("panning " + std::to_string(on)); }
    void setPickingEnabled(bool on) override { calls.push_back("picking " + std::to_string(on)); }
    void setZoomControl(bool on) override { calls.push_back("zoom " + std::to_string(on)); }
    std::vector<std::string> calls;
};

struct LevelStepCase {
    const char* name;
    // Builds a new step on every call, which the caller owns; a step applies only once, so each
    // run below needs its own.
    std::function<TeskLib::Tickable*()> make;
    std::vector<std::string> calls;
};

TEST(OneShotStep, LevelStepsApplyOnceWhetherReachedOrCancelled) {
    FakeGameServices game;
    RecordingLevel level;
    game.setCurrentLevelModel(&level);
    const LevelStepCase cases[] = {
        {"letterbox", [] { return new LetterboxEnabler(true, false); }, {"letterbox 10"}},
        {"letterbox off at once",
         [] { return new LetterboxEnabler(false, true); },
         {"letterbox 01"}},
        {"panning", [] { return new PanningEnabler(false); }, {"panning 0", "picking 0"}},
        {"zoom", [] { return new ZoomEnabler(true); }, {"zoom 1"}},
    };
    for (const LevelStepCase& c : cases) {
        // One round ticks and then cancels, the other cancels, ticks and cancels again. Both
        // expect the calls just once, since whichever comes first uses the step up.
        for (bool cancelFirst : {false, true}) {
            level.calls.clear();
            std::unique_ptr<TeskLib::Tickable> step(c.make());
            EXPECT_TRUE(step->getDeleteWhenFinished());
            if (cancelFirst) {
                step->cancel();
            }
            // Finished on the first tick, even when the cancel has already applied the effect.
            EXPECT_TRUE(step->tick()) << c.name;
            step->cancel();
            EXPECT_EQ(level.calls, c.calls) << c.name << (cancelFirst ? " cancelled" : "");
        }
    }
    // Without a level (or without game services) they do nothing.
    game.setCurrentLevelModel(nullptr);
    level.calls.clear();
    for (const LevelStepCase& c : cases) {
        std::unique_ptr<TeskLib::Tickable> step(c.make());
        EXPECT_TRUE(step->tick());
    }
    EXPECT_TRUE(level.calls.empty());
}

// The permission sits in the game services, so no level is set. One step is ticked and the other
// cancelled to cover both ways of applying it.
TEST(OneShotStep, GameMenuEnablerSetsThePermission) {
    FakeGameServices game;
    GameMenuEnabler forbid(false);
    EXPECT_TRUE(forbid.tick());
    EXPECT_FALSE(game.isGameMenuAllowed());
    GameMenuEnabler allow(true);
    allow.cancel();
    EXPECT_TRUE(game.isGameMenuAllowed());
}

TEST(OneShotStep, CursorHiderHidesAndDisablesEveryMouseThenShowsAndEnablesThem) {
    FakeEnvironment env;
    Tesk::Mouse mouse0(0), mouse2(2); // mice 1 and 3 are missing
    env.setMouse(0, &mouse0);
    env.setMouse(2, &mouse2);
    // The step is a temporary that is gone at the end of the statement, so the checks also show
    // that the effect outlives it.
    CursorHider(true).tick();
    for (Tesk::Mouse* mouse : {&mouse0, &mouse2}) {
        EXPECT_FALSE(mouse->isCursorVisible());
        EXPECT_FALSE(mouse->isEnabled());
    }
    CursorHider(false).cancel();
    for (Tesk::Mouse* mouse : {&mouse0, &mouse2}) {
        EXPECT_TRUE(mouse->isCursorVisible());
        EXPECT_TRUE(mouse->isEnabled());
    }
}

// The step works on the mouse it is handed, so the test needs no environment to look one up in.
TEST(OneShotStep, MouseButtonEnablerSwitchesOneMousesButtons) {
    Tesk::Mouse mouse(1);
    MouseButtonEnabler(&mouse, false).tick();
    EXPECT_FALSE(mouse.areButtonsEnabled());
    MouseButtonEnabler(&mouse, true).cancel();
    EXPECT_TRUE(mouse.areButtonsEnabled());
}

TEST(OneShotStep, VisibilitySetterFindsTheObjectByIdAndIgnoresAnUnknownId) {
    FakeEnvironment env;
    Tesk::Scene scene("s", false);
    auto* sign = new Tesk::SceneObject("sign", 0.0f);
    scene.addObject(sign);
    VisibilitySetter(&scene, "sign", false).tick();
    EXPECT_FALSE(sign->isVisible());
    // The sign is hidden at this point, and "signpost" begins with its id: a lookup by prefix, or
    // one that fell back to some object, would show it again.
    VisibilitySetter(&scene, "signpost", true).tick();
    EXPECT_FALSE(sign->isVisible());
    VisibilitySetter(&scene, "sign", true).cancel();
    EXPECT_TRUE(sign->isVisible());
}

} // namespace
