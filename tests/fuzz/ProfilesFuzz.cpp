// The profile records in the save store ("pers2.dat"): the input's first four lines are the
// values of the keys "profile_0", "profile_1", "profile_2" and "mrpp"; they are written to the
// real save file, which is read again before the profile slots load from it. What loads must
// write itself back unchanged, what does not load must be kept under a backup key, and a round
// of the game's changes followed by shutdown must leave a file that loads the same profiles.
#include "FuzzSupport.h"

#include "engine/platform/LinuxPersistenceLayer.h"
#include "game/core/GameRandom.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "support/FakeEnvironment.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const uint8_t* data, size_t size) {
    std::vector<std::string> out(4);
    size_t line = 0;
    for (size_t i = 0; i < size && line < out.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
        } else {
            out[line] += static_cast<char>(data[i]);
        }
    }
    return out;
}

// The records of the slots as the factory holds them ("" for an empty slot).
std::vector<std::string> records() {
    std::vector<std::string> out;
    for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
        const PlayerProfile* profile = PlayerProfileFactory::instance()->getProfile(slot);
        out.push_back(profile == nullptr ? std::string() : profile->toString());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    env.setEncryptionKey(buildKey());
    clearScratch();
    const std::vector<std::string> values = lines(data, size);
    {
        Tesk::LinuxPersistenceLayer writer(scratchFolder(), buildKey());
        for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
            writer.setString(PlayerProfile::recordKey(slot), values[slot], false);
        }
        writer.setString(PlayerProfileFactory::CURRENT_KEY, values[3], false);
        FUZZ_CHECK(writer.save());
    }
    std::vector<std::string> loaded;
    {
        Tesk::LinuxPersistenceLayer store(scratchFolder(), buildKey());
        env.setPersistenceLayer(&store);
        PlayerProfileFactory::create();
        PlayerProfileFactory* slots = PlayerProfileFactory::instance();
        for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
            const PlayerProfile* profile = slots->getProfile(slot);
            if (profile != nullptr) {
                const std::string record = profile->toString();
                FUZZ_CHECK(PlayerProfile::isValidRecord(record));
                FUZZ_CHECK(PlayerProfile(slot, record).toString() == record);
            } else if (!values[slot].empty()) {
                // Never thrown away.
                FUZZ_CHECK(store.getString(PlayerProfile::recordKey(slot) + ".bad") ==
                           values[slot]);
            }
        }
        slots->getCurrentProfile();
        env.advanceTimeMs(1500);
        for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
            PlayerProfile* profile = slots->getProfile(slot);
            if (profile == nullptr) {
                continue;
            }
            slots->setCurrentProfile(slot);
            profile->updateLevelStats("HelloWorld", 5, 6, 7);
            profile->completeLevel("HelloWorld");
            profile->skipLevel("BulletinBoardSystem");
            GameRandom random;
            profile->addRandomTowerBall("Drained", random);
            profile->setCorporationUnlocked();
            env.advanceTimeMs(1000);
        }
        for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
            if (slots->getProfile(slot) == nullptr) {
                slots->createProfile(slot, "Fuzz");
            }
        }
        slots->updatePlayTime(false);
        loaded = records();
        PlayerProfileFactory::destroy();
        env.setPersistenceLayer(nullptr);
    }
    Tesk::LinuxPersistenceLayer reread(scratchFolder(), buildKey());
    env.setPersistenceLayer(&reread);
    PlayerProfileFactory::create();
    FUZZ_CHECK(records() == loaded);
    PlayerProfileFactory::destroy();
    env.setPersistenceLayer(nullptr);
    return 0;
}
