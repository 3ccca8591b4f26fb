/*
 * Checks how a mouse filters events, keeps its state and passes events to two kinds of listeners.
 * The fixture installs a fake environment with a graphics object and a game, then connects a
 * mouse. Recorders append each callback as text to one shared log, and the game collects
 * connection notices in a separate list. Most tests drive the mouse through a few calls and
 * compare the log with the full expected sequence.
 */
#include "engine/core/Mouse.h"

#include "engine/core/Game.h"
#include "engine/core/Graphics.h"
#include "engine/core/MouseListener.h"
#include "support/FakeEnvironment.h"
#include "support/NullGraphics.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Tesk::Mouse;
using Tesk::MouseListener;

namespace {

// Keeps a reference to the log, which must outlive it. The name prefix shows which recorder heard
// an event when several share the log.
class Recorder : public MouseListener {
public:
    Recorder(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}
    void mouseMove(Mouse* m) override {
        // Positions are floats; the cast gives whole numbers such as "move 10,20" instead of six
        // decimals.
        record("move " + std::to_string(static_cast<int>(m->getPosition().x)) + "," +
               std::to_string(static_cast<int>(m->getPosition().y)));
    }
    void mouseButtonDown(Mouse*, int button, int clicks) override {
        record("down " + std::to_string(button) + " " + std::to_string(clicks));
    }
    void mouseButtonUp(Mouse*, int button) override { record("up " + std::to_string(button)); }
    void mouseWheel(Mouse*, int delta) override { record("wheel " + std::to_string(delta)); }
    void mouseEnter(Mouse*) override { record("enter"); }
    void mouseLeave(Mouse*) override { record("leave"); }
    std::function<void()> onEvent;

private:
    void record(const std::string& what) {
        mLog.push_back(mName + " " + what);
        // Runs after the line is stored and for every kind of event, so a test can change the
        // listeners in the middle of a dispatch.
        if (onEvent) {
            onEvent();
        }
    }
    std::vector<std::string>& mLog;
    std::string mName;
};

// Only the connection notices are recorded. The empty overrides are there to make the class usable
// as a game.
class ConnectionGame : public Tesk::Game {
public:
    void update() override {}
    void draw(Tesk::Graphics*) override {}
    void resize(int, int, int, int) override {}
    void fullScreenToggled(bool) override {}
    void mouseConnected(int id) override { notices.push_back("connected " + std::to_string(id)); }
    void mouseDisconnected(int id) override {
        notices.push_back("disconnected " + std::to_string(id));
    }
    void mute() override {}
    void unmute() override {}
    std::vector<std::string> notices;
};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Graphics and game go in before the mouse is connected, because connecting notifies the
        // game. That notice is then cleared, so each test starts with an empty list.
        mEnvironment.setGraphics(&mGraphics);
        mEnvironment.setGame(&mGame);
        mMouse.setConnected(true);
        mGame.notices.clear();
    }
    FakeEnvironment mEnvironment;
    NullGraphics mGraphics; // only the viewport size matters to a mouse
    ConnectionGame mGame;
    // Declared after the environment, graphics and game, so it is destroyed before them.
    Mouse mMouse{2};
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(MouseTest, MovesWithinHalfAViewportOutsideAreAccepted) {
    Recorder r(mLog, "r");
    mMouse.addListener(&r);
    // For a viewport of 800 by 600, half a viewport outside allows x from -400 to 1200 and y from
    // -300 to 900, limits included. The rejected cases lie one pixel beyond a limit.
    const struct {
        int x, y;
        bool accepted;
    } cases[] = {
        {-400, 0, true}, {1200, 900, true}, {-401, 0, false},
        {0, 901, false}, {0, -300, true},   {0, -301, false},
    };
    for (const auto& c : cases) {
        mLog.clear();
        // A fresh mouse per case, so a rejected move must leave the position at its initial zero
        // rather than at the previous case's value. The fixture's mouse gets no events here and
        // adds nothing to the log.
        Mouse mouse(0);
        mouse.setConnected(true);
        mouse.addListener(&r);
        mouse.move(c.x, c.y);
        EXPECT_EQ(c.accepted, mouse.isInWindow()) << c.x << "," << c.y;
        EXPECT_EQ(c.accepted ? 1u : 0u, mLog.size());
        // Cases with x at 0 expect 0 either way; for them the window flag and the log size tell
        // acceptance from rejection.
        EXPECT_EQ(c.accepted ? static_cast<float>(c.x) : 0.0f, mouse.getPosition().x);
    }
}

TEST_F(MouseTest, EventsUpdateStateAndReachListeners) {
    Recorder r(mLog, "r");
    mMouse.addListener(&r);
    mMouse.move(10, 20);
    mMouse.buttonDown(Mouse::BUTTON_RIGHT, 1);
    EXPECT_TRUE(mMouse.isButtonDown(Mouse::BUTTON_RIGHT));
    EXPECT_FALSE(mMouse.isButtonDown(Mouse::BUTTON_LEFT));
    mMouse.buttonUp(Mouse::BUTTON_RIGHT);
    EXPECT_FALSE(mMouse.isButtonDown(Mouse::BUTTON_RIGHT));
    mMouse.wheel(-1);
    mMouse.leave();
    // Leaving clears both the cursor and the window flag, and entering sets both again.
    EXPECT_FALSE(mMouse.isCursorVisible());
    EXPECT_FALSE(mMouse.isInWindow());
    mMouse.enter();
    EXPECT_TRUE(mMouse.isCursorVisible());
    EXPECT_TRUE(mMouse.isInWindow());
    const std::vector<std::string> expected = {"r move 10,20", "r down 2 1", "r up 2",
                                               "r wheel -1",   "r leave",    "r enter"};
    EXPECT_EQ(expected, mLog);
}

TEST_F(MouseTest, OtherButtonIsDispatchedButLeavesHeldStatesAlone) {
    Recorder r(mLog, "r");
    mMouse.addListener(&r);
    mMouse.buttonDown(Mouse::BUTTON_OTHER, 1);
    // Only buttons 0 to 2 have a held state. The other button is 255, so it must reach listeners
    // without marking one of these as down.
    for (int b = 0; b < 3; ++b) {
        EXPECT_FALSE(mMouse.isButtonDown(b));
    }
    EXPECT_EQ(std::vector<std::string>{"r down 255 1"}, mLog);
}

TEST_F(MouseTest, DisabledMouseFeedsOnlyLowLevelListeners) {
    Recorder normal(mLog, "n"), low(mLog, "l");
    mMouse.addListener(&normal);
    mMouse.addLowLevelListener(&low);
    // Disabling silences the normal listener entirely, while the low-level one still hears each
    // event.
    mMouse.setEnabled(false);
    mMouse.move(1, 1);
    mMouse.buttonDown(0, 1);
    const std::vector<std::string> expected = {"l move 1,1", "l down 0 1"};
    EXPECT_EQ(expected, mLog);
    EXPECT_TRUE(mMouse.isButtonDown(0)); // the state is kept all the same
}

TEST_F(MouseTest, DisabledButtonsStillPassMovesEnterAndLeave) {
    Recorder normal(mLog, "n"), low(mLog, "l");
    mMouse.addListener(&normal);
    mMouse.addLowLevelListener(&low);
    mMouse.setButtonsEnabled(false);
    mMouse.move(3, 4);
    mMouse.buttonDown(0, 1);
    mMouse.buttonUp(0);
    mMouse.wheel(1);
    mMouse.leave();
    mMouse.enter();
    // The normal listener comes before the low-level one for each event both receive. Button and
    // wheel events appear only with the "l" prefix.
    const std::vector<std::string> expected = {"n move 3,4", "l move 3,4", "l down 0 1",
                                               "l up 0",     "l wheel 1",  "n leave",
                                               "l leave",    "n enter",    "l enter"};
    EXPECT_EQ(expected, mLog);
}

TEST_F(MouseTest, ConnectionChangesTellTheGameOnce) {
    // A separate mouse with its own id, as the fixture's one is already connected.
    Mouse mouse(3);
    mouse.setConnected(true);
    mouse.setConnected(true);
    // Enabling is the game's own choice (it hides and shows cursors with it): not a notice.
    mouse.setEnabled(false);
    mouse.setEnabled(true);
    mouse.setConnected(false);
    mouse.setConnected(false);
    const std::vector<std::string> expected = {"connected 3", "disconnected 3"};
    EXPECT_EQ(expected, mGame.notices);
}

TEST_F(MouseTest, RegressionListenerRemovedDuringDispatchIsNotCalled) {
    Recorder a(mLog, "a"), b(mLog, "b");
    mMouse.addListener(&a);
    mMouse.addListener(&b);
    // b is registered after a, so it would be next in line when a's hook removes it.
    a.onEvent = [&] {
        mMouse.removeListener(&b);
        a.onEvent = nullptr;
    };
    mMouse.wheel(1);
    EXPECT_EQ(std::vector<std::string>{"a wheel 1"}, mLog);
}

TEST_F(MouseTest, PreconditionsAssert) {
    ZV_REQUIRE_ASSERTS();
    Recorder a(mLog, "a");
    mMouse.addListener(&a);
    ZV_EXPECT_ASSERT(mMouse.addListener(&a));
    // a is registered as a normal listener only. The two lists are separate, so removing it from
    // the low-level one is an error.
    ZV_EXPECT_ASSERT(mMouse.removeLowLevelListener(&a));
    // 255 is the value of the other button, which can be dispatched but has no held state to ask
    // for.
    ZV_EXPECT_ASSERT(mMouse.isButtonDown(255));
}
