#pragma once
// One other player's tower as a GetTolvStats reply describes it (a `HighTowerStat` element).
// Every text is the attribute as received, cut to OnlineStatsReply::MAX_TEXT_BYTES at a
// character boundary; an absent attribute is the empty text.
#include <string>

struct TowerStatRecord {
    // The smallest height, in metres, of a tower that is shown as a cloud.
    static constexpr float MIN_SHOWN_HEIGHT = 5.0f;

    std::string playerId;
    std::string playerName;
    // The text shown on the cloud; `heightValue` is its number when `hasHeight`.
    std::string height;
    bool hasHeight = false;
    float heightValue = 0.0f;
    std::string ballCount;
    std::string ballCountAttached;
    // Two ASCII letters, or empty: it becomes part of an image id (the flag lookup upper-cases).
    std::string countryCode;
    std::string heightMax;
    std::string timeModified;
    std::string dateModified;

    // A record is shown when its height is present, a finite float, and at least 5.
    bool isShown() const { return hasHeight && heightValue >= MIN_SHOWN_HEIGHT; }
};
