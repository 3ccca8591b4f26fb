/*
 * Checks who hears a message, in what order, and what happens when the listeners change while it
 * is being sent. Each recorder appends its name and the message to a shared list, then runs an
 * optional callback that adds, removes, deletes or sends from inside the call. The expected lists
 * read from the last registered listener to the first. The fixture gives each of its tests a new
 * messenger, and recorders local to a test are gone before TearDown destroys it.
 */
#include "engine/lib/Messenger.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/MessageSource.h"
#include "support/TestAssert.h"

#include <functional>
#include <string>
#include <vector>

using TeskLib::MessageListener;
using TeskLib::MessageSource;
using TeskLib::Messenger;

namespace {
typedef std::vector<std::string> Heard;

class Recorder : public MessageListener {
public:
    Recorder(Heard& heard, const std::string& name) : mHeard(heard), mName(name) {}
    void handleMessage(const std::string& message, MessageSource* source, void* data) override {
        mHeard.push_back(mName + ":" + message);
        mLastSource = source;
        mLastData = data;
        // The entry is added before the callback runs, so a send made by the callback is listed
        // after the message that caused it.
        if (mOnMessage) {
            mOnMessage();
        }
    }
    std::function<void()> mOnMessage;
    MessageSource* mLastSource = nullptr;
    void* mLastData = nullptr;

private:
    Heard& mHeard;
    std::string mName;
};

struct MessengerFixture : ::testing::Test {
    void SetUp() override { Messenger::create(); }
    void TearDown() override { Messenger::destroy(); }
    Messenger* m() { return Messenger::instance(); }
    Heard heard;
};
} // namespace

TEST_F(MessengerFixture, LastRegisteredHearsFirstWithSourceAndData) {
    Recorder a(heard, "a"), b(heard, "b"), c(heard, "c");
    m()->addListener(&a);
    m()->addListener(&b);
    m()->addListener(&c);
    MessageSource source;
    int payload = 7;
    m()->send("zoomout", &source, &payload);
    EXPECT_EQ((Heard{"c:zoomout", "b:zoomout", "a:zoomout"}), heard);
    EXPECT_EQ(&source, a.mLastSource);
    EXPECT_EQ(&payload, a.mLastData);
    m()->send("plain");
    EXPECT_EQ(nullptr, a.mLastSource);
}

TEST_F(MessengerFixture, DuplicateRegistrationHearsTwiceUntilOneRemove) {
    Recorder a(heard, "a");
    m()->addListener(&a);
    m()->addListener(&a);
    m()->send("x");
    EXPECT_EQ((Heard{"a:x", "a:x"}), heard);
    // Each registration is an entry of its own, and one call removes one of them.
    m()->removeListener(&a);
    heard.clear();
    m()->send("y");
    EXPECT_EQ((Heard{"a:y"}), heard);
    Recorder stranger(heard, "s");
    // Removing a listener that was never registered changes nothing: the one entry left is a's.
    m()->removeListener(&stranger);
    EXPECT_EQ(1, m()->getListenerCount());
}

TEST_F(MessengerFixture, ListenerRemovingItselfDoesNotDisturbTheOthers) {
    Recorder a(heard, "a"), b(heard, "b"), c(heard, "c");
    m()->addListener(&a);
    m()->addListener(&b);
    m()->addListener(&c);
    b.mOnMessage = [this, &b] { m()->removeListener(&b); };
    m()->send("1");
    m()->send("2");
    EXPECT_EQ((Heard{"c:1", "b:1", "a:1", "c:2", "a:2"}), heard);
}

TEST_F(MessengerFixture, ListenerAddedDuringSendHearsOnlyLaterMessages) {
    Recorder a(heard, "a"), late(heard, "late");
    m()->addListener(&a);
    a.mOnMessage = [this, &a, &late] {
        m()->addListener(&late);
        a.mOnMessage = nullptr;
    };
    m()->send("1");
    m()->send("2");
    EXPECT_EQ((Heard{"a:1", "late:2", "a:2"}), heard);
}

TEST_F(MessengerFixture, RegressionRemovingAListenerStillToComeSkipsItAndCallsNoOneTwice) {
    Recorder a(heard, "a"), b(heard, "b"), c(heard, "c"), d(heard, "d");
    for (Recorder* r : {&a, &b, &c, &d}) {
        m()->addListener(r);
    }
    // c, during its turn, removes b (still to come) and d (already called).
    c.mOnMessage = [this, &b, &d] {
        m()->removeListener(&b);
        m()->removeListener(&d);
    };
    m()->send("1");
    // d was called before it was removed and b was not, so d is in the list and b is missing. a
    // still hears the message exactly once, although the list shrank by two during the send.
    EXPECT_EQ((Heard{"d:1", "c:1", "a:1"}), heard);
}

TEST_F(MessengerFixture, RegressionListenerDeletedDuringSend) {
    Recorder a(heard, "a");
    Recorder* doomed = new Recorder(heard, "doomed");
    Recorder c(heard, "c");
    m()->addListener(&a);
    m()->addListener(doomed);
    // Registered twice, so the delete must take out both entries before their turn: four entries
    // become two.
    m()->addListener(doomed);
    m()->addListener(&c);
    c.mOnMessage = [&doomed] {
        delete doomed;
        doomed = nullptr;
    };
    m()->send("1");
    EXPECT_EQ((Heard{"c:1", "a:1"}), heard);
    EXPECT_EQ(2, m()->getListenerCount());
}

TEST_F(MessengerFixture, NestedSendDeliversInnerMessageFirst) {
    Recorder a(heard, "a"), b(heard, "b");
    m()->addListener(&a);
    m()->addListener(&b);
    b.mOnMessage = [this, &b] {
        b.mOnMessage = nullptr;
        m()->removeListener(&b);
        m()->send("inner");
    };
    m()->send("outer");
    // b leaves before it sends, so only a hears the inner message, and it does so before the outer
    // send goes on to a.
    EXPECT_EQ((Heard{"b:outer", "a:inner", "a:outer"}), heard);
}

TEST(Messenger, DestroyWithoutInstanceAndReinit) {
    Messenger::destroy();
    Messenger::create();
    Heard heard;
    Recorder a(heard, "a");
    Messenger::instance()->addListener(&a);
    Messenger::destroy();
    // The new messenger starts with no listeners; a is not carried over from the old one.
    Messenger::create();
    EXPECT_EQ(0, Messenger::instance()->getListenerCount());
    Messenger::destroy();
    EXPECT_FALSE(Messenger::exists());
    // a is destroyed after the messenger: nothing to unregister from.
}

TEST(MessengerDeathTest, DoubleInitAndUseBeforeInitAssert) {
    ZV_REQUIRE_ASSERTS();
    Messenger::destroy();
    // The death check runs the call in a child process, so this process still has no messenger
    // afterwards and can create one.
    EXPECT_DEATH(Messenger::instance(), "sObject != nullptr");
    Messenger::create();
    EXPECT_DEATH(Messenger::create(), "sObject == nullptr");
    Messenger::destroy();
}
