// The statistics client through the real transport against the tests' own HTTPS service: a new
// profile gets its key, results and towers reach the service and come back, and a service that
// is down or talks nonsense costs one WARNING per failure and nothing else.
#include "game/meta/OnlineStatsClient.h"

#include "engine/platform/LinuxNetworkInterface.h"
#include "game/meta/OnlineStatsProtocol.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "tests/game/meta/MetaTestKit.h"
#include "tests/support/StatsService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

#if defined(ZV_32BIT)
constexpr const char* kVersion = "1.41linux";
// The same version as it appears in a request body: the point becomes %2e. The tests compare
// bodies as raw text, so this constant and the plain one must change together.
constexpr const char* kVersionEncoded = "1%2e41linux";
#else
constexpr const char* kVersion = "1.41linux64";
constexpr const char* kVersionEncoded = "1%2e41linux64";
#endif
constexpr const char* kHardwareId = "0123456789abcdef0123456789abcdef";

// Joins the client to a real transport and a local HTTPS service. The client hands its requests to
// whatever interface the environment holds, and a test sees replies only by running
// processResponses through pumpUntilHandled. What a test does between a request and that call
// therefore happens before the reply is handled.
class OnlineStatsClientTest : public metatest::MetaFixture {
protected:
    // The service starts first because its CA file and host are read further down. An empty string
    // from start() means success; any other text fails the assertion, which makes the test
    // framework skip the test body.
    void SetUp() override {
        ASSERT_EQ("", mService.start());
        env.setHardwareId(kHardwareId);
        mNetwork = std::make_unique<Tesk::LinuxNetworkInterface>();
        mNetwork->setCaFile(mService.caFile());
        env.setNetworkInterface(mNetwork.get());
        mClient = std::make_unique<OnlineStatsClient>(mService.host(), kVersion);
        PlayerProfileFactory::create();
    }
    void TearDown() override {
        // The environment was given a bare pointer, so it is cleared before the transport behind
        // it is destroyed. The client and the profiles outlive the transport, and so are still
        // there while it shuts down.
        env.setNetworkInterface(nullptr);
        mNetwork.reset();
        mClient.reset();
        PlayerProfileFactory::destroy();
    }

    // Passes a null from createProfile on to the caller, which is why the tests assert on the
    // result before using it.
    PlayerProfile* online(int slot, const std::string& name) {
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(slot, name);
        if (profile != nullptr) {
            profile->setSubmitStatsOnline(true);
        }
        return profile;
    }
    // Main-loop passes until the client has handled `count` deliveries in all.
    void pumpUntilHandled(int count) {
        // The deadline keeps a lost reply from hanging the run, and the steady clock keeps it
        // unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::seconds(StatsService::PATIENCE_SECONDS);
        while (mClient->getHandledCount() < count && std::chrono::steady_clock::now() < end) {
            mNetwork->processResponses(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Catches both ways of missing the target: too few deliveries when the time ran out, and
        // too many when one pass handled several. A failure here returns only from this helper, so
        // the calling test goes on to its own checks.
        ASSERT_EQ(count, mClient->getHandledCount());
    }
    // Needs a current profile that has no key yet. With a key connectOnline sends nothing, and the
    // wait would run to its deadline and fail. An empty result means that no key arrived, so
    // callers assert on it.
    std::string connect(PlayerProfile* profile) {
        const int before = mClient->getHandledCount();
        mClient->connectOnline();
        pumpUntilHandled(before + 1);
        const char* key = profile->getPlayerKey();
        return key != nullptr ? key : "";
    }

    StatsService mService;
    std::unique_ptr<Tesk::LinuxNetworkInterface> mNetwork;
    std::unique_ptr<OnlineStatsClient> mClient;
};

TEST_F(OnlineStatsClientTest, NewProfileGetsAKeyAndTheCountryCode) {
    PlayerProfile* ann = online(0, "Ann Ø.");
    ASSERT_NE(ann, nullptr);
    mClient->connectOnline();
    EXPECT_TRUE(mClient->isConnectPending());
    mClient->connectOnline(); // pending: no second request
    pumpUntilHandled(1);

    ASSERT_NE(ann->getPlayerKey(), nullptr);
    EXPECT_EQ(std::string(ann->getPlayerKey()), "k000101234567");
    EXPECT_FALSE(mClient->isConnectPending());
    EXPECT_FALSE(mClient->isConnectFailed());
    EXPECT_EQ(store.getString("countrycode"), "nz");
    EXPECT_EQ(env.countLogLines("--- connection established ---"), 1);
    EXPECT_FALSE(env.logContains("WARNING: "));
    // One body after two connectOnline calls shows that the second call sent nothing while the
    // first was pending.
    ASSERT_EQ(mService.bodies().size(), 1u);
    // Parameters are expected in alphabetical order, percent-encoded with lower-case hex digits.
    // "Ann Ø." becomes Ann%20%c3%98%2e: the space is %20, the two UTF-8 bytes of Ø are %c3%98 and
    // the point is %2e.
    EXPECT_EQ(mService.bodies()[0], std::string("hwkey=") + kHardwareId +
                                        "&name=Ann%20%c3%98%2e&op=GetPlayerKey&version=" +
                                        kVersionEncoded);
    // The transport's log shows neither the hardware id nor the key.
    EXPECT_FALSE(env.logContains(kHardwareId));
    EXPECT_FALSE(env.logContains("k000101234567"));

    mClient->connectOnline(); // has a key: nothing
    EXPECT_FALSE(mClient->isConnectPending());
}

TEST_F(OnlineStatsClientTest, KeyGoesToTheProfileThatAskedForIt) {
    PlayerProfile* ann = online(0, "Ann");
    PlayerProfile* bo = online(1, "Bo");
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(bo, nullptr);
    // Two profiles exist, so the asking one is chosen explicitly instead of relying on which
    // became current at creation.
    PlayerProfileFactory::instance()->setCurrentProfile(0);
    mClient->connectOnline();
    PlayerProfileFactory::instance()->setCurrentProfile(1); // switched before the reply
    pumpUntilHandled(1);
    EXPECT_NE(ann->getPlayerKey(), nullptr);
    EXPECT_EQ(bo->getPlayerKey(), nullptr);
}

TEST_F(OnlineStatsClientTest, WonLevelIsSubmittedWithTheKey) {
    PlayerProfile* ann = online(0, "Ann");
    ASSERT_NE(ann, nullptr);
    const std::string key = connect(ann);
    ASSERT_FALSE(key.empty());
    mClient->submitLevelStats("HelloWorld", 12, 30, 41.7f);
    pumpUntilHandled(2);
    ASSERT_EQ(mService.bodies().size(), 2u);
    // The time of 41.7 is sent as 41: the fraction is dropped, not rounded. The key is put in
    // unencoded, which matches only while the service hands out keys that need no
    // percent-encoding.
    EXPECT_EQ(mService.bodies()[1], "balls=12&levelid=HelloWorld&moves=30&op=SetLevelStats"
                                    "&playerkey=" + key + "&time=41&version=" + kVersionEncoded);
    EXPECT_FALSE(env.logContains("WARNING: "));
}

TEST_F(OnlineStatsClientTest, TowerHeightIsSubmittedAndReadBack) {
    PlayerProfile* ann = online(0, "Ann");
    ASSERT_NE(ann, nullptr);
    ASSERT_FALSE(connect(ann).empty());
    mClient->submitTowerStat(true, 5.0f, 12.5f, "12.5", "30");
    // Unforced within 30 s, or grown by less than 1 m: nothing is sent.
    mClient->submitTowerStat(false, 20.0f, 20.0f, "20.0", "40");
    // Here 40 s have passed since the forced submission at 5 s, but 13.4 is only 0.9 m above the
    // 12.5 sent then. The call before it had grown by 7.5 m but came after only 15 s, so each call
    // fails a different one of the two conditions.
    mClient->submitTowerStat(false, 45.0f, 13.4f, "13.4", "31");
    pumpUntilHandled(2);
    EXPECT_EQ(mClient->getRank(), "1");
    mClient->requestTowerStats(1250.0f);
    pumpUntilHandled(3);
    // The key, the forced submission and this query make three, so neither throttled call reached
    // the service.
    EXPECT_EQ(mService.bodies().size(), 3u);
    ASSERT_EQ(mClient->getTowerRecords().size(), 1u);
    const TowerStatRecord& tower = mClient->getTowerRecords()[0];
    EXPECT_EQ(tower.playerName, "Ann");
    EXPECT_EQ(tower.height, "12.5");
    EXPECT_EQ(tower.ballCountAttached, "30");
    EXPECT_EQ(tower.countryCode, "NZ");
    EXPECT_TRUE(tower.isShown());
    EXPECT_FALSE(env.logContains("WARNING: "));
}

// Every request against a service that is down, answers garbage or answers an error: one
// WARNING per failure, and the key, the saved country code, the tower records and the rank
// stay what they were.
TEST_F(OnlineStatsClientTest, FailuresCostOneWarningEachAndChangeNothing) {
    PlayerProfile* ann = online(0, "Ann");
    ASSERT_NE(ann, nullptr);
    const std::string key = connect(ann);
    ASSERT_FALSE(key.empty());
    mClient->submitTowerStat(true, 1.0f, 9.0f, "9.0", "20");
    mClient->requestTowerStats(900.0f);
    pumpUntilHandled(3);
    ASSERT_EQ(mClient->getTowerRecords().size(), 1u);
    const std::string rank = mClient->getRank();
    const std::string codeBefore = store.getString("countrycode");

    // Deliveries so far: the key, the tower and the tower list. The count is never reset, so each
    // mode adds to it.
    int handled = 3;
    // "down" has to come last, because the service is stopped there and not started again.
    for (const char* mode : {"garbage", "error", "down"}) {
        SCOPED_TRACE(mode);
        if (std::string(mode) == "down") {
            mService.stop();
        } else {
            mService.setMode(mode);
        }
        env.clearLog();
        // Asks directly, since connectOnline does nothing for a profile that already has a key.
        mClient->requestPlayerKey();
        // Forced, because the same height so soon after the last submission would otherwise be
        // held back and the delivery count would fall short.
        mClient->submitTowerStat(true, 2.0f, 9.0f, "9.0", "20");
        mClient->requestTowerStats(900.0f);
        mClient->submitLevelStats("HelloWorld", 3, 4, 5.0f);
        // SetLevelStats reads no reply: only a failed transfer is a failure for it.
        const int failures = std::string(mode) == "down" ? 4 : 3;
        // A failed transfer is also delivered to the client, so all four requests count in every
        // mode.
        handled += 4;
        pumpUntilHandled(handled);
        EXPECT_EQ(env.countLogLines("WARNING: "), failures) << env.logText();
        ASSERT_NE(ann->getPlayerKey(), nullptr);
        EXPECT_EQ(std::string(ann->getPlayerKey()), key);
        EXPECT_TRUE(mClient->isConnectFailed());
        EXPECT_EQ(mClient->getTowerRecords().size(), 1u);
        EXPECT_EQ(mClient->getRank(), rank);
        EXPECT_EQ(store.getString("countrycode"), codeBefore);
    }
}

} // namespace
