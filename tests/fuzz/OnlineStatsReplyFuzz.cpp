// The statistics service's replies as the game reads them: the first byte chooses the
// operation (GetPlayerKey, GetTolvStats, SetTolvStat, or no response at all), the rest is the
// reply body. Checks the bounds the reader promises on everything it hands to the game.
#include "FuzzSupport.h"

#include "game/meta/OnlineStatsProtocol.h"
#include "game/meta/OnlineStatsReply.h"

#include "engine/lib/LogLine.h"

#include <cmath>
#include <cstdarg>

namespace {

void dropLine(const char*, va_list) {
}

bool isCountryCode(const std::string& code) {
    return code.empty() || (code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' &&
                            code[1] >= 'A' && code[1] <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    TeskLib::setLogWriter(dropLine);
    const char* const ops[] = {OnlineStatsProtocol::OP_GET_PLAYER_KEY,
                               OnlineStatsProtocol::OP_GET_TOLV_STATS,
                               OnlineStatsProtocol::OP_SET_TOLV_STAT, ""};
    const uint8_t choice = data[0] % 4;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const OnlineStatsReply reply =
        OnlineStatsReply::parse(ops[choice], choice == 3 ? nullptr : &body);

    FUZZ_CHECK(reply.isReply() || (!reply.isOk() && reply.getMessage() == "null"));
    FUZZ_CHECK(reply.isOk() || (!reply.hasPlayerKey() && reply.getCountryCode().empty() &&
                                reply.getRecords().empty() && !reply.hasRank()));
    FUZZ_CHECK(reply.getMessage().size() <= OnlineStatsReply::MAX_MESSAGE_BYTES);
    for (const char c : reply.getMessage()) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    FUZZ_CHECK(reply.hasPlayerKey() || reply.getPlayerKey().empty());
    FUZZ_CHECK(reply.getPlayerKey().size() <= OnlineStatsReply::MAX_KEY_BYTES);
    for (const char c : reply.getPlayerKey()) {
        FUZZ_CHECK(c > 0x20 && c < 0x7F);
    }
    FUZZ_CHECK(isCountryCode(reply.getCountryCode()));
    FUZZ_CHECK(reply.getRank().size() <= OnlineStatsReply::MAX_TEXT_BYTES);
    FUZZ_CHECK(reply.getRecords().size() <= OnlineStatsReply::MAX_RECORDS);
    for (const TowerStatRecord& record : reply.getRecords()) {
        for (const std::string* text :
             {&record.playerId, &record.playerName, &record.height, &record.ballCount,
              &record.ballCountAttached, &record.heightMax, &record.timeModified,
              &record.dateModified}) {
            FUZZ_CHECK(text->size() <= OnlineStatsReply::MAX_TEXT_BYTES);
        }
        FUZZ_CHECK(isCountryCode(record.countryCode));
        FUZZ_CHECK(!record.hasHeight || std::isfinite(record.heightValue));
        FUZZ_CHECK(!record.isShown() || record.heightValue >= TowerStatRecord::MIN_SHOWN_HEIGHT);
    }
    TeskLib::setLogWriter(nullptr);
    return 0;
}
