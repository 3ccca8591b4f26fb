/*
 * Keeps player profiles in a fixed array of slots that mirrors records in the save store. Loading
 * builds a profile from each record that validates and sets the others aside. The current profile
 * is not cached: each request looks it up through the slot number held in the store, so a change
 * to that key takes effect at once. For that reason storeCurrent() credits the play time and saves
 * the outgoing profile before the key is changed. A successful create or delete ends by saving the
 * whole store.
 */
#include "game/meta/PlayerProfileFactory.h"

#include "engine/core/Environment.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/meta/DecimalText.h"
#include "game/meta/PlayerProfile.h"

#include <algorithm>

namespace {

// Can be null, as when no environment exists, so each caller tests for that before using the
// layer.
Tesk::PersistenceLayer* store() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getPersistenceLayer()
                                       : nullptr;
}

float clockNow() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getTime() : 0.0f;
}

void flushStore() {
    if (Tesk::PersistenceLayer* layer = store()) {
        layer->save();
    }
}

} // namespace

PlayerProfileFactory::PlayerProfileFactory() {
    load();
}

PlayerProfileFactory::~PlayerProfileFactory() {
    // Shutdown writes the store once, also when no profile is current (a cleared current slot
    // would otherwise never reach the disk).
    const bool hasCurrent = getCurrentProfile() != nullptr;
    // The time has to be credited while the slots still hold their profiles, because
    // updatePlayTime() finds the current one through mSlots.
    updatePlayTime(true);
    if (!hasCurrent) {
        flushStore();
    }
    for (auto& profile : mSlots) {
        profile.reset();
    }
}

void PlayerProfileFactory::load() {
    for (auto& profile : mSlots) {
        profile.reset();
    }
    Tesk::PersistenceLayer* layer = store();
    for (int slot = 0; layer != nullptr && slot < SLOT_COUNT; ++slot) {
        const std::string record = layer->getString(PlayerProfile::recordKey(slot));
        if (record.empty()) {
            continue;
        }
        if (PlayerProfile::isValidRecord(record)) {
            mSlots[static_cast<size_t>(slot)].reset(new PlayerProfile(slot, record));
        } else {
            moveAside(slot);
        }
    }
    // The clock restarts here, so on a reload the time since the last credit goes to no profile.
    mLastClockTime = clockNow();
}

bool PlayerProfileFactory::moveAside(int slot) {
    Tesk::PersistenceLayer* layer = store();
    const std::string key = PlayerProfile::recordKey(slot);
    const std::string record = layer == nullptr ? std::string() : layer->getString(key);
    // Without a store the record is empty too, so this return reports success when there is
    // nothing to keep and also guards the uses of layer below.
    if (record.empty()) {
        return true;
    }
    for (int i = 0; i < MAX_DAMAGED_RECORDS; ++i) {
        const std::string backup =
            key + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i));
        if (layer->getString(backup).empty()) {
            // The copy is made before the old key is removed, so the text stays under at least one
            // key throughout. A backup key counts as free when it reads back empty.
            layer->setString(backup, record, false);
            layer->remove(key, false);
            TeskLib::logLine("ERROR: PlayerProfileFactory: the record of profile slot %d does "
                             "not read; kept as %s, the slot starts empty\n",
                             slot, backup.c_str());
            mSetAsideKeys.push_back(backup);
            mSetAsideUntold.push_back({slot, PlayerProfile::nameInRecord(record)});
            return true;
        }
    }
    TeskLib::logLine("ERROR: PlayerProfileFactory: the record of profile slot %d does not read "
                     "and every backup key is taken; left in place\n",
                     slot);
    // Told once, though every try to make a profile there finds it again.
    if (std::find(mSetAsideKeys.begin(), mSetAsideKeys.end(), key) == mSetAsideKeys.end()) {
        mSetAsideKeys.push_back(key);
        mSetAsideUntold.push_back({slot, PlayerProfile::nameInRecord(record)});
    }
    return false;
}

std::vector<PlayerProfileFactory::SetAside> PlayerProfileFactory::takeSetAsideToTell() {
    std::vector<SetAside> told;
    told.swap(mSetAsideUntold);
    return told;
}

PlayerProfile* PlayerProfileFactory::getProfile(int slot) const {
    if (slot < 0 || slot >= SLOT_COUNT) {
        return nullptr;
    }
    return mSlots[static_cast<size_t>(slot)].get();
}

int PlayerProfileFactory::getSlot(const PlayerProfile* profile) const {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (profile != nullptr && mSlots[static_cast<size_t>(slot)].get() == profile) {
            return slot;
        }
    }
    return -1;
}

int PlayerProfileFactory::getProfileCount() const {
    int count = 0;
    for (const auto& profile : mSlots) {
        count += profile != nullptr ? 1 : 0;
    }
    return count;
}

PlayerProfile* PlayerProfileFactory::getCurrentProfile() const {
    Tesk::PersistenceLayer* layer = store();
    if (layer == nullptr) {
        return nullptr;
    }
    const std::string value = layer->getString(CURRENT_KEY);
    if (value.empty()) {
        return nullptr;
    }
    // Stored text "7" gives null because getProfile() rejects slot 7, and so does a number that
    // names an empty slot.
    return getProfile(readDecimalInt(value));
}

void PlayerProfileFactory::storeCurrent() {
    // Credited before the save so that the stored record includes the latest interval.
    updatePlayTime(false);
    if (PlayerProfile* current = getCurrentProfile()) {
        current->save();
    }
}

void PlayerProfileFactory::setCurrentProfile(int slot) {
    TESK_ASSERT(slot >= 0 && slot < SLOT_COUNT);
    if (slot < 0 || slot >= SLOT_COUNT) {
        return;
    }
    // This must come before the key changes: getCurrentProfile() reads that key, so afterwards the
    // outgoing profile's interval would be credited to the incoming one.
    storeCurrent();
    if (Tesk::PersistenceLayer* layer = store()) {
        layer->setString(CURRENT_KEY, std::to_string(slot), false);
    }
}

void PlayerProfileFactory::clearCurrent() {
    storeCurrent();
    if (Tesk::PersistenceLayer* layer = store()) {
        layer->remove(CURRENT_KEY, false);
    }
}

PlayerProfile* PlayerProfileFactory::createProfile(int slot, const std::string& nameUtf8) {
    TESK_ASSERT(slot >= 0 && slot < SLOT_COUNT);
    if (slot < 0 || slot >= SLOT_COUNT) {
        return nullptr;
    }
    if (mSlots[static_cast<size_t>(slot)] != nullptr) {
        TeskLib::logLine("WARNING: PlayerProfileFactory: slot %d already holds a profile; none "
                         "created\n",
                         slot);
        return nullptr;
    }
    if (!PlayerProfile::isValidName(nameUtf8)) {
        TeskLib::logLine("WARNING: PlayerProfileFactory: a profile name that is empty, longer "
                         "than %d, or holds a comma or a control character is refused\n",
                         PlayerProfile::MAX_NAME_LENGTH);
        return nullptr;
    }
    // A damaged record that load() could not move may still be under this slot's key, so the move
    // is tried again before the new profile's record takes its place.
    if (!moveAside(slot)) {
        return nullptr;
    }
    // The same constructor receives a stored record in load() and a bare name here.
    auto* profile = new PlayerProfile(slot, nameUtf8);
    profile->save();
    mSlots[static_cast<size_t>(slot)].reset(profile);
    // The slot is filled before the key points at it, so the lookup finds the new profile at once.
    // The write to disk comes last to take in both the record and the key.
    setCurrentProfile(slot);
    flushStore();
    return profile;
}

void PlayerProfileFactory::deleteProfile(int slot) {
    if (getProfile(slot) == nullptr) {
        return;
    }
    if (Tesk::PersistenceLayer* layer = store()) {
        layer->remove(PlayerProfile::recordKey(slot), false);
    }
    mSlots[static_cast<size_t>(slot)].reset();
    // If another profile is current it stays so. Otherwise the lowest filled slot takes over: with
    // current slot 0 deleted and slots 1 and 2 filled, slot 1 becomes current.
    if (getCurrentProfile() == nullptr) {
        int first = -1;
        for (int i = 0; i < SLOT_COUNT && first < 0; ++i) {
            if (mSlots[static_cast<size_t>(i)] != nullptr) {
                first = i;
            }
        }
        if (first < 0) {
            if (Tesk::PersistenceLayer* layer = store()) {
                layer->remove(CURRENT_KEY, false);
            }
        } else {
            // No profile is current at this point, so the interval since the last credit is
            // dropped and not given to the successor.
            setCurrentProfile(first);
        }
    }
    flushStore();
}

void PlayerProfileFactory::updatePlayTime(bool flush) {
    const float now = clockNow();
    PlayerProfile* current = nullptr;
    float elapsed = 0.0f;
    // A negative last time means no interval has begun, so nothing is credited.
    if (mLastClockTime >= 0.0f) {
        current = getCurrentProfile();
        elapsed = now - mLastClockTime;
    }
    // Moved on even when no profile is current, so that idle time is not credited later. With a
    // last time of 12.0 and now 15.5 the current profile gets 3.5, and a second call at 15.5 adds
    // 0.
    mLastClockTime = now;
    if (current != nullptr) {
        current->addPlayTime(flush, elapsed);
    }
}
