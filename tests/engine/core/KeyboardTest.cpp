/*
 * Checks which listeners hear a key event, and in what order. Recorders write each callback as a
 * line of text into a log owned by the test, so one comparison covers the receiver, the order and
 * the arguments. A hook on key down lets a test change the listener list while a dispatch is
 * running.
 */
#include "engine/core/Keyboard.h"

#include "engine/core/KeyboardListener.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tesk::Keyboard;
using Tesk::KeyboardListener;

namespace {

// Holds the log by reference, so the log must be declared before its recorders and outlive them.
// Several recorders can share one log, and the name tells their lines apart.
class Recorder : public KeyboardListener {
public:
    Recorder(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}
    void keyUp(unsigned int c, int code, int mods) override { record("up", c, code, mods); }
    void keyDown(unsigned int c, int code, int mods) override {
        record("down", c, code, mods);
        // The line is logged before the hook runs, so the log shows the event even when the hook
        // changes the listeners.
        if (onDown) {
            onDown();
        }
    }
    std::function<void()> onDown;

private:
    void record(const char* what, unsigned int c, int code, int mods) {
        mLog.push_back(mName + " " + what + " " + std::to_string(c) + " " + std::to_string(code) +
                       " " + std::to_string(mods));
    }
    std::vector<std::string>& mLog;
    std::string mName;
};

} // namespace

TEST(KeyboardTest, ActiveKeyboardCallsListenersInRegistrationOrder) {
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b");
    Keyboard keyboard;
    keyboard.setConnected(true);
    keyboard.addListener(&a);
    keyboard.addListener(&b);
    keyboard.keyDown('m', -1, 1);
    keyboard.keyUp(0, KeyboardListener::KEY_ESCAPE, 2);
    // Characters are logged as numbers: 'm' is 109, and the escape key code is -250.
    const std::vector<std::string> expected = {"a down 109 -1 1", "b down 109 -1 1",
                                               "a up 0 -250 2", "b up 0 -250 2"};
    EXPECT_EQ(expected, log);
}

TEST(KeyboardTest, InactiveKeyboardCallsNobody) {
    std::vector<std::string> log;
    Recorder a(log, "a");
    Keyboard keyboard;
    keyboard.addListener(&a);
    keyboard.keyDown('x', -1, 0); // not connected
    // Connected now but disabled, so the two presses each lack a different condition for being
    // active.
    keyboard.setConnected(true);
    keyboard.setEnabled(false);
    keyboard.keyDown('x', -1, 0);
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_TRUE(log.empty());
}

TEST(KeyboardTest, RegressionListenerRemovedDuringDispatchIsNotCalled) {
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Keyboard keyboard;
    keyboard.setConnected(true);
    keyboard.addListener(&a);
    keyboard.addListener(&b);
    // a removes b and adds c: b must not hear this press, c only hears the next one.
    a.onDown = [&] {
        keyboard.removeListener(&b);
        keyboard.addListener(&c);
        // Makes the hook run once. On the second press it would otherwise remove b again and add c
        // again, which the last test expects to assert.
        a.onDown = nullptr;
    };
    keyboard.keyDown('k', -1, 0);
    keyboard.keyDown('l', -1, 0);
    const std::vector<std::string> expected = {"a down 107 -1 0", "a down 108 -1 0",
                                               "c down 108 -1 0"};
    EXPECT_EQ(expected, log);
}

TEST(KeyboardTest, AddingTwiceOrRemovingUnknownListenerAsserts) {
    ZV_REQUIRE_ASSERTS();
    std::vector<std::string> log;
    Recorder a(log, "a");
    Keyboard keyboard;
    keyboard.addListener(&a);
    ZV_EXPECT_ASSERT(keyboard.addListener(&a));
    Recorder b(log, "b");
    ZV_EXPECT_ASSERT(keyboard.removeListener(&b));
}
