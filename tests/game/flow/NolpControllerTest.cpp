// The input front end: device callbacks become queued events in callback order, drained once
// per update; the default handling gives each mouse its own hover object; the input-disable
// counter stops the model's tick but not its update.
#include "game/flow/NolpController.h"
#include "engine/core/Keyboard.h"
#include "engine/core/KeyboardListener.h"
#include "game/core/InputEvent.h"
#include "support/FakeEnvironment.h"
#include "support/InputDriver.h"

#include "InputTestKit.h"

#include <gtest/gtest.h>

namespace {

using inputkit::LoggingObject;
using inputkit::TestModel;
using KL = Tesk::KeyboardListener;

// Logs the events as they are dispatched, then handles them as the front end does.
class LoggingController : public NolpController {
public:
    // The log is borrowed, not owned: the vector must outlive the controller, which writes to it
    // at each dispatch.
    LoggingController(Model* model, std::vector<std::string>* log)
        : NolpController(model), mLog(log) {}
    // Logs before handing on to the base class, so the text shows the event as it came off the
    // queue, and the hover handling still runs as it would without the log.
    bool handleEvent(InputEvent& e) override {
        mLog->push_back(describe(e));
        return NolpController::handleEvent(e);
    }
    // One line per event with the enum and character fields as numbers, so 'a' reads ch97. An
    // event without a mouse, such as a key event, leaves out the m part: "t7 (0,0) ..." against
    // "t1 m1 (10,20) ...".
    static std::string describe(const InputEvent& e) {
        std::string s = "t" + std::to_string(e.type);
        if (e.mouse != nullptr) {
            s += " m" + std::to_string(e.mouse->getIndex());
        }
        s += " " + inputkit::point(e.position) + " b" + std::to_string(e.button) + " c" +
             std::to_string(e.clickCount) + " k" + std::to_string(e.keyCode) + " ch" +
             std::to_string(e.character) + " mod" + std::to_string(e.modifiers) + " w" +
             std::to_string(e.wheelDelta);
        return s;
    }

private:
    std::vector<std::string>* mLog;
};

// Hooks one controller to four mice and the keyboard of the input driver, so a test can go through
// the device callbacks or call the controller directly.
class NolpControllerTest : public ::testing::Test {
protected:
    NolpControllerTest() : input(env), controller(&model, &events) {
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->addListener(&controller);
        }
        input.keyboard()->addListener(&controller);
    }
    // This body runs before the members are destroyed, so the listeners come off while both the
    // devices and the controller still exist.
    ~NolpControllerTest() override {
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->removeListener(&controller);
        }
        input.keyboard()->removeListener(&controller);
    }
    // Drains the queue only (no model update).
    void drain() {
        // dispatchNextEvent() returns false once the queue is empty, which ends the loop; events
        // queued by a handler meanwhile are taken too.
        while (controller.dispatchNextEvent()) {
        }
    }

    FakeEnvironment env;
    InputDriver input;
    TestModel model;
    std::vector<std::string> events;
    std::vector<std::string> hits;
    // Declared after the model and the logs, because members are built in this order: its
    // constructor takes the addresses of model and events, and it is destroyed before them.
    LoggingController controller;
};

TEST_F(NolpControllerTest,
       CallbacksQueueEventsInOrderWithTheirFieldsAndNothingHappensUntilTheDrain) {
    // Seven driver calls give eight events: the first move of a mouse still outside the window
    // queues an enter ahead of the move itself.
    input.move(1, 10, 20);
    input.press(1, Tesk::Mouse::BUTTON_RIGHT, 2);
    input.wheel(1, -1);
    input.release(1, Tesk::Mouse::BUTTON_RIGHT);
    input.keyDown('a', KL::KEY_OTHER, KL::MOD_SHIFT);
    input.keyUp('a', KL::KEY_OTHER, KL::MOD_SHIFT);
    input.leave(1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller.getQueuedEventCount(), 8);
    drain();
    // Fields an event does not use keep their defaults: b255, c-1, k-1 and zeros elsewhere. That
    // is why the wheel, enter and leave lines show (0,0) although the mouse is at (10,20) for the
    // press and release.
    const std::vector<std::string> expected = {
        "t3 m1 (0,0) b255 c-1 k-1 ch0 mod0 w0",   // the move entered the window first
        "t0 m1 (10,20) b255 c-1 k-1 ch0 mod0 w0", // move: the mouse's position
        "t1 m1 (10,20) b2 c2 k-1 ch0 mod0 w0",    // press: button and click count
        "t5 m1 (0,0) b255 c-1 k-1 ch0 mod0 w-1",  // wheel: the delta only
        "t2 m1 (10,20) b2 c0 k-1 ch0 mod0 w0",    // release: click count 0
        "t7 (0,0) b255 c-1 k-1 ch97 mod2 w0",     // key down, then up
        "t6 (0,0) b255 c-1 k-1 ch97 mod2 w0",     "t4 m1 (0,0) b255 c-1 k-1 ch0 mod0 w0",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(controller.getQueuedEventCount(), 0);
}

TEST_F(NolpControllerTest, PressAndWheelOutsideTheWindowAreDroppedTheReleaseIsNot) {
    // Mouse 2 has never moved into the window, so of these three calls the release alone is
    // queued.
    input.press(2);
    input.wheel(2, 1);
    input.release(2);
    drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].substr(0, 5), "t2 m2");
}

// Events a handler causes while the queue drains are handled in the same drain.
class ChainingController : public NolpController {
public:
    using NolpController::NolpController;
    // Key code 1 queues key code 2 from inside the dispatch. Code 2 queues nothing further, so the
    // drain comes to an end.
    bool handleEvent(InputEvent& e) override {
        handled.push_back(e.keyCode);
        if (e.keyCode == 1) {
            keyDown(0, 2, 0);
        }
        return NolpController::handleEvent(e);
    }
    std::vector<int> handled;
};

TEST(NolpControllerDrain, EventsQueuedDuringTheDrainAreHandledInTheSameDrain) {
    FakeEnvironment env;
    TestModel model;
    ChainingController controller(&model);
    controller.keyDown(0, 1, 0);
    controller.keyDown(0, 3, 0);
    controller.tick();
    // The queue holds 1 and 3 when 1 is handled, so 2 joins behind 3. A drain that fixed its event
    // count at the start would stop after 3 and leave one event queued.
    EXPECT_EQ(controller.handled, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(controller.getQueuedEventCount(), 0);
}

TEST(NolpControllerDrain, DisablingTwiceAndEnablingOnceKeepsTheTickOffWhileUpdatesRun) {
    FakeEnvironment env;
    TestModel model;
    NolpController controller(&model);
    struct Step {
        int change; // +1 disable, -1 enable, 0 none
        bool disabled;
        int ticks;
    };
    // The counter runs 0, 1, 2, 1, 0, -1, 0, 1, and input counts as disabled while it is above
    // zero. The model therefore ticks at steps 1, 5, 6 and 7, which gives the totals in the last
    // column.
    const Step steps[] = {{0, false, 1},  {+1, true, 1},  {+1, true, 1},  {-1, true, 1},
                          {-1, false, 2}, {-1, false, 3}, {+1, false, 4}, {+1, true, 4}};
    int updates = 0;
    for (const Step& s : steps) {
        if (s.change > 0) {
            controller.disableInput();
        } else if (s.change < 0) {
            controller.enableInput();
        }
        controller.tick();
        ++updates;
        EXPECT_EQ(controller.isInputDisabled(), s.disabled) << "after step " << updates;
        EXPECT_EQ(model.ticks, s.ticks) << "after step " << updates;
        EXPECT_EQ(model.updates, updates);
    }
    // Not clamped: the extra enable at step 6 went below zero, and one disable only made up
    // for it.
    EXPECT_EQ(controller.getInputDisableCount(), 1);
}

// --- hover objects ---

class HoverTest : public NolpControllerTest {
protected:
    HoverTest() : a("A", &hits), b("B", &hits) {
        // Two regions side by side: x 50 is over A, x 150 over B, and the tests use (500,500) as a
        // point over neither.
        model.addRegion(0, 0, 100, 100, &a);
        model.addRegion(100, 0, 200, 100, &b);
    }
    LoggingObject a;
    LoggingObject b;
};

TEST_F(HoverTest, EachMouseHasItsOwnHoverObjectAndLeavingSendsOnlyItsOwnLeave) {
    input.move(0, 50, 50);
    input.move(1, 150, 50);
    drain();
    EXPECT_EQ(hits, (std::vector<std::string>{"A enter m0", "B enter m1"}));
    EXPECT_EQ(controller.getHoverObject(0), &a);
    EXPECT_EQ(controller.getHoverObject(1), &b);
    hits.clear();
    input.move(1, 500, 500); // over nothing
    drain();
    EXPECT_EQ(hits, (std::vector<std::string>{"B leave m1"}));
    EXPECT_EQ(controller.getHoverObject(0), &a);
    EXPECT_EQ(controller.getHoverObject(1), nullptr);
}

TEST_F(HoverTest, MovingFromOneObjectToAnotherLeavesEntersAndMovesOnlyAtTheNextMove) {
    // Drained one by one: the handling reads the mouse's position at that moment.
    for (const auto& p : {std::make_pair(50, 50), std::make_pair(60, 50), std::make_pair(150, 50),
                          std::make_pair(160, 40)}) {
        // The first move onto an object sends an enter without a move, so four moves give five
        // lines. Queued together, all four would be handled at (160,40) and A would never be
        // entered.
        input.move(0, p.first, p.second);
        drain();
    }
    const std::vector<std::string> expected = {"A enter m0", "A move m0 at (60,50)", "A leave m0",
                                               "B enter m0", "B move m0 at (160,40)"};
    EXPECT_EQ(hits, expected);
}

TEST_F(HoverTest, PressAndReleaseGoToTheObjectUnderTheMouseAtHandlingTime) {
    input.move(0, 50, 50);
    drain();
    input.press(0, Tesk::Mouse::BUTTON_LEFT); // queued over A ...
    input.move(0, 150, 50);                   // ... but handled where the mouse is now
    drain();
    input.release(0, Tesk::Mouse::BUTTON_RIGHT);
    drain();
    // The press, handled with the mouse already at (150,50), switches the hover object itself: A's
    // leave and B's enter come before B's down. The queued move then finds B already current and
    // sends a plain move. The release reaches B although its button was never pressed.
    const std::vector<std::string> expected = {"A enter m0",
                                               "A leave m0",
                                               "B enter m0",
                                               "B down m0 at (150,50) b0",
                                               "B move m0 at (150,50)",
                                               "B up m0 at (150,50) b2"};
    EXPECT_EQ(hits, expected);
}

TEST_F(HoverTest, APressOverNothingReachesNoObjectAndALeftHoverObjectGetsItsLeave) {
    input.move(0, 50, 50);
    drain();
    // The move is handled ahead of the press and release, so A gets its leave first and the other
    // two find no object.
    input.move(0, 500, 500);
    input.press(0);
    input.release(0);
    drain();
    EXPECT_EQ(hits, (std::vector<std::string>{"A enter m0", "A leave m0"}));
}

TEST_F(HoverTest, EnterForgetsWithoutALeaveAndLeaveSendsOne) {
    input.move(0, 50, 50);
    input.move(1, 150, 50);
    drain();
    hits.clear();
    // An enter event clears mouse 0's hover object silently, so A logs nothing, while the leave
    // event for mouse 1 does notify B.
    input.enter(0);
    input.leave(1);
    drain();
    EXPECT_EQ(hits, (std::vector<std::string>{"B leave m1"}));
    EXPECT_EQ(controller.getHoverObject(0), nullptr);
    EXPECT_EQ(controller.getHoverObject(1), nullptr);
}

TEST_F(HoverTest, AForgottenObjectGetsNoLeaveAndTheNextMoveOverNothingSendsNothing) {
    input.move(0, 50, 50);
    input.move(1, 60, 60);
    drain();
    hits.clear();
    // Both mice hover over A, and one call clears it from both; otherwise the moves below would
    // send A two leaves.
    controller.forgetObject(&a); // it left its scene
    model.clearRegions();
    input.move(0, 500, 500);
    input.move(1, 500, 500);
    drain();
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(controller.getHoverObject(0), nullptr);
    EXPECT_EQ(controller.getHoverObject(1), nullptr);
}

TEST_F(HoverTest, ClearFocusAndResetFocusSendLeavesOnlyWhenAsked) {
    input.move(0, 50, 50);
    input.move(1, 150, 50);
    input.move(2, 10, 10);
    drain();
    hits.clear();
    // These focus calls act at once rather than through the queue, so the hits are checked without
    // a drain.
    controller.clearFocus(input.mouse(2));
    EXPECT_EQ(hits, (std::vector<std::string>{"A leave m2"}));
    hits.clear();
    controller.resetFocus(false);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(controller.getHoverObject(0), nullptr);

    // One pixel is enough to enter again, since the reset left both mice without a hover object.
    // Mouse 2 does not move, so it has none and gets no leave from the second reset.
    input.move(0, 51, 50);
    input.move(1, 151, 50);
    drain();
    hits.clear();
    controller.resetFocus(true);
    EXPECT_EQ(hits, (std::vector<std::string>{"A leave m0", "B leave m1"}));
    EXPECT_EQ(controller.getHoverObject(1), nullptr);
}

TEST_F(HoverTest, SetFocusOnTheCurrentObjectSendsNothing) {
    controller.setFocus(input.mouse(3), &a);
    // Repeating the same object sends no second enter; the null that follows sends the one leave.
    controller.setFocus(input.mouse(3), &a);
    controller.setFocus(input.mouse(3), nullptr);
    EXPECT_EQ(hits, (std::vector<std::string>{"A enter m3", "A leave m3"}));
}

} // namespace
