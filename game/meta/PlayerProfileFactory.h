#pragma once
// PlayerProfileFactory: the three profile slots, which of them is current, the play-time clock of
// the current profile, and when profile changes are written to disk. Main thread only.
//
// Rules of use:
// - create once (first among the game's singletons; it loads the slots at once), destroy once
//   (first at shutdown: the play time is credited, stored and written to disk);
//   instance() outside that is a programming error; callers that may run without it ask exists().
// - Save-store keys: PlayerProfile::recordKey(slot) holds each slot's record, CURRENT_KEY the
//   current slot in decimal (absent when there is none; a value without digits means slot 0).
// - The store is written to disk here only by createProfile, deleteProfile and the destructor
//   (once, with or without a current profile); everything else stores without writing.
// - A stored record that does not read is never thrown away: it moves to the first free key of
//   "profile_<slot>.bad", "profile_<slot>.bad.1" ... ".bad.99" with an "ERROR: " line, and the
//   slot starts empty beside it. When no such key is free the record stays where it is and the
//   slot refuses new profiles. Either way the player is to be told, once per record
//   (takeSetAsideToTell, with the player's name where the record still shows it).
// - Play time: each interval of the environment's unpaused clock is credited once, to the
//   profile that was current during it; when the current profile changes or is cleared, the
//   one that was current stores its record first, so its time is in the store.
#include "engine/lib/Singleton.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class PlayerProfile;

class PlayerProfileFactory : public TeskLib::Singleton<PlayerProfileFactory> {
public:
    static constexpr int SLOT_COUNT = 3;
    static constexpr const char* CURRENT_KEY = "mrpp";
    static constexpr int MAX_DAMAGED_RECORDS = 100;

    // A player's record set aside (or left in place): its slot, and the name it holds (empty
    // when the name cannot be read).
    struct SetAside {
        int slot;
        std::string name;
    };

    // Credits and stores the play time, writes the store, deletes the profiles.
    virtual ~PlayerProfileFactory();

    // Reads the three slots from the save store again (the profiles held are deleted).
    void load();
    // Slot 0 to 2; null for an empty slot or another number.
    PlayerProfile* getProfile(int slot) const;
    // 0 to 2, or -1 when the profile is in no slot.
    int getSlot(const PlayerProfile* profile) const;
    int getProfileCount() const;
    PlayerProfile* getCurrentProfile() const;
    void setCurrentProfile(int slot);
    void clearCurrent();
    // A new profile named `nameUtf8` in the empty slot, made current and written to disk. Null
    // (with a WARNING line) for a name PlayerProfile refuses, an occupied slot or a slot whose
    // key holds a damaged record that cannot be moved aside.
    PlayerProfile* createProfile(int slot, const std::string& nameUtf8);
    void deleteProfile(int slot);
    void updatePlayTime(bool flush);
    // The records set aside (or left in place) since the last call, for telling the player;
    // each is handed out once. Empty when there is nothing new.
    std::vector<SetAside> takeSetAsideToTell();

private:
    friend class TeskLib::Singleton<PlayerProfileFactory>;
    PlayerProfileFactory();
    PlayerProfileFactory(const PlayerProfileFactory&) = delete;
    PlayerProfileFactory& operator=(const PlayerProfileFactory&) = delete;

    // Moves whatever the slot's key holds to a free backup key; false when none is free.
    bool moveAside(int slot);
    // Credits the time so far and stores the record of the profile current now.
    void storeCurrent();

    std::array<std::unique_ptr<PlayerProfile>, SLOT_COUNT> mSlots;
    float mLastClockTime = -1.0f;
    // The keys set aside (or left in place), and what to tell of each.
    std::vector<std::string> mSetAsideKeys;
    std::vector<SetAside> mSetAsideUntold;
};
