#pragma once
// Uploads the player's tower ("SetTolvStat"): the height and tower ball count as the tower HUD
// shows them, the profile's total ball count, `op`, the player key and `version`. Replaceable
// by type name.
#include "game/meta/HttpRequestWithPlayerKey.h"

#include <optional>

class HttpRequestSetTolvStat : public HttpRequestWithPlayerKey {
public:
    // `heightText` and `ballsUsedText`: argument 0 of the scene's "height" and "ballsused"
    // labels. `profileBallCount`: the current profile's total ball count; without a profile the
    // body repeats `ballsUsedText` as `ballCount`.
    HttpRequestSetTolvStat(const std::string& host, const std::string& path,
                           Tesk::HttpResponseHandler* handler, const std::string& playerKey,
                           const std::string& version, const std::string& heightText,
                           const std::string& ballsUsedText, std::optional<int> profileBallCount);
};
