#pragma once
// The game's client of the online statistics service: decides when each request is built and
// queued, receives every reply as the requests' response handler and turns replies into state
// (the requesting profile's player key, the saved country code, the connection flags, the
// other players' tower records and the player's rank for the tower screen).
//
// Rules of use:
// - Main thread only; the network interface owns a request once it is queued. The client must
//   outlive the network interface's deliveries: destroy the network interface (which drops
//   undelivered replies) or stop processing responses before destroying the client.
// - Every request goes to https://<host>PATH with the secure flag set and a total time-out of
//   REQUEST_TIMEOUT_SECONDS (the transport adds its connect time-out). The host is a setting.
// - A GetPlayerKey reply is applied to the profile slot that sent the request, and only while
//   that slot still holds a profile of the same name; an "ok" reply without a usable key keeps
//   the key the profile has.
// - A failed transfer or a reply that is no reply or not "ok" changes nothing but the
//   connection flags and logs exactly one "WARNING: " line.
#include "engine/core/HttpResponseHandler.h"
#include "game/meta/TowerStatRecord.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tesk {
class HttpRequest;
class NetworkInterface;
} // namespace Tesk

class PlayerProfile;

class OnlineStatsClient : public Tesk::HttpResponseHandler {
public:
    static constexpr int REQUEST_TIMEOUT_SECONDS = 20;
    // Seconds and metres an unforced tower submission waits for.
    static constexpr float TOWER_SUBMIT_INTERVAL = 30.0f;
    static constexpr float TOWER_SUBMIT_MIN_CHANGE = 1.0f;
    static constexpr const char* COUNTRY_CODE_KEY = "countrycode";

    OnlineStatsClient(const std::string& host, const std::string& version);

    void setHost(const std::string& host) { mHost = host; }

    // Nothing when the current profile has a key, a connection is pending or the profile does
    // not submit statistics online; else marks the tower requests replaceable and asks for a
    // player key.
    void connectOnline();
    // A GetPlayerKey request for the current profile (nothing without one).
    void requestPlayerKey();
    // With a key: GetTolvStats for a tower whose top ball is at `topBallY` world units.
    void requestTowerStats(float topBallY);
    // With a key: SetTolvStat, unless unforced and (`now` - last submission < 30 s or the
    // height `heightMetres` changed by less than 1 m since the last submission).
    void submitTowerStat(bool force, float now, float heightMetres, const std::string& heightText,
                         const std::string& ballsUsedText);
    // With a profile that submits online: connectOnline, then SetLevelStats.
    void submitLevelStats(const std::string& levelId, int balls, int moves, float seconds);

    void handleResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response) override;
    // Called after every handled delivery with its operation and whether it changed what the
    // tower screen shows: a GetPlayerKey reply of any kind, new tower records, a new rank.
    using ReplyHook = std::function<void(const std::string& operation, bool changed)>;
    void setReplyHook(ReplyHook hook) { mReplyHook = std::move(hook); }

    bool isConnectPending() const { return mConnectPending; }
    bool isConnectFailed() const { return mConnectFailed; }
    // The records of the last "ok" GetTolvStats reply.
    const std::vector<TowerStatRecord>& getTowerRecords() const { return mTowerRecords; }
    // The rank of the last "ok" SetTolvStat reply that carried one; empty before.
    const std::string& getRank() const { return mRank; }
    // Deliveries handled so far, replies and failures alike.
    int getHandledCount() const { return mHandledCount; }

private:
    void applyResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response);
    void queue(Tesk::HttpRequest* request);
    static PlayerProfile* currentProfile();
    static std::string currentKey();

    // The profile a GetPlayerKey request speaks for. Keyed by the request while it lives; a
    // request dropped undelivered leaves an entry that the next request at that address
    // overwrites, and only GetPlayerKey replies look entries up.
    struct KeyBinding {
        int slot;
        std::string name;
    };
    std::map<const Tesk::HttpRequest*, KeyBinding> mKeyBindings;

    std::string mHost;
    std::string mVersion;
    bool mConnectPending = false;
    bool mConnectFailed = false;
    float mLastTowerSubmitTime = 0.0f;
    float mLastSubmittedHeight = 0.0f;
    std::vector<TowerStatRecord> mTowerRecords;
    int mTowerReplyCount = 0;
    std::string mRank;
    int mHandledCount = 0;
    ReplyHook mReplyHook;
};
