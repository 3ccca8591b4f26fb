/*
 * Builds the tower query: the base class takes the key and the common parameters, and the
 * constructor adds the height.
 */
#include "game/meta/HttpRequestGetTolvStats.h"

#include "game/meta/OnlineStatsProtocol.h"

HttpRequestGetTolvStats::HttpRequestGetTolvStats(const std::string& host, const std::string& path,
                                                 Tesk::HttpResponseHandler* handler,
                                                 const std::string& playerKey,
                                                 const std::string& version, float topBallY)
    : HttpRequestWithPlayerKey(host, path, handler, OnlineStatsProtocol::OP_GET_TOLV_STATS,
                               playerKey, version) {
    // The conversion to metres happens here, so callers must pass unconverted world units.
    setParam("height", OnlineStatsProtocol::towerHeightMetres(topBallY));
}
