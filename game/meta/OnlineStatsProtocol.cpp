/*
 * Builds the key request and turns floating-point heights and times into the whole numbers that
 * requests carry, with 0 for whatever does not fit an int.
 */
#include "game/meta/OnlineStatsProtocol.h"

#include "engine/core/HttpRequest.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace OnlineStatsProtocol {

namespace {

// Truncation toward zero of a value that may lie outside the int range, where a plain cast
// would be undefined.
int truncatedOrZero(double value) {
    // The limits lie one beyond the int range because truncation comes afterwards: 2147483647.5
    // still gives 2147483647, while 2147483648.0 gives 0. A double holds both limits exactly.
    if (!std::isfinite(value) || value <= static_cast<double>(INT_MIN) - 1.0 ||
        value >= static_cast<double>(INT_MAX) + 1.0) {
        return 0;
    }
    return static_cast<int>(value);
}

} // namespace

std::unique_ptr<Tesk::HttpRequest>
makeGetPlayerKeyRequest(const std::string& host, const std::string& path,
                        Tesk::HttpResponseHandler* handler, const std::string& version,
                        const std::string& hardwareId, const std::string& profileName) {
    auto request = std::make_unique<Tesk::HttpRequest>(host, path, handler);
    request->setParam("op", OP_GET_PLAYER_KEY);
    request->setParam("version", version);
    request->setParam("hwkey", hardwareId);
    request->setParam("name", profileName);
    return request;
}

int towerHeightMetres(float topBallY) {
    // Catches the start value before the division; otherwise 1250 units give 12 metres and -250
    // give -2.
    if (topBallY <= -FLT_MAX) {
        return 0;
    }
    return truncatedOrZero(static_cast<double>(topBallY / 100.0f));
}

int wholeSeconds(float seconds) {
    return truncatedOrZero(static_cast<double>(seconds));
}

} // namespace OnlineStatsProtocol
