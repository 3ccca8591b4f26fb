/*
 * Keeps one player's progress in memory and turns it into a comma-separated record and back. The
 * writer toString and the reader fromString must agree on the order of fields, and both the
 * setters and the reader use the same validity checks, so that accepted text can be read back.
 * Level completion, results and story flags pass through save, which hands the whole record to the
 * persistence layer; saveAndFlush then has that layer save too. Name, key, tower text and new-ball
 * setters change memory only, so their caller must save. The unlock and goal questions combine the
 * stored results with the level markers of IslandFactory.
 */
#include "game/meta/PlayerProfile.h"

#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/core/SplitString.h"
#include "engine/lib/LogLine.h"
#include "game/core/GameRandom.h"
#include "game/meta/DecimalText.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfileFactory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Null while no environment exists, so each caller tests the result before using it; a profile can
// then still be changed in memory without being stored.
Tesk::PersistenceLayer* store() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getPersistenceLayer()
                                       : nullptr;
}

bool hasControlCharacter(const std::string& text) {
    // The bytes are read as unsigned char: where char is signed, the bytes of a multi-byte UTF-8
    // character would be negative, fall below 0x20 and make every accented name look like control
    // text.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Searches with find because operator[] would insert a zero entry, which hasLevelMoves and
// hasLevelTime would then take for a real result.
int lookUp(const std::map<std::string, int>& map, const std::string& id) {
    auto it = map.find(id);
    return it == map.end() ? 0 : it->second;
}

} // namespace

PlayerProfile::PlayerProfile() = default;

PlayerProfile::PlayerProfile(int slot, const std::string& record) : mSlot(slot) {
    if (!record.empty()) {
        fromString(record);
    }
}

PlayerProfile::~PlayerProfile() = default;

std::string PlayerProfile::recordKey(int slot) {
    return "profile_" + std::to_string(slot);
}

bool PlayerProfile::isValidName(const std::string& utf8) {
    // A NUL byte counts as a control character, so it is refused here, before c_str() below would
    // cut the name short at it.
    if (utf8.empty() || utf8.find(',') != std::string::npos || hasControlCharacter(utf8)) {
        return false;
    }
    const Tesk::UString name(utf8.c_str());
    // Bytes that are not UTF-8 would come back changed; a byte-order mark would vanish.
    return name.length() <= MAX_NAME_LENGTH && utf8 == name.toUtf8() && name.find(0xFEFF) < 0;
}

// The ranges are spelled out, so the locale cannot let other letters in. The comma is outside
// them, which keeps the key in one field of the record.
bool PlayerProfile::isValidPlayerKey(const std::string& key) {
    if (key.empty() || key.size() > static_cast<size_t>(MAX_PLAYER_KEY_LENGTH)) {
        return false;
    }
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Empty text is valid and stands for a tower without balls. The limit counts bytes, not code
// points.
bool PlayerProfile::isValidTowerText(const std::string& text) {
    return text.size() <= MAX_TOWER_TEXT_BYTES && text.find(',') == std::string::npos &&
           !hasControlCharacter(text);
}

bool PlayerProfile::isValidLevelId(const std::string& id) {
    return Tesk::isSafeDataName(id) && id.find(',') == std::string::npos;
}

// --- the record ---

std::string PlayerProfile::toString() const {
    // Field order is name, flags, play time, number of completed levels, four fields for each of
    // them, number of skipped levels, their ids, tower, key, new balls. A player Ann with flag 1,
    // 90.7 seconds and nothing else gives "Ann,1,90,0,0,_,_,0".
    std::string record = mName.toUtf8();
    record += "," + std::to_string(getFlags());
    // The fraction of a second is dropped. The cast fits because MAX_PLAY_TIME, 2.0e9, is below
    // the largest int.
    record += "," + std::to_string(static_cast<int>(mPlayTime));
    record += "," + std::to_string(mCompleted.size());
    // Results are written for completed levels only; those of a level not yet completed stay in
    // memory until completeLevel adds its id.
    for (const std::string& id : mCompleted) {
        auto moves = mFewestMoves.find(id);
        auto time = mBestTime.find(id);
        record += "," + id;
        record += "," + std::to_string(lookUp(mBestBalls, id));
        record += "," + std::to_string(moves == mFewestMoves.end() ? NO_RESULT : moves->second);
        record += "," + std::to_string(time == mBestTime.end() ? NO_RESULT : time->second);
    }
    record += "," + std::to_string(mSkipped.size());
    for (const std::string& id : mSkipped) {
        record += "," + id;
    }
    // The underscore keeps this field and the next from being empty when there is no tower or key.
    // fromString removes that one character again.
    record += ",_" + mTowerText;
    record += ",_" + mPlayerKey;
    record += "," + std::to_string(mNewBallCount);
    return record;
}

// Reads the fields in the order toString writes them and stops at the first one that does not fit.
// The tower text, key and new-ball count are checked together and assigned only when all three are
// good.
bool PlayerProfile::fromString(const std::string& record) {
    std::vector<std::string> fields;
    Tesk::splitString(record, ",", fields);
    mCompleted.clear();
    mBestBalls.clear();
    mFewestMoves.clear();
    mBestTime.clear();
    mTowerBallCount = 0;
    if (fields.empty() || !isValidName(fields[0])) {
        return false;
    }
    mName = Tesk::UString(fields[0].c_str());
    // A record holding just a name is well formed: it describes a player without progress.
    if (fields.size() == 1) {
        return true;
    }
    if (fields.size() < 4) {
        return false;
    }
    setFlags(readDecimalInt(fields[1]));
    char* end = nullptr;
    const double playTime = std::strtod(fields[2].c_str(), &end);
    if (!std::isfinite(playTime) || playTime < 0.0 || playTime > MAX_PLAY_TIME) {
        return false;
    }
    mPlayTime = static_cast<float>(playTime);
    const int completed = readDecimalInt(fields[3]);
    // `next` is the index of the first unread field. With one completed level it goes from 4 to 8,
    // the skipped count is read there, and the tower is then at 9 if nothing was skipped.
    size_t next = 4;
    if (completed >= 1) {
        if (fields.size() < 5) {
            return false;
        }
        for (int i = 0; i < completed; ++i) {
            // `next` never passes fields.size(), so the unsigned subtraction cannot wrap. A
            // completed count larger than the record can hold ends here instead of reading past
            // the vector.
            if (fields.size() - next < 4) {
                return false;
            }
            const std::string& id = fields[next];
            if (!isValidLevelId(id)) {
                return false;
            }
            mCompleted.push_back(id);
            mBestBalls[id] = readDecimalInt(fields[next + 1]);
            const int moves = readDecimalInt(fields[next + 2]);
            const int time = readDecimalInt(fields[next + 3]);
            // The placeholder of a missing result is no result; an earlier entry of the same id
            // is overwritten either way.
            if (moves == NO_RESULT) {
                mFewestMoves.erase(id);
            } else {
                mFewestMoves[id] = moves;
            }
            if (time == NO_RESULT) {
                mBestTime.erase(id);
            } else {
                mBestTime[id] = time;
            }
            next += 4;
        }
    }
    if (next >= fields.size()) {
        return false;
    }
    const int skipped = readDecimalInt(fields[next++]);
    for (int i = 0; i < skipped; ++i) {
        if (next >= fields.size() || !isValidLevelId(fields[next])) {
            return false;
        }
        mSkipped.push_back(fields[next++]);
    }
    // Tower, key and new-ball count must all be present; fields after them are ignored.
    if (fields.size() - next < 3) {
        return false;
    }
    const std::string tower = fields[next].substr(1);
    const std::string key = fields[next + 1].substr(1);
    const int newBalls = readDecimalInt(fields[next + 2]);
    if (!isValidTowerText(tower) || (!key.empty() && !isValidPlayerKey(key)) || newBalls < 0 ||
        newBalls > MAX_NEW_BALLS) {
        return false;
    }
    mTowerText = tower;
    mPlayerKey = key;
    mNewBallCount = newBalls;
    // The ball count is not part of the record, so it is worked out from the text; addTowerBall
    // needs it for its limit.
    mTowerBallCount = countTowerBalls(mTowerText);
    return true;
}

std::string PlayerProfile::nameInRecord(const std::string& record) {
    const std::string name = record.substr(0, record.find(','));
    // Twice MAX_NAME_LENGTH is 32 code points of at most 4 UTF-8 bytes, hence the bound of 8 * 16
    // = 128 bytes. It rejects an overlong first field before it is decoded.
    if (name.empty() || name.size() > 8 * MAX_NAME_LENGTH || hasControlCharacter(name)) {
        return std::string();
    }
    const Tesk::UString text(name.c_str());
    return text.length() <= 2 * MAX_NAME_LENGTH && name == text.toUtf8() ? name : std::string();
}

// Reads into a throwaway profile, as fromString changes fields while it checks. Nothing is stored,
// because reading does not call save.
bool PlayerProfile::isValidRecord(const std::string& record) {
    PlayerProfile scratch;
    return scratch.fromString(record);
}

void PlayerProfile::save() {
    if (PlayerProfileFactory::exists()) {
        // Must come before toString below, so that the time credited to the current profile is
        // already in the record being stored.
        PlayerProfileFactory::instance()->updatePlayTime(false);
    }
    Tesk::PersistenceLayer* layer = store();
    // A profile made without a slot has mSlot -1 and is never stored.
    if (layer != nullptr && mSlot >= 0 && mSlot < PlayerProfileFactory::SLOT_COUNT) {
        layer->setString(recordKey(mSlot), toString(), false);
    }
}

void PlayerProfile::saveAndFlush() {
    // The record has to be in the store before the store itself is saved; the other way round the
    // latest change would be left out.
    save();
    if (Tesk::PersistenceLayer* layer = store()) {
        layer->save();
    }
}

// Walks the colon-separated tokens record by record: a "b" record takes six tokens, an "s" record
// seven, the last being 1 when it carries a ball. In "b:red:10:650:0:0" the step of 6 passes over
// type, place and speed, so a type named "b" is not counted as another ball. An unknown token is
// passed over singly.
int PlayerProfile::countTowerBalls(const std::string& text) {
    std::vector<std::string> tokens;
    Tesk::splitString(text, ":", tokens);
    int balls = 0;
    size_t i = 0;
    while (i < tokens.size()) {
        if (tokens[i] == "b") {
            ++balls;
            i += 6;
        } else if (tokens[i] == "s") {
            if (i + 6 < tokens.size() && readDecimalInt(tokens[i + 6]) == 1) {
                ++balls;
            }
            i += 7;
        } else {
            ++i;
        }
    }
    return balls;
}

// --- accessors ---

bool PlayerProfile::setNameUtf8(const std::string& utf8) {
    if (!isValidName(utf8)) {
        TeskLib::logLine("WARNING: PlayerProfile: a name that is empty, longer than %d, or holds "
                         "a comma or a control character is refused\n",
                         MAX_NAME_LENGTH);
        return false;
    }
    mName = Tesk::UString(utf8.c_str());
    return true;
}

// The pointer leads into mPlayerKey and is no longer valid once the key is changed.
const char* PlayerProfile::getPlayerKey() const {
    return mPlayerKey.empty() ? nullptr : mPlayerKey.c_str();
}

bool PlayerProfile::setPlayerKey(const char* key) {
    // The null test has to come first, because isValidPlayerKey takes a std::string and building
    // one from null is undefined.
    if (key == nullptr || *key == '\0') {
        mPlayerKey.clear();
        return true;
    }
    if (!isValidPlayerKey(key)) {
        TeskLib::logLine("WARNING: PlayerProfile: a player key of unexpected form is refused\n");
        return false;
    }
    mPlayerKey = key;
    return true;
}

bool PlayerProfile::setTowerText(const std::string& text) {
    if (!isValidTowerText(text)) {
        TeskLib::logLine("WARNING: PlayerProfile: a tower text of %u bytes with a comma, a "
                         "control character or over the limit is refused\n",
                         static_cast<unsigned>(text.size()));
        return false;
    }
    mTowerText = text;
    return true;
}

void PlayerProfile::setNewBallCount(int count) {
    // Clamping keeps the value inside the range fromString accepts; a count outside it would make
    // the whole stored record malformed.
    mNewBallCount = std::min(std::max(count, 0), MAX_NEW_BALLS);
}

bool PlayerProfile::isLevelCompleted(const std::string& id) const {
    return std::find(mCompleted.begin(), mCompleted.end(), id) != mCompleted.end();
}

bool PlayerProfile::isLevelSkipped(const std::string& id) const {
    return std::find(mSkipped.begin(), mSkipped.end(), id) != mSkipped.end();
}

int PlayerProfile::getLevelBalls(const std::string& id) const {
    return lookUp(mBestBalls, id);
}

// A 0 here may mean that there is no result, and it would beat any real one. Code looking for few
// moves must ask hasLevelMoves first, as hasOcd does; the same holds for getLevelTime.
int PlayerProfile::getLevelMoves(const std::string& id) const {
    return lookUp(mFewestMoves, id);
}

int PlayerProfile::getLevelTime(const std::string& id) const {
    return lookUp(mBestTime, id);
}

int PlayerProfile::getTotalBalls() const {
    // Summed in a wider type and then clamped, since a few large counts from a record could
    // overflow an int.
    long long total = 0;
    for (const auto& entry : mBestBalls) {
        total += entry.second;
    }
    return static_cast<int>(std::min<long long>(std::max<long long>(total, INT_MIN), INT_MAX));
}

// Packs the flags into the number stored in the record: an unlocked corporation (2) and accepted
// terms (16) give 18.
int PlayerProfile::getFlags() const {
    return (mSubmitStatsOnline ? FLAG_SUBMIT_STATS_ONLINE : 0) |
           (mCorporationUnlocked ? FLAG_CORPORATION_UNLOCKED : 0) |
           (mCorporationDestroyed ? FLAG_CORPORATION_DESTROYED : 0) |
           (mWhistleUnlocked ? FLAG_WHISTLE_UNLOCKED : 0) |
           (mAcceptedTerms ? FLAG_ACCEPTED_TERMS : 0) | (mCotmDestroyed ? FLAG_COTM_DESTROYED : 0);
}

// Assigns the members directly rather than through the public setters: those call save, which
// during fromString would replace the stored record with a half-read one.
void PlayerProfile::setFlags(int flags) {
    mSubmitStatsOnline = (flags & FLAG_SUBMIT_STATS_ONLINE) != 0;
    mCorporationUnlocked = (flags & FLAG_CORPORATION_UNLOCKED) != 0;
    mCorporationDestroyed = (flags & FLAG_CORPORATION_DESTROYED) != 0;
    mWhistleUnlocked = (flags & FLAG_WHISTLE_UNLOCKED) != 0;
    mAcceptedTerms = (flags & FLAG_ACCEPTED_TERMS) != 0;
    mCotmDestroyed = (flags & FLAG_COTM_DESTROYED) != 0;
}

// --- changes ---

void PlayerProfile::completeLevel(const std::string& id) {
    if (!isValidLevelId(id)) {
        TeskLib::logLine("WARNING: PlayerProfile: completeLevel of an id that cannot be saved\n");
        return;
    }
    if (isLevelCompleted(id)) {
        return;
    }
    // Removing the id from the skipped list keeps a level from being both skipped and completed
    // after it is finished.
    mSkipped.erase(std::remove(mSkipped.begin(), mSkipped.end(), id), mSkipped.end());
    mCompleted.push_back(id);
    save();
}

void PlayerProfile::skipLevel(const std::string& id) {
    if (!isValidLevelId(id)) {
        TeskLib::logLine("WARNING: PlayerProfile: skipLevel of an id that cannot be saved\n");
        return;
    }
    // Completion outranks skipping, and the second test keeps an id from entering the list twice.
    if (isLevelCompleted(id) || isLevelSkipped(id)) {
        return;
    }
    mSkipped.push_back(id);
    save();
}

// Each of the three results is judged on its own, so the stored bests may come from different
// attempts. More balls are better, fewer moves and less time are better, and a first result is
// always taken. With 10 balls and 30 moves stored, an attempt with 8 balls and 25 moves changes
// only the moves.
void PlayerProfile::updateLevelStats(const std::string& id, int balls, int moves, int time) {
    if (!isValidLevelId(id)) {
        TeskLib::logLine("WARNING: PlayerProfile: level stats of an id that cannot be saved\n");
        return;
    }
    bool changed = false;
    auto ballsIt = mBestBalls.find(id);
    if (ballsIt == mBestBalls.end() || ballsIt->second < balls) {
        TeskLib::logLine("balls stat: old=%d new=%d\n",
                         ballsIt == mBestBalls.end() ? 0 : ballsIt->second, balls);
        mBestBalls[id] = balls;
        changed = true;
    }
    auto movesIt = mFewestMoves.find(id);
    if (movesIt == mFewestMoves.end() || moves < movesIt->second) {
        TeskLib::logLine("moves stat: old=%d new=%d\n",
                         movesIt == mFewestMoves.end() ? 0 : movesIt->second, moves);
        mFewestMoves[id] = moves;
        changed = true;
    }
    auto timeIt = mBestTime.find(id);
    if (timeIt == mBestTime.end() || time < timeIt->second) {
        TeskLib::logLine("time  stat: old=%d new=%d\n",
                         timeIt == mBestTime.end() ? 0 : timeIt->second, time);
        mBestTime[id] = time;
        changed = true;
    }
    // One save covers all three results, and an attempt that improves nothing stores nothing.
    if (changed) {
        save();
    }
}

// Like the other story setters, this only ever turns the flag on, and it saves only when that is a
// change, so repeated calls cost nothing.
void PlayerProfile::setCorporationUnlocked() {
    if (!mCorporationUnlocked) {
        mCorporationUnlocked = true;
        save();
    }
}

void PlayerProfile::setCorporationDestroyed() {
    if (!mCorporationDestroyed) {
        mCorporationDestroyed = true;
        save();
    }
}

void PlayerProfile::setCotmDestroyed() {
    if (!mCotmDestroyed) {
        mCotmDestroyed = true;
        save();
    }
}

void PlayerProfile::setAcceptedTerms() {
    if (!mAcceptedTerms) {
        mAcceptedTerms = true;
        save();
    }
}

void PlayerProfile::setWhistleUnlocked() {
    if (!mWhistleUnlocked) {
        mWhistleUnlocked = true;
        saveAndFlush();
    }
}

void PlayerProfile::setSubmitStatsOnline(bool value) {
    if (mSubmitStatsOnline != value) {
        mSubmitStatsOnline = value;
        saveAndFlush();
    }
}

void PlayerProfile::addPlayTime(bool flush, float seconds) {
    // A NaN added once would stay in the total for good, and the record made from it could not be
    // relied on to read back.
    if (std::isfinite(seconds) && seconds > 0.0f) {
        mPlayTime = std::min(mPlayTime + seconds, MAX_PLAY_TIME);
    }
    // The flush happens even when the seconds were ignored.
    if (flush) {
        saveAndFlush();
    }
}

// Checks everything before touching the tower, so a refused ball leaves text and count as they
// were. An accepted one is in memory only until the next save.
bool PlayerProfile::addTowerBall(const std::string& type, float x, float y, float vx, float vy) {
    if (mTowerBallCount >= MAX_TOWER_BALLS_ADDED) {
        return false;
    }
    const float values[] = {x, y, vx, vy};
    for (int i = 0; i < 4; ++i) {
        // The first two values are the place and the last two the speed, each pair with its own
        // limit. The finite test also has to precede the int casts below, as casting NaN is
        // undefined.
        const float limit = i < 2 ? TowerTextLimits::MAX_COORDINATE : TowerTextLimits::MAX_SPEED;
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > limit) {
            TeskLib::logLine("WARNING: PlayerProfile: a tower ball at an impossible place is "
                             "refused\n");
            return false;
        }
    }
    // A colon in the type would shift the tokens countTowerBalls steps over, and a comma would
    // split the field in the saved record.
    if (!Tesk::isSafeDataName(type) || type.find_first_of(":,") != std::string::npos) {
        TeskLib::logLine("WARNING: PlayerProfile: a tower ball of an unusable type is refused\n");
        return false;
    }
    char record[128];
    // The casts cut toward zero: 10.7 is stored as 10 and -10.7 as -10. Six tokens are written,
    // the length countTowerBalls expects of a "b" record.
    const int length =
        std::snprintf(record, sizeof(record), "b:%s:%d:%d:%d:%d", type.c_str(), static_cast<int>(x),
                      static_cast<int>(y), static_cast<int>(vx), static_cast<int>(vy));
    // snprintf returns the length the full text needs, so a value of 128 or more means it was cut.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(record)) {
        TeskLib::logLine("WARNING: PlayerProfile: a tower ball record does not fit; refused\n");
        return false;
    }
    // The extra 1 is the colon that joins the record to existing text: 100 bytes plus a record of
    // 20 make 121.
    const size_t grown = mTowerText.size() + (mTowerText.empty() ? 0 : 1) + length;
    if (grown > MAX_TOWER_TEXT_BYTES) {
        TeskLib::logLine("WARNING: PlayerProfile: the tower text is full; ball refused\n");
        return false;
    }
    if (!mTowerText.empty()) {
        mTowerText += ':';
    }
    mTowerText.append(record, static_cast<size_t>(length));
    ++mTowerBallCount;
    return true;
}

bool PlayerProfile::addRandomTowerBall(const std::string& type, GameRandom& random) {
    const float scale = 1.0f / 2147483648.0f;
    // The draws are separate statements because the order in which function arguments are
    // evaluated is not fixed. The first sets the height and the second the sideways place; a draw
    // of 2^30 scales to 0.5, which gives x 0 or y 750. Both are taken even if the ball is then
    // refused.
    const float r1 = static_cast<float>(random.next()) * scale;
    const float r2 = static_cast<float>(random.next()) * scale;
    return addTowerBall(type, -100.0f + 200.0f * r2, 600.0f + 300.0f * r1, 0.0f, 0.0f);
}

// --- progress questions ---

bool PlayerProfile::isLevelUnlocked(const IslandLevelMarker* marker,
                                    const char* justCompleted) const {
    if (marker == nullptr) {
        return false;
    }
    if (isLevelCompleted(marker->id) || marker->getDependencyCount() == 0) {
        return true;
    }
    for (int i = 0; i < marker->getDependencyCount(); ++i) {
        const std::string& dependency = marker->getDependency(i);
        // A skipped prerequisite counts as done. With A skipped and B equal to `justCompleted` the
        // level is open; with B neither completed, skipped nor equal, it stays closed.
        if (!isLevelCompleted(dependency) && !isLevelSkipped(dependency) &&
            (justCompleted == nullptr || dependency != justCompleted)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> PlayerProfile::getLevelsUnlockedBy(const std::string& id) const {
    std::vector<std::string> unlocked;
    if (!IslandFactory::exists()) {
        return unlocked;
    }
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        for (int m = 0; m < island->getLevelCount(); ++m) {
            const IslandLevelMarker* marker = island->getLevelAt(m);
            // dependsOn keeps out levels that were open anyway. Passing `id` as just completed
            // lets the question be asked before completeLevel has recorded it.
            if (marker->dependsOn(id) && isLevelUnlocked(marker, id.c_str())) {
                unlocked.push_back(marker->id);
            }
        }
    }
    return unlocked;
}

bool PlayerProfile::checkOcd(int island, const std::string& id, int balls, int moves,
                             int time) const {
    if (!IslandFactory::exists()) {
        return false;
    }
    const IslandLevelMarker* marker = nullptr;
    if (island == -1) {
        const IslandModel* model = IslandFactory::instance()->getCurrentModel();
        marker = model == nullptr ? nullptr : model->getLevel(id);
    } else if (const Island* chosen = IslandFactory::instance()->getIsland(island)) {
        marker = chosen->getLevel(id);
    }
    if (marker == nullptr) {
        return false;
    }
    // Only the first goal above zero counts, in the order balls, time, moves. With ocdBalls 20 and
    // ocdTime 60, 25 balls in a time of 90 meet the goal, as the time is not looked at.
    if (marker->ocdBalls > 0) {
        return balls >= marker->ocdBalls;
    }
    if (marker->ocdTime > 0) {
        return time <= marker->ocdTime;
    }
    if (marker->ocdMoves > 0) {
        return moves <= marker->ocdMoves;
    }
    return false;
}

bool PlayerProfile::hasOcd(int island, const std::string& id) const {
    if (!isLevelCompleted(id)) {
        return false;
    }
    // The getters give 0 for a missing result, which would pass any upper limit, so INT_MAX takes
    // its place. Missing balls need no such care: 0 is below every ball goal that is checked.
    const int moves = hasLevelMoves(id) ? getLevelMoves(id) : INT_MAX;
    const int time = hasLevelTime(id) ? getLevelTime(id) : INT_MAX;
    return checkOcd(island, id, getLevelBalls(id), moves, time);
}
