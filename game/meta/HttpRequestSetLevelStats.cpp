/*
 * Builds the upload of one level result: the base class keeps the player key and sets the
 * operation and version, then the constructor adds the four values of the result.
 */
#include "game/meta/HttpRequestSetLevelStats.h"

#include "game/meta/OnlineStatsProtocol.h"

HttpRequestSetLevelStats::HttpRequestSetLevelStats(const std::string& host, const std::string& path,
                                                   Tesk::HttpResponseHandler* handler,
                                                   const std::string& playerKey,
                                                   const std::string& version,
                                                   const std::string& levelId, int balls, int moves,
                                                   float seconds)
    : HttpRequestWithPlayerKey(host, path, handler, OnlineStatsProtocol::OP_SET_LEVEL_STATS,
                               playerKey, version) {
    setParam("levelid", levelId);
    setParam("balls", balls);
    setParam("moves", moves);
    // The fraction is dropped, not rounded: 59.9 seconds are sent as 59.
    setParam("time", OnlineStatsProtocol::wholeSeconds(seconds));
}
