/*
 * Checks how long a Pause lasts and when a MessageSender delivers, alone and behind a pause in a
 * queue. A pause turns its seconds into a number of updates and finishes on the tick after them.
 * Messages travel through the single Messenger, which the fixture creates before each test,
 * connects to a recorder and destroys afterwards. Cancelling a queue skips the wait but still
 * delivers the messages behind it.
 */
#include "engine/lib/MessageListener.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TickableQueue.h"
#include "game/core/MessageSender.h"
#include "game/core/Pause.h"
#include "support/FakeEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the finishing tick too, so a pause of no updates gives 1.
int ticksUntilFinished(TeskLib::Tickable& step) {
    int ticks = 1;
    while (!step.tick()) {
        ++ticks;
    }
    return ticks;
}

TEST(Pause, CountsSecondsTimesUpdatesPerSecondTruncated) {
    FakeEnvironment env;
    struct Case {
        int ups;
        float seconds;
        int ticks;
    };
    for (const Case& c :
         {Case{50, 1.0f, 51}, Case{50, 0.0f, 1}, Case{50, 0.03f, 2}, Case{50, 0.019f, 1},
          Case{50, 0.7f, 36}, Case{30, 2.5f, 76}, Case{50, -3.0f, 1}}) {
        // The rate is set before the pause is built from it. At 30 updates a second 2.5 s is 75
        // updates and so 76 ticks; 0.03 s at 50 is 1.5, cut to 1, and so 2.
        env.setUpdatesPerSecond(c.ups);
        Pause pause(c.seconds);
        EXPECT_TRUE(pause.getDeleteWhenFinished());
        EXPECT_EQ(ticksUntilFinished(pause), c.ticks) << c.ups << " ups, " << c.seconds << " s";
    }
}

TEST(Pause, AHugeOrNanSecondCountDoesNotWrap) {
    FakeEnvironment env;
    // 1e30 s is far more updates than an integer holds, and converting such a float or a NaN to an
    // integer is undefined in C++, so the count has to be limited first.
    Pause huge(1e30f);
    EXPECT_GT(huge.getRemainingTicks(), 1000000);
    Pause nan(std::nanf(""));
    EXPECT_EQ(nan.getRemainingTicks(), 0);
    // Single precision: 50 x 0.7f is 35 exactly, where double precision would truncate to 34.
    EXPECT_EQ(Pause::updatesIn(0.7f), 35);
    EXPECT_EQ(Pause::updatesIn(0.02f), 1);
}

class Recorder : public TeskLib::MessageListener {
public:
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(data, nullptr);
        messages.push_back(message);
    }
    std::vector<std::string> messages;
};

class MessageSenderTest : public ::testing::Test {
protected:
    MessageSenderTest() {
        TeskLib::Messenger::create();
        TeskLib::Messenger::instance()->addListener(&recorder);
    }
    // Runs before the recorder member is destroyed, so the messenger is gone before its listener.
    ~MessageSenderTest() override { TeskLib::Messenger::destroy(); }
    Recorder recorder;
};

TEST_F(MessageSenderTest, SendsOnItsFirstTickAndFinishes) {
    MessageSender sender("enablemouse");
    EXPECT_TRUE(sender.getDeleteWhenFinished());
    EXPECT_TRUE(sender.tick());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"enablemouse"});
    sender.cancel(); // already sent
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(MessageSenderTest, CancellingAScriptSendsPendingMessagesInOrderOnce) {
    FakeEnvironment env;
    TeskLib::TickableQueue script(false);
    script.add(new Pause(10.0f));
    script.add(new MessageSender("first"));
    script.add(new MessageSender("second"));
    EXPECT_FALSE(script.tick());
    EXPECT_TRUE(recorder.messages.empty());
    script.cancel();
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"first", "second"}));
}

} // namespace
