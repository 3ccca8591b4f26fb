/*
 * Sends the game's statistics requests and applies what comes back. Requests pass through queue,
 * which sets the transport options and hands ownership to the network interface; deliveries return
 * through handleResponse, which lets applyResponse change the state and then tells the hook
 * whether the tower screen is affected. Tower requests need a player key, so connectOnline has to
 * have obtained one before they do anything. A key reply may arrive after the player has switched
 * profiles, which is why mKeyBindings remembers the slot and name each key request was built for.
 */
#include "game/meta/OnlineStatsClient.h"

#include "engine/core/Environment.h"
#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/core/NetworkInterface.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/core/SecretMask.h"
#include "engine/lib/LogLine.h"
#include "game/meta/HttpRequestGetTolvStats.h"
#include "game/meta/HttpRequestSetLevelStats.h"
#include "game/meta/HttpRequestSetTolvStat.h"
#include "game/meta/OnlineStatsProtocol.h"
#include "game/meta/OnlineStatsReply.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

// A reply's message as it goes into the log: a server may echo the secrets of the request or the
// player's key, so those are masked wherever they stand, as are named secrets ("playerkey=...").
std::string messageForLog(const OnlineStatsReply& reply, const Tesk::HttpRequest* request,
                          const std::string& currentKey) {
    // Named secrets are masked first, then the literal values the client knows. The current key is
    // in the list besides the request's own, since the profile may have gained or changed its key
    // after sending.
    std::string message = Tesk::maskSecretsInReply(reply.getMessage());
    for (const std::string& secret :
         {request->getParam("playerkey"), request->getParam("hwkey"), currentKey}) {
        // Searching for an empty string succeeds at the same position again and again, so the loop
        // below would not end.
        if (secret.empty()) {
            continue;
        }
        // Each hit is overwritten with as many stars as it has bytes, so the length stays the same
        // and the search can resume right behind it.
        for (size_t at = message.find(secret); at != std::string::npos;
             at = message.find(secret, at + secret.size())) {
            message.replace(at, secret.size(), secret.size(), '*');
        }
    }
    return message;
}

} // namespace

OnlineStatsClient::OnlineStatsClient(const std::string& host, const std::string& version)
    : mHost(host), mVersion(version) {
}

PlayerProfile* OnlineStatsClient::currentProfile() {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

// The empty string stands for both no profile and a profile without a key; callers test only for
// empty.
std::string OnlineStatsClient::currentKey() {
    const PlayerProfile* profile = currentProfile();
    const char* key = profile != nullptr ? profile->getPlayerKey() : nullptr;
    return key != nullptr ? key : "";
}

// Takes ownership of the request at once, so the early return without a network frees it. Callers
// must not touch the pointer afterwards.
void OnlineStatsClient::queue(Tesk::HttpRequest* request) {
    std::unique_ptr<Tesk::HttpRequest> owned(request);
    Tesk::NetworkInterface* network = Tesk::Environment::exists()
                                          ? Tesk::Environment::instance()->getNetworkInterface()
                                          : nullptr;
    if (network == nullptr) {
        TeskLib::logLine("WARNING: online statistics: %s not sent, no network\n",
                         request->getParam("op").c_str());
        return;
    }
    owned->setHttps(true);
    owned->setTimeout(REQUEST_TIMEOUT_SECONDS);
    network->queueHttpRequest(owned.release());
}

void OnlineStatsClient::connectOnline() {
    const PlayerProfile* profile = currentProfile();
    if (profile == nullptr || !currentKey().empty() || mConnectPending ||
        !profile->isSubmitStatsOnline()) {
        return;
    }
    // Set before the request goes out, so further calls, such as one per finished level, do not
    // ask for a second key. The next GetPlayerKey delivery clears it, whether it succeeded or not.
    mConnectPending = true;
    if (Tesk::Environment::exists()) {
        if (Tesk::NetworkInterface* network =
                Tesk::Environment::instance()->getNetworkInterface()) {
            network->setReplaceable(OnlineStatsProtocol::OP_SET_TOLV_STAT, true);
            network->setReplaceable(OnlineStatsProtocol::OP_GET_TOLV_STATS, true);
        }
    }
    requestPlayerKey();
}

void OnlineStatsClient::requestPlayerKey() {
    const PlayerProfile* profile = currentProfile();
    if (profile == nullptr) {
        return;
    }
    const std::string name = profile->getName().toUtf8();
    const std::string hardwareId =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getHardwareId() : "";
    std::unique_ptr<Tesk::HttpRequest> request = OnlineStatsProtocol::makeGetPlayerKeyRequest(
        mHost, OnlineStatsProtocol::PATH, this, mVersion, hardwareId, name);
    // Recorded while the request is still owned here, because queue may free it or pass it on.
    // Slot and name are those at sending; reading the current profile when the reply comes could
    // give the key to another player.
    mKeyBindings[request.get()] = KeyBinding{profile->getSlot(), name};
    queue(request.release());
}

void OnlineStatsClient::requestTowerStats(float topBallY) {
    const std::string key = currentKey();
    if (key.empty()) {
        return;
    }
    queue(new HttpRequestGetTolvStats(mHost, OnlineStatsProtocol::PATH, this, key, mVersion,
                                      topBallY));
}

void OnlineStatsClient::submitTowerStat(bool force, float now, float heightMetres,
                                        const std::string& heightText,
                                        const std::string& ballsUsedText) {
    const std::string key = currentKey();
    if (key.empty()) {
        return;
    }
    // Both conditions must hold for an unforced submission. After one at 100 s and 12 m, a call at
    // 120 s with 15 m is too early (20 s), one at 140 s with 12.5 m changed too little (0.5 m),
    // and one at 140 s with 13.5 m is sent. Both marks start at 0, so the first unforced call is
    // measured against time 0 and height 0.
    if (!force && (now - mLastTowerSubmitTime < TOWER_SUBMIT_INTERVAL ||
                   std::fabs(heightMetres - mLastSubmittedHeight) < TOWER_SUBMIT_MIN_CHANGE)) {
        return;
    }
    // A forced submission moves the marks too, so the next unforced one waits from here. They
    // record the attempt and do not depend on a reply.
    mLastTowerSubmitTime = now;
    mLastSubmittedHeight = heightMetres;
    const PlayerProfile* profile = currentProfile();
    std::optional<int> total;
    if (profile != nullptr) {
        total = profile->getTotalBalls();
    }
    queue(new HttpRequestSetTolvStat(mHost, OnlineStatsProtocol::PATH, this, key, mVersion,
                                     heightText, ballsUsedText, total));
}

void OnlineStatsClient::submitLevelStats(const std::string& levelId, int balls, int moves,
                                         float seconds) {
    const PlayerProfile* profile = currentProfile();
    if (profile == nullptr || !profile->isSubmitStatsOnline()) {
        return;
    }
    // The key request, when one is needed, goes first; this result is built before its reply
    // and so carries no key and is dropped unsent, as the service has always seen it.
    connectOnline();
    queue(new HttpRequestSetLevelStats(mHost, OnlineStatsProtocol::PATH, this, currentKey(),
                                       mVersion, levelId, balls, moves, seconds));
}

void OnlineStatsClient::handleResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response) {
    // Taken before applyResponse so that the comparison below can see a difference. A rank reply
    // that repeats "7" is no change, while an "ok" records reply counts as one even with the same
    // records, since the counter moves. The hook runs last and therefore reads the updated state.
    const int towerReplies = mTowerReplyCount;
    const std::string rank = mRank;
    applyResponse(request, response);
    if (mReplyHook) {
        const std::string op = request->getParam("op");
        mReplyHook(op, op == OnlineStatsProtocol::OP_GET_PLAYER_KEY ||
                           towerReplies != mTowerReplyCount || rank != mRank);
    }
}

void OnlineStatsClient::applyResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response) {
    using namespace OnlineStatsProtocol;
    ++mHandledCount;
    // The operation is taken from the request, so a delivery without a response can still be
    // assigned to its kind.
    const std::string op = request->getParam("op");
    const std::string* body = response != nullptr ? &response->getBody() : nullptr;

    // Nothing in a level reply is used, so it is not parsed; only a missing response is worth a
    // line.
    if (op == OP_SET_LEVEL_STATS) {
        if (response == nullptr) {
            TeskLib::logLine("WARNING: online statistics: %s failed: no response\n", op.c_str());
        }
        return;
    }
    const OnlineStatsReply reply = OnlineStatsReply::parse(op, body);
    if (!reply.isReply()) {
        TeskLib::logLine("WARNING: online statistics: %s failed: %s\n", op.c_str(),
                         response == nullptr ? "no response" : "no usable reply");
    }

    // Handled before the general return for unusable replies, because a failed key request must
    // still drop its binding and end the pending state.
    if (op == OP_GET_PLAYER_KEY) {
        const auto binding = mKeyBindings.find(request);
        std::optional<KeyBinding> bound;
        if (binding != mKeyBindings.end()) {
            bound = binding->second;
            mKeyBindings.erase(binding);
        }
        // Cleared ahead of the early returns below; left set after a failure, it would make
        // connectOnline return at once from then on. The old value decides about the success line
        // at the end.
        const bool wasPending = mConnectPending;
        mConnectPending = false;
        if (!reply.isReply()) {
            mConnectFailed = true;
            return;
        }
        if (!reply.isOk()) {
            mConnectFailed = true;
            TeskLib::logLine("WARNING: online statistics: GetPlayerKey failed: %s\n",
                             messageForLog(reply, request, currentKey()).c_str());
            return;
        }
        if (reply.hasPlayerKey()) {
            mConnectFailed = false;
            PlayerProfile* profile = nullptr;
            if (bound && PlayerProfileFactory::exists()) {
                profile = PlayerProfileFactory::instance()->getProfile(bound->slot);
            }
            // The slot may have been emptied or given to a profile of another name since sending;
            // then the key is dropped.
            if (profile != nullptr && profile->getName().toUtf8() == bound->name) {
                profile->setPlayerKey(reply.getPlayerKey().c_str());
            }
        }
        // The country code does not belong to a profile, so it is saved even when the key found no
        // owner.
        if (!reply.getCountryCode().empty() && Tesk::Environment::exists()) {
            if (Tesk::PersistenceLayer* store =
                    Tesk::Environment::instance()->getPersistenceLayer()) {
                store->setString(COUNTRY_CODE_KEY, reply.getCountryCode(), false);
            }
        }
        // An "ok" reply without a key also ends a pending connection as established. A reply to a
        // bare requestPlayerKey call, with nothing pending, clears the failure flag only if it
        // carried a key.
        if (wasPending) {
            mConnectFailed = false;
            TeskLib::logLine("--- connection established ---\n");
        }
        return;
    }
    // The warning for this case was logged above; another here would break the rule of one line
    // per failure.
    if (!reply.isReply()) {
        return;
    }
    if (op == OP_GET_TOLV_STATS) {
        if (!reply.isOk()) {
            TeskLib::logLine("WARNING: Zav::handleGetStats: error: %s\n",
                             messageForLog(reply, request, currentKey()).c_str());
            return;
        }
        mTowerRecords = reply.getRecords();
        // Lets handleResponse notice new records without comparing the lists.
        ++mTowerReplyCount;
    } else if (op == OP_SET_TOLV_STAT) {
        if (!reply.isOk()) {
            TeskLib::logLine("WARNING: Zav::handleSetStat: error: %s\n",
                             messageForLog(reply, request, currentKey()).c_str());
            return;
        }
        // An "ok" reply without a rank leaves the last known one in place.
        if (reply.hasRank()) {
            mRank = reply.getRank();
        }
    }
}
