// The statistics service's replies as the game reads them: the first byte chooses the
// operation (GetPlayerKey, GetTolvStats, SetTolvStat, or no response at all), the rest is the
// reply body. Checks the bounds the reader promises on everything it hands to the game, then
// hands the same reply to the game's client (requests built by the client itself, the reply
// delivered as the network interface delivers it) and checks what it changed.
#include "FuzzSupport.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/core/NetworkInterface.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/core/XmlText.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/OnlineStatsProtocol.h"
#include "game/meta/OnlineStatsReply.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "support/FakeEnvironment.h"

#include "engine/lib/LogLine.h"

#include <cmath>
#include <cstdarg>
#include <map>
#include <memory>

namespace {

// Runs one reply body through two readers and compares what they make of it. The body is first
// parsed directly and the result checked against its limits. A client made for this input then
// issues a request picked by the same first byte, the capturing network holds that request, and
// the same bytes come back through handleResponse. Environment, store and profile live in one
// ClientWorld kept across inputs, so the player key and country code are put back before each
// client runs.
void dropLine(const char*, va_list) {
}

// Keeps the last queued request for the harness to answer.
class CapturingNetwork : public Tesk::NetworkInterface {
public:
    // A request sent this way is not captured, so the harness depends on the client queueing its
    // requests.
    bool sendHttpRequest(Tesk::HttpRequest*, Tesk::HttpResponse*) override { return false; }
    // Takes ownership and frees the request held before, so a pointer taken from last is good only
    // until the next queue or reset.
    void queueHttpRequest(Tesk::HttpRequest* request) override { last.reset(request); }
    void setReplaceable(const char*, bool) override {}
    void upload() override {}
    void processResponses(bool) override {}
    std::unique_ptr<Tesk::HttpRequest> last;
};

class MapStore : public Tesk::PersistenceLayer {
public:
    void setString(const std::string& key, const std::string& value, bool) override {
        map[key] = value;
    }
    // A missing key reads as an empty string, which isCountryCode accepts; a reply that stores no
    // country therefore passes.
    std::string getString(const std::string& key) override {
        auto it = map.find(key);
        return it == map.end() ? std::string() : it->second;
    }
    bool remove(const std::string& key, bool) override { return map.erase(key) != 0; }
    int getKeyCount() override { return static_cast<int>(map.size()); }
    // The index must lie in 0 to getKeyCount() - 1. Keys come in sorted order, so adding or
    // removing one can shift the others.
    std::string getKey(int i) override {
        auto it = map.begin();
        std::advance(it, i);
        return it->first;
    }
    bool save() override { return true; }
    std::map<std::string, std::string> map;
};

// The environment is given the addresses of store and network, so an instance must stay where it
// was built.
struct ClientWorld {
    FakeEnvironment env;
    MapStore store;
    CapturingNetwork network;
    PlayerProfile* profile = nullptr;
    ClientWorld() {
        env.setPersistenceLayer(&store);
        env.setNetworkInterface(&network);
        PlayerProfileFactory::create();
        profile = PlayerProfileFactory::instance()->createProfile(0, "Fuzz");
        profile->setSubmitStatsOnline(true);
    }
};

// Empty, or exactly two ASCII letters of either case: "no" and "NO" pass, "N1" and "NOR" fail.
bool isCountryCode(const std::string& code) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return code.empty() || (code.size() == 2 && letter(code[0]) && letter(code[1]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    TeskLib::setLogWriter(dropLine);
    const char* const ops[] = {OnlineStatsProtocol::OP_GET_PLAYER_KEY,
                               OnlineStatsProtocol::OP_GET_TOLV_STATS,
                               OnlineStatsProtocol::OP_SET_TOLV_STAT, ""};
    // A first byte of 6 gives 2, the SetTolvStat operation. A one-byte input still has a body, an
    // empty one, unlike choice 3, which passes a null pointer.
    const uint8_t choice = data[0] % 4;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const OnlineStatsReply reply =
        OnlineStatsReply::parse(ops[choice], choice == 3 ? nullptr : &body);

    FUZZ_CHECK(reply.isReply() || (!reply.isOk() && reply.getMessage() == "null"));
    // Parsed on the main thread: only a body within the reply limits reaches the parser.
    FUZZ_CHECK(!reply.isReply() ||
               Tesk::measureXmlText(body.data(), body.size(), Tesk::XML_REPLY_LIMITS).refusal ==
                   Tesk::XmlRefusal::None);
    // A reply that is not ok must carry no data, only its message.
    FUZZ_CHECK(reply.isOk() || (!reply.hasPlayerKey() && reply.getCountryCode().empty() &&
                                reply.getRecords().empty() && !reply.hasRank()));
    FUZZ_CHECK(reply.getMessage().size() <= OnlineStatsReply::MAX_MESSAGE_BYTES);
    for (const char c : reply.getMessage()) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text
        // would fail the lower bound.
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    FUZZ_CHECK(reply.hasPlayerKey() || reply.getPlayerKey().empty());
    FUZZ_CHECK(reply.getPlayerKey().size() <= OnlineStatsReply::MAX_KEY_BYTES);
    for (const char c : reply.getPlayerKey()) {
        // No cast is needed: a byte such as 0xC3 fails one bound or the other, whether char is
        // signed or not.
        FUZZ_CHECK(c > 0x20 && c < 0x7F);
    }
    FUZZ_CHECK(isCountryCode(reply.getCountryCode()));
    FUZZ_CHECK(reply.getRank().size() <= OnlineStatsReply::MAX_TEXT_BYTES);
    FUZZ_CHECK(reply.getRecords().size() <= OnlineStatsReply::MAX_RECORDS);
    for (const TowerStatRecord& record : reply.getRecords()) {
        for (const std::string* text :
             {&record.playerId, &record.playerName, &record.height, &record.ballCount,
              &record.ballCountAttached, &record.heightMax, &record.timeModified,
              &record.dateModified}) {
            FUZZ_CHECK(text->size() <= OnlineStatsReply::MAX_TEXT_BYTES);
        }
        FUZZ_CHECK(isCountryCode(record.countryCode));
        FUZZ_CHECK(!record.hasHeight || std::isfinite(record.heightValue));
        FUZZ_CHECK(!record.isShown() || record.heightValue >= TowerStatRecord::MIN_SHOWN_HEIGHT);
    }

    static ClientWorld* world = new ClientWorld();
    world->profile->setPlayerKey("startkey");
    world->store.map.erase(OnlineStatsClient::COUNTRY_CODE_KEY);
    OnlineStatsClient client("127.0.0.1", "1.41linux");
    if (choice == 0) {
        client.requestPlayerKey();
    } else if (choice == 1) {
        client.requestTowerStats(1234.0f);
    } else {
        // Choice 3 lands here too, so a submission is the request that gets no response.
        client.submitTowerStat(true, 100.0f, 12.0f, "12.0", "20");
    }
    FUZZ_CHECK(world->network.last != nullptr);
    Tesk::HttpResponse response;
    response.appendBody(body.data(), body.size());
    client.handleResponse(world->network.last.get(), choice == 3 ? nullptr : &response);
    // Emptied so that the null check on the next input proves a new request was queued.
    world->network.last.reset();
    const std::string key = world->profile->getPlayerKey() ? world->profile->getPlayerKey() : "";
    // A reply without a key must leave "startkey" untouched; a null key, read as empty above,
    // fails here.
    FUZZ_CHECK(key == "startkey" || (reply.hasPlayerKey() && key == reply.getPlayerKey()));
    FUZZ_CHECK(PlayerProfile::isValidPlayerKey(key));
    FUZZ_CHECK(isCountryCode(world->store.getString(OnlineStatsClient::COUNTRY_CODE_KEY)));
    FUZZ_CHECK(client.getTowerRecords().size() <= OnlineStatsReply::MAX_RECORDS);
    FUZZ_CHECK(client.getRank().size() <= OnlineStatsReply::MAX_TEXT_BYTES);
    world->env.clearLog();
    TeskLib::setLogWriter(nullptr);
    return 0;
}
