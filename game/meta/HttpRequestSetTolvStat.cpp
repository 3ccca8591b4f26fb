/*
 * Builds the tower upload, passing the label texts on unchanged and choosing the source of the
 * total ball count.
 */
#include "game/meta/HttpRequestSetTolvStat.h"

#include "game/meta/OnlineStatsProtocol.h"

HttpRequestSetTolvStat::HttpRequestSetTolvStat(
    const std::string& host, const std::string& path, Tesk::HttpResponseHandler* handler,
    const std::string& playerKey, const std::string& version, const std::string& heightText,
    const std::string& ballsUsedText, std::optional<int> profileBallCount)
    : HttpRequestWithPlayerKey(host, path, handler, OnlineStatsProtocol::OP_SET_TOLV_STAT,
                               playerKey, version) {
    setParam("height", heightText);
    setParam("ballCountAttached", ballsUsedText);
    // Tests for presence, not value, so a profile with 0 balls sends 0.
    if (profileBallCount) {
        setParam("ballCount", *profileBallCount);
    } else {
        setParam("ballCount", ballsUsedText);
    }
}
