#pragma once
// Asks the statistics service for the towers of other players ("GetTolvStats"): the body
// carries the whole metres of the player's current tower, `op`, the player key and `version`.
// Replaceable by type name: a newer one takes the place of one that still waits.
#include "game/meta/HttpRequestWithPlayerKey.h"

class HttpRequestGetTolvStats : public HttpRequestWithPlayerKey {
public:
    // `topBallY`: the current level's highest counted ball, in world units (see
    // OnlineStatsProtocol::towerHeightMetres).
    HttpRequestGetTolvStats(const std::string& host, const std::string& path,
                            Tesk::HttpResponseHandler* handler, const std::string& playerKey,
                            const std::string& version, float topBallY);
};
