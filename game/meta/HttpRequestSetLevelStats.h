#pragma once
// Uploads the result of a finished level ("SetLevelStats"): level id, balls collected, moves,
// whole seconds, `op`, the player key and `version`. Not replaceable: every result is sent.
#include "game/meta/HttpRequestWithPlayerKey.h"

class HttpRequestSetLevelStats : public HttpRequestWithPlayerKey {
public:
    // `seconds` is truncated toward zero (see OnlineStatsProtocol::wholeSeconds).
    HttpRequestSetLevelStats(const std::string& host, const std::string& path,
                             Tesk::HttpResponseHandler* handler, const std::string& playerKey,
                             const std::string& version, const std::string& levelId, int balls,
                             int moves, float seconds);
};
