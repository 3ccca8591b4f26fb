#pragma once
// The wire format of the online tower statistics service shared by the request classes, the
// reply reader and the game's client: the endpoint path, the operation names, the reply root,
// and the two values of a request that follow a rule of their own (the tower height of a
// GetTolvStats request and the seconds of a SetLevelStats request).
//
// Rules of use: every request goes to the path PATH over HTTPS; the client sets the secure
// flag before it queues a request. GetPlayerKey is a plain Tesk::HttpRequest made here so that
// its body has one definition. Pure functions, main thread (requests are built there).
#include <memory>
#include <string>

namespace Tesk {
class HttpRequest;
class HttpResponseHandler;
} // namespace Tesk

namespace OnlineStatsProtocol {

constexpr const char* PATH = "/zavbuddy2.php";
constexpr const char* OP_GET_PLAYER_KEY = "GetPlayerKey";
constexpr const char* OP_GET_TOLV_STATS = "GetTolvStats";
constexpr const char* OP_SET_TOLV_STAT = "SetTolvStat";
constexpr const char* OP_SET_LEVEL_STATS = "SetLevelStats";
// Compared case-sensitively; the result "ok" is compared without regard to case.
constexpr const char* ROOT = "ZavResponse";

// A GetPlayerKey request: op, version, the hardware id and the profile name (UTF-8).
std::unique_ptr<Tesk::HttpRequest>
makeGetPlayerKeyRequest(const std::string& host, const std::string& path,
                        Tesk::HttpResponseHandler* handler, const std::string& version,
                        const std::string& hardwareId, const std::string& profileName);

// Whole metres of a tower whose top ball is at `topBallY` world units (100 per metre),
// truncated toward zero. The level's start value (the lowest float, no ball counted yet), a
// value that is not finite and anything beyond the int range give 0.
int towerHeightMetres(float topBallY);

// Seconds truncated toward zero; not finite or beyond the int range give 0.
int wholeSeconds(float seconds);

} // namespace OnlineStatsProtocol
