#pragma once
// PlayerProfile: one player's saved progress (name, completed and skipped levels, best result per
// level, story flags, play time, the tower of collected balls, the online player key, the balls
// added since the tower was last visited), kept in the save store as one comma-separated record
// under recordKey(slot). Main thread only.
//
// Rules of use:
// - Every change that matters stores the record at once (save); the store is written to disk
//   (flushed) only by the whistle and online-submission flags, by addPlayTime when asked, and by
//   PlayerProfileFactory at the moments it names.
// - The record has no escaping, so nothing that reaches it may hold a comma: names (1 to
//   MAX_NAME_LENGTH code points, no comma, no control character, valid UTF-8), level ids
//   (Tesk::isSafeDataName, no comma), player keys (1 to MAX_PLAYER_KEY_LENGTH of letters,
//   digits, '-' and '_') and tower texts (no comma or control character, at most
//   MAX_TOWER_TEXT_BYTES) are checked by their setters, which refuse anything else and keep the
//   old value, and by the record reader, which calls such a record malformed.
// - A level without a stored fewest-moves or best-time result is written with NO_RESULT (9999)
//   there, and NO_RESULT reads back as no result, never as one.
// - Counts read from a record are bounded: play time finite and 0 to MAX_PLAY_TIME seconds, the
//   new-ball count 0 to MAX_NEW_BALLS; anything else makes the record malformed.
#include "engine/core/UString.h"
#include "game/core/StoryProgress.h"
#include "game/levels/TowerTextLimits.h"

#include <map>
#include <string>
#include <vector>

class GameRandom;
class IslandLevelMarker;

class PlayerProfile : public StoryProgress {
public:
    static constexpr int MAX_NAME_LENGTH = 16;
    static constexpr int MAX_PLAYER_KEY_LENGTH = 64;
    static constexpr size_t MAX_TOWER_TEXT_BYTES = TowerTextLimits::MAX_BYTES;
    static constexpr int MAX_TOWER_BALLS_ADDED = TowerTextLimits::MAX_BALLS;
    static constexpr int MAX_NEW_BALLS = 1000000;
    static constexpr float MAX_PLAY_TIME = 2.0e9f;
    static constexpr int NO_RESULT = 9999;

    enum Flag {
        FLAG_SUBMIT_STATS_ONLINE = 1 << 0,
        FLAG_CORPORATION_UNLOCKED = 1 << 1,
        FLAG_CORPORATION_DESTROYED = 1 << 2,
        FLAG_WHISTLE_UNLOCKED = 1 << 3,
        FLAG_ACCEPTED_TERMS = 1 << 4,
        FLAG_COTM_DESTROYED = 1 << 5,
    };

    // For a trial read only.
    PlayerProfile();
    // Fields at their defaults, the slot set; a non-empty record is read (the result is not
    // looked at: stored records are tested with isValidRecord first).
    PlayerProfile(int slot, const std::string& record);
    ~PlayerProfile() override;

    // "profile_<slot>".
    static std::string recordKey(int slot);
    static bool isValidName(const std::string& utf8);
    static bool isValidPlayerKey(const std::string& key);
    static bool isValidTowerText(const std::string& text);
    // A level id that may enter the record.
    static bool isValidLevelId(const std::string& id);

    std::string toString() const;
    // True when the record is well formed; a malformed one leaves the fields read so far.
    bool fromString(const std::string& record);
    static bool isValidRecord(const std::string& record);
    // The player's name as a record holds it, also in a record that does not read otherwise:
    // its first field when that is text a player could have typed (UTF-8, no control
    // character, at most twice MAX_NAME_LENGTH code points); empty when it is not.
    static std::string nameInRecord(const std::string& record);
    // Credits the play time so far to the current profile, then stores the record (no flush).
    void save();

    int getSlot() const { return mSlot; }
    const Tesk::UString& getName() const { return mName; }
    // False (name kept, WARNING line) for a name that may not enter the record.
    bool setNameUtf8(const std::string& utf8);
    // Null when there is none.
    const char* getPlayerKey() const;
    // Null or empty clears the key. False (key kept, WARNING line) for a key of other form.
    bool setPlayerKey(const char* key);
    float getPlayTime() const { return mPlayTime; }
    int getTowerBallCount() const { return mTowerBallCount; }
    const std::string& getTowerText() const { return mTowerText; }
    // Replaces the tower text whole (the ball count stays until the record is next read). False
    // (text kept, WARNING line) for a text that may not enter the record.
    bool setTowerText(const std::string& text);
    int getNewBallCount() const { return mNewBallCount; }
    // Clamped to 0 to MAX_NEW_BALLS.
    void setNewBallCount(int count);
    int getCompletedLevelCount() const { return static_cast<int>(mCompleted.size()); }
    const std::vector<std::string>& getCompletedLevels() const { return mCompleted; }
    int getSkippedLevelCount() const { return static_cast<int>(mSkipped.size()); }
    const std::vector<std::string>& getSkippedLevels() const { return mSkipped; }
    bool isLevelCompleted(const std::string& id) const override;
    bool isLevelSkipped(const std::string& id) const override;
    // Each 0 when there is no result for the level.
    int getLevelBalls(const std::string& id) const;
    int getLevelMoves(const std::string& id) const;
    int getLevelTime(const std::string& id) const;
    bool hasLevelMoves(const std::string& id) const { return mFewestMoves.count(id) != 0; }
    bool hasLevelTime(const std::string& id) const { return mBestTime.count(id) != 0; }
    int getTotalBalls() const;
    int getFlags() const;

    bool isSubmitStatsOnline() const { return mSubmitStatsOnline; }
    bool isCorporationUnlocked() const { return mCorporationUnlocked; }
    bool isCorporationDestroyed() const override { return mCorporationDestroyed; }
    bool isCotmDestroyed() const override { return mCotmDestroyed; }
    bool isWhistleUnlocked() const { return mWhistleUnlocked; }
    bool hasAcceptedTerms() const override { return mAcceptedTerms; }

    void completeLevel(const std::string& id);
    void skipLevel(const std::string& id);
    void updateLevelStats(const std::string& id, int balls, int moves, int time);
    void setCorporationUnlocked();
    void setCorporationDestroyed();
    void setCotmDestroyed();
    void setAcceptedTerms();
    void setWhistleUnlocked();
    void setSubmitStatsOnline(bool value);
    // Non-finite or negative seconds are ignored; the total stops at MAX_PLAY_TIME.
    void addPlayTime(bool flush, float seconds);
    // False when refused: 300 balls already added, a type that is not a safe name or holds ':'
    // or ',', a value that is not finite or beyond TowerTextLimits (coordinate, speed), or a text
    // that would grow past its limit.
    bool addTowerBall(const std::string& type, float x, float y, float vx, float vy);
    // A ball dropped from a random point of the box over the tower's base, with two draws of
    // the gameplay generator (the balls settle into the tower the player builds on).
    bool addRandomTowerBall(const std::string& type, GameRandom& random);

    // The marker's level is playable: completed, without prerequisites, or each prerequisite
    // completed, skipped or equal to `justCompleted` (may be null).
    bool isLevelUnlocked(const IslandLevelMarker* marker, const char* justCompleted) const;
    // Ids of the levels of islands 0 to 4 that depend on `id` and are playable once it is done
    // (levels already completed included).
    std::vector<std::string> getLevelsUnlockedBy(const std::string& id) const;
    // The result meets the level's completion goal; island -1 is the current island model's.
    bool checkOcd(int island, const std::string& id, int balls, int moves, int time) const;
    // The level is completed and its stored best results meet its goal (a missing result
    // never meets one).
    bool hasOcd(int island, const std::string& id) const;

    // Balls in a tower text ("b" records, and "s" records that carry a ball).
    static int countTowerBalls(const std::string& text);

private:
    void setFlags(int flags);
    void saveAndFlush();

    int mSlot = -1;
    Tesk::UString mName;
    std::string mPlayerKey;
    std::string mTowerText;
    int mTowerBallCount = 0;
    int mNewBallCount = 0;
    std::vector<std::string> mCompleted;
    std::vector<std::string> mSkipped;
    std::map<std::string, int> mBestBalls;
    std::map<std::string, int> mFewestMoves;
    std::map<std::string, int> mBestTime;
    bool mSubmitStatsOnline = false;
    bool mCorporationUnlocked = false;
    bool mCorporationDestroyed = false;
    bool mCotmDestroyed = false;
    bool mWhistleUnlocked = false;
    bool mAcceptedTerms = false;
    float mPlayTime = 0.0f;
};
