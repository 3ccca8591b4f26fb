#pragma once
// Reads the XML reply of the online statistics service for one operation: whether there was a
// reply at all, its result and message, and what that operation's reply carries (the player
// key and country code of GetPlayerKey, the tower records of GetTolvStats, the rank of
// SetTolvStat). What the game does with it is the client's business.
//
// Rules of use:
// - The body is outside input. No reply (null body, empty, over MAX_BODY_BYTES, over the XML
//   reader's reply limits Tesk::XML_REPLY_LIMITS, not XML, a root other than exactly
//   "ZavResponse") reads as !isReply(); a body refused for its size or shape gets a
//   "WARNING: " line naming the operation. Content is read only when the result is "ok" (any
//   case). Element names are compared without regard to case, attribute names exactly.
// - An "ok" GetPlayerKey reply without a usable `playerkey` element says so (hasPlayerKey
//   false): the caller keeps the key it had rather than clearing it.
// - Every text is bounded: keys to MAX_KEY_BYTES printable ASCII (a longer or other one is
//   ignored with a "WARNING: " line), record texts and the rank cut to MAX_TEXT_BYTES, the
//   message to MAX_MESSAGE_BYTES with control characters replaced; at most MAX_RECORDS records
//   are kept. Country codes are two ASCII letters as received, else empty.
// - Heights are read with strtod as a float; infinities, NaN and values out of the float range
//   count as no height.
// Pure; main thread (the log line goes through TeskLib::logLine).
#include "game/meta/TowerStatRecord.h"

#include <cstddef>
#include <string>
#include <vector>

class OnlineStatsReply {
public:
    static constexpr size_t MAX_BODY_BYTES = 1024 * 1024;
    static constexpr size_t MAX_RECORDS = 100;
    static constexpr size_t MAX_TEXT_BYTES = 64;
    static constexpr size_t MAX_KEY_BYTES = 128;
    static constexpr size_t MAX_MESSAGE_BYTES = 256;

    // `operation`: the request's `op` parameter; an operation other than GetPlayerKey,
    // GetTolvStats and SetTolvStat reads nothing (no reply). `body`: null without a response.
    static OnlineStatsReply parse(const std::string& operation, const std::string* body);

    bool isReply() const { return mReply; }
    bool isOk() const { return mOk; }
    // The `message` attribute, or "null" without one.
    const std::string& getMessage() const { return mMessage; }

    // GetPlayerKey: the text of the last usable `playerkey` element.
    bool hasPlayerKey() const { return mHasPlayerKey; }
    const std::string& getPlayerKey() const { return mPlayerKey; }
    // GetPlayerKey: the last usable `countrycode` text; empty when there is none.
    const std::string& getCountryCode() const { return mCountryCode; }

    // GetTolvStats: the records under the root's first child element, in document order.
    const std::vector<TowerStatRecord>& getRecords() const { return mRecords; }

    // SetTolvStat: the text of the last `rank` element that has text.
    bool hasRank() const { return mHasRank; }
    const std::string& getRank() const { return mRank; }

    // Two ASCII letters as received; anything else gives the empty text.
    static std::string sanitizeCountryCode(const std::string& text);
    // The text cut to at most `maxBytes` without splitting a UTF-8 sequence.
    static std::string cutText(const std::string& text, size_t maxBytes);
    // strtod's reading as a float (0 for no number); false for infinities, NaN and values
    // outside the float range.
    static bool readHeight(const char* text, float& value);

private:
    bool mReply = false;
    bool mOk = false;
    std::string mMessage = "null";
    bool mHasPlayerKey = false;
    std::string mPlayerKey;
    std::string mCountryCode;
    std::vector<TowerStatRecord> mRecords;
    bool mHasRank = false;
    std::string mRank;
};
