// The steps that wait for an event (a message, a click) and the canceller of a movie.
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "game/core/ClickWaiter.h"
#include "game/core/MessageWaiter.h"
#include "game/core/TickableCanceller.h"
#include "support/FakeEnvironment.h"
#include "support/NullGraphics.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks how waiting steps attach themselves to an event source, notice their event and let go
// again. A waiter starts listening on its first tick, is finished by the event and says so on the
// following tick; cancelling or deleting it also ends the listening. The canceller is the reverse:
// a tick, a cancel or a click makes it cancel another step once. The fixtures give each test its
// own messenger or its own four connected mice.
class MessageWaiterTest : public ::testing::Test {
protected:
    MessageWaiterTest() { TeskLib::Messenger::create(); }
    // A test body's waiters are destroyed before the fixture, so they can still unregister from a
    // living messenger.
    ~MessageWaiterTest() override { TeskLib::Messenger::destroy(); }
    static void send(const char* message) { TeskLib::Messenger::instance()->send(message); }
    static int listeners() { return TeskLib::Messenger::instance()->getListenerCount(); }
};

TEST_F(MessageWaiterTest, FinishesOnTheTickAfterItsExactMessageOnly) {
    MessageWaiter waiter("creditsover");
    EXPECT_TRUE(waiter.getDeleteWhenFinished());
    send("creditsover"); // not registered before its first tick
    EXPECT_FALSE(waiter.tick());
    EXPECT_EQ(listeners(), 1);
    // The near misses are a longer name, a prefix, another case and an empty message; a match by
    // prefix or without regard to case would finish the wait too early.
    for (const char* other : {"creditsover2", "credits", "CREDITSOVER", ""}) {
        send(other);
        EXPECT_FALSE(waiter.tick()) << other;
    }
    send("creditsover");
    // The message itself ends the registration, before the tick that reports the finish.
    EXPECT_EQ(listeners(), 0);
    EXPECT_TRUE(waiter.tick());
}

TEST_F(MessageWaiterTest, CancelOrDestructionUnregisters) {
    {
        MessageWaiter waiter("a");
        waiter.tick();
        EXPECT_EQ(listeners(), 1);
    }
    EXPECT_EQ(listeners(), 0);
    MessageWaiter waiter("a");
    waiter.tick();
    waiter.cancel();
    EXPECT_EQ(listeners(), 0);
    // A cancelled waiter ticks as finished; otherwise whoever runs it would wait for a message it
    // no longer hears.
    EXPECT_TRUE(waiter.tick());
}

class ClickTest : public ::testing::Test {
protected:
    ClickTest() {
        env.setGraphics(&graphics);
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            mice[i]->setConnected(true);
            env.setMouse(i, mice[i].get());
        }
    }
    FakeEnvironment env;
    NullGraphics graphics;
    std::unique_ptr<Tesk::Mouse> mice[4];
};

TEST_F(ClickTest, ClickWaiterFinishesOnAnyButtonOfAnyMouseAfterItsFirstTick) {
    for (int mouse = 0; mouse < 4; ++mouse) {
        for (int button : {0, 2}) {
            ClickWaiter waiter;
            // A click made before the step began must not end it, or the click that led here would
            // skip the wait.
            mice[mouse]->buttonDown(button, 1); // before the first tick: not heard
            mice[mouse]->buttonUp(button);
            EXPECT_FALSE(waiter.tick());
            mice[mouse]->move(10, 10);
            EXPECT_FALSE(waiter.tick());
            mice[mouse]->buttonDown(button, 1);
            mice[mouse]->buttonUp(button);
            // The click marks the waiter done at once; the tick merely reports it.
            EXPECT_TRUE(waiter.isDone());
            EXPECT_TRUE(waiter.tick()) << "mouse " << mouse << " button " << button;
        }
    }
}

TEST_F(ClickTest, ClickWaiterUnregistersWhenCancelledOrDeleted) {
    auto* waiter = new ClickWaiter();
    waiter->tick();
    waiter->cancel();
    EXPECT_TRUE(waiter->tick());
    delete waiter;
    {
        ClickWaiter registered;
        registered.tick();
    }
    mice[1]->buttonDown(0, 1); // reaches no deleted listener (the sanitizer would tell)
}

// Its tick does not finish, so the count changes through cancel alone.
class CountingTarget : public TeskLib::Tickable {
public:
    bool tick() override { return false; }
    void cancel() override { ++cancels; }
    int cancels = 0;
};

TEST_F(ClickTest, TickableCancellerCancelsItsTargetOnceByTickCancelOrClick) {
    struct Case {
        const char* how;
        void (*fire)(TickableCanceller&, Tesk::Mouse&);
    } cases[] = {
        {"tick", [](TickableCanceller& c, Tesk::Mouse&) { EXPECT_TRUE(c.tick()); }},
        {"cancel", [](TickableCanceller& c, Tesk::Mouse&) { c.cancel(); }},
        {"click",
         [](TickableCanceller& c, Tesk::Mouse& m) {
             // The canceller lives on the caller's stack, so it is taken off the mouse before it
             // goes out of scope.
             m.addListener(&c);
             m.buttonDown(0, 1);
             m.removeListener(&c);
         }},
    };
    for (const Case& c : cases) {
        CountingTarget target;
        TickableCanceller canceller(&target);
        EXPECT_TRUE(canceller.getDeleteWhenFinished());
        c.fire(canceller, *mice[0]);
        EXPECT_TRUE(canceller.isDone());
        // Two more triggers follow the first one, yet the count has to stay at 1.
        EXPECT_TRUE(canceller.tick());
        canceller.cancel();
        EXPECT_EQ(target.cancels, 1) << c.how;
    }
}

} // namespace
