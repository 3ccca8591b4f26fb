// What the statistics client makes of each reply, without a network: requests are built by the
// client and caught by a network stand-in, replies are handed back as the transport would.
#include "game/meta/OnlineStatsClient.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/core/NetworkInterface.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "tests/game/meta/MetaTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class CatchingNetwork : public Tesk::NetworkInterface {
public:
    bool sendHttpRequest(Tesk::HttpRequest*, Tesk::HttpResponse*) override { return false; }
    void queueHttpRequest(Tesk::HttpRequest* request) override { queued.emplace_back(request); }
    void setReplaceable(const char* type, bool) override { replaceable.push_back(type); }
    void upload() override {}
    void processResponses(bool) override {}
    std::vector<std::unique_ptr<Tesk::HttpRequest>> queued;
    std::vector<std::string> replaceable;
};

class OnlineStatsClientReplyTest : public metatest::MetaFixture {
protected:
    OnlineStatsClientReplyTest() : client("stats.test", "1.41linux") {
        env.setNetworkInterface(&network);
        PlayerProfileFactory::create();
    }
    ~OnlineStatsClientReplyTest() override { PlayerProfileFactory::destroy(); }

    PlayerProfile* online(int slot, const std::string& name) {
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(slot, name);
        profile->setSubmitStatsOnline(true);
        return profile;
    }
    // Answers the oldest queued request; a null body stands for a failed transfer.
    void answer(const char* body) {
        ASSERT_FALSE(network.queued.empty());
        std::unique_ptr<Tesk::HttpRequest> request = std::move(network.queued.front());
        network.queued.erase(network.queued.begin());
        Tesk::HttpResponse response;
        if (body != nullptr) {
            response.appendBody(body, std::strlen(body));
        }
        client.handleResponse(request.get(), body != nullptr ? &response : nullptr);
    }
    static std::string key(const PlayerProfile* profile) {
        return profile->getPlayerKey() != nullptr ? profile->getPlayerKey() : "";
    }

    CatchingNetwork network;
    OnlineStatsClient client;
};

TEST_F(OnlineStatsClientReplyTest, PlayerKeyReplies) {
    struct Case {
        const char* name;
        const char* keyBefore; // the profile's key when the reply arrives
        const char* body;
        const char* keyAfter;
        bool failed;
        int warnings;
        const char* countryCode; // saved afterwards
    } cases[] = {
        {"key and country", "",
         "<ZavResponse result='ok'><playerkey>K1</playerkey>"
         "<countrycode>de</countrycode></ZavResponse>",
         "K1", false, 0, "de"},
        {"last key wins, OK in capitals", "",
         "<ZavResponse result='OK'><PlayerKey>K1</PlayerKey><playerkey>K2</playerkey>"
         "</ZavResponse>",
         "K2", false, 0, ""},
        {"ok without a key keeps the old key", "OLD", "<ZavResponse result='ok'/>", "OLD", false, 0,
         ""},
        {"error result", "OLD", "<ZavResponse result='no' message='busy'/>", "OLD", true, 1, ""},
        {"wrong root case", "", "<zavresponse result='ok'><playerkey>K</playerkey></zavresponse>",
         "", true, 1, ""},
        {"garbage", "OLD", "\x01<<", "OLD", true, 1, ""},
        {"no response", "OLD", nullptr, "OLD", true, 1, ""},
        {"country code that is no code", "",
         "<ZavResponse result='ok'><playerkey>K</playerkey>"
         "<countrycode>../x</countrycode></ZavResponse>",
         "K", false, 0, ""},
    };
    PlayerProfile* ann = online(0, "Ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ann->setPlayerKey("");
        store.remove("countrycode", false);
        client.requestPlayerKey();
        ann->setPlayerKey(c.keyBefore);
        env.clearLog();
        answer(c.body);
        EXPECT_EQ(key(ann), c.keyAfter);
        EXPECT_EQ(client.isConnectFailed(), c.failed);
        EXPECT_EQ(env.countLogLines("WARNING: "), c.warnings) << env.logText();
        EXPECT_EQ(store.getString("countrycode"), c.countryCode);
    }
}

TEST_F(OnlineStatsClientReplyTest, KeyReplyFollowsTheAskingSlotOnly) {
    online(0, "Ann");
    client.connectOnline();
    EXPECT_EQ(network.replaceable, (std::vector<std::string>{"SetTolvStat", "GetTolvStats"}));
    // The slot is emptied and a new profile of another name takes it before the reply.
    PlayerProfileFactory::instance()->deleteProfile(0);
    PlayerProfile* cy = online(0, "Cy");
    answer("<ZavResponse result='ok'><playerkey>FORANN</playerkey></ZavResponse>");
    EXPECT_EQ(key(cy), "");
    EXPECT_FALSE(client.isConnectPending());
}

TEST_F(OnlineStatsClientReplyTest, RequestsNeedAProfileAndAKey) {
    client.connectOnline();
    client.requestPlayerKey();
    client.submitLevelStats("HelloWorld", 1, 2, 3.0f);
    EXPECT_TRUE(network.queued.empty()); // no profile

    PlayerProfile* ann = online(0, "Ann");
    ann->setSubmitStatsOnline(false);
    client.connectOnline();
    client.submitLevelStats("HelloWorld", 1, 2, 3.0f);
    client.requestTowerStats(900.0f);
    client.submitTowerStat(true, 0.0f, 9.0f, "9.0", "3");
    EXPECT_TRUE(network.queued.empty()); // not online, no key

    ann->setSubmitStatsOnline(true);
    client.submitLevelStats("HelloWorld", 1, 2, 3.0f);
    // The key request first, then the result, which carries no key and is never sent.
    ASSERT_EQ(network.queued.size(), 2u);
    EXPECT_EQ(network.queued[0]->getParam("op"), "GetPlayerKey");
    EXPECT_FALSE(network.queued[1]->shouldSend());
    for (const auto& request : network.queued) {
        EXPECT_TRUE(request->isHttps());
        EXPECT_EQ(request->getTimeout(), OnlineStatsClient::REQUEST_TIMEOUT_SECONDS);
        EXPECT_EQ(request->getUrl(), "https://stats.test/zavbuddy2.php");
    }
}

TEST_F(OnlineStatsClientReplyTest, TowerSubmissionsAreThrottled) {
    PlayerProfile* ann = online(0, "Ann");
    ann->setPlayerKey("K");
    struct Step {
        bool force;
        float now;
        float height;
        bool sent;
    } steps[] = {
        {false, 10.0f, 0.5f, false}, // less than 1 m from the start value 0
        {false, 31.0f, 3.0f, true},  {false, 50.0f, 9.0f, false},   // within 30 s
        {true, 51.0f, 3.25f, true},  {false, 91.0f, 4.125f, false}, // grew by 0.875 m
        {false, 92.0f, 4.25f, true},
    };
    for (const Step& step : steps) {
        const size_t before = network.queued.size();
        client.submitTowerStat(step.force, step.now, step.height, "h", "b");
        EXPECT_EQ(network.queued.size() - before, step.sent ? 1u : 0u) << step.now;
    }
}

// A refusing server may echo what the request carried: the secrets never reach the log, and
// neither do the message's line breaks.
TEST_F(OnlineStatsClientReplyTest, RegressionMessagesThatEchoTheKeyAreLoggedMasked) {
    PlayerProfile* ann = online(0, "Ann");
    ann->setPlayerKey("K3Y-SECRET");
    client.requestTowerStats(900.0f);
    client.submitTowerStat(true, 0.0f, 9.0f, "9.0", "3");
    ASSERT_EQ(network.queued.size(), 2u);
    env.clearLog();
    answer("<ZavResponse result='no' message='unknown key K3Y-SECRET&#10;ERROR: forged'/>");
    answer("<ZavResponse result='no' message='playerkey=K3Y-SECRET refused'/>");
    EXPECT_EQ(env.countLogLines("WARNING: "), 2) << env.logText();
    EXPECT_FALSE(env.logContains("SECRET")) << env.logText();
    EXPECT_TRUE(env.logContains("unknown key **********?ERROR: forged")) << env.logText();
}

// The tower screen asks for the other players' towers every 30 s; one answer of 30,000
// attributes (289 KB) held the frames for two to three minutes each time. It is refused before
// parsing and the towers shown stay as they were.
TEST_F(OnlineStatsClientReplyTest, RegressionReplyOfManyAttributesIsRefusedAtOnce) {
    PlayerProfile* ann = online(0, "Ann");
    ann->setPlayerKey("K");
    client.requestTowerStats(900.0f);
    answer("<ZavResponse result='ok'><s><HighTowerStat player_id='1' height='9'/></s>"
           "</ZavResponse>");
    ASSERT_EQ(client.getTowerRecords().size(), 1u);
    std::string hostile = "<ZavResponse result='ok'><s><HighTowerStat player_id='2' height='9'";
    for (int i = 0; i < 30000; ++i) {
        hostile += " a" + std::to_string(i) + "=''";
    }
    hostile += "/></s></ZavResponse>";
    client.requestTowerStats(900.0f);
    env.clearLog();
    answer(hostile.c_str());
    EXPECT_EQ(env.countLogLines("WARNING: GetTolvStats reply refused before parsing"), 1)
        << env.logText();
    EXPECT_EQ(env.countLogLines("WARNING: online statistics: GetTolvStats failed"), 1);
    ASSERT_EQ(client.getTowerRecords().size(), 1u);
    EXPECT_EQ(client.getTowerRecords()[0].playerId, "1");
}

} // namespace
