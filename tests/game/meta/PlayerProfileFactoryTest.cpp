/*
 * Checks how the three profile slots are loaded, changed and written back through the
 * PlayerProfileFactory singleton. Each test fills the store's map or a save file, creates the
 * factory, acts on it and then looks at the keys profile_0 to profile_2 and mrpp, the key of the
 * current slot. Changes go to the map first and reach the disk only at certain calls, which
 * store.saves counts and store.onDisk shows. Play time follows the clock of env and is credited to
 * the profile that was current while it ran.
 */
#include "game/meta/PlayerProfileFactory.h"

#include "engine/platform/LinuxPersistenceLayer.h"
#include "game/meta/PlayerProfile.h"
#include "support/TempDir.h"

#include "game/meta/MetaTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using metatest::MetaFixture;

class PlayerProfileFactoryTest : public MetaFixture {
protected:
    // Runs before the base class is torn down, so a factory that a test left alive can still do
    // its shutdown write while the fixture exists. Tests that destroy it themselves are covered by
    // the exists() check.
    ~PlayerProfileFactoryTest() override {
        if (PlayerProfileFactory::exists()) {
            PlayerProfileFactory::destroy();
        }
    }
    // Fetched anew at each use, because tests destroy and recreate the singleton and a kept
    // pointer would dangle.
    PlayerProfileFactory* slots() { return PlayerProfileFactory::instance(); }
    std::string record(int slot) { return store.getString(PlayerProfile::recordKey(slot)); }
};

TEST_F(PlayerProfileFactoryTest, ThreeProfilesAndTheCurrentOneSurviveTheSaveFile) {
    TempDir dir("profiles");
    ASSERT_TRUE(dir.made());
    std::string records[3];
    {
        // The block ends the life of this layer, so the second half can get the profiles only from
        // the files in dir.
        Tesk::LinuxPersistenceLayer file(dir.path(), env.getEncryptionKey());
        env.setPersistenceLayer(&file);
        PlayerProfileFactory::create();
        EXPECT_EQ(slots()->getProfileCount(), 0);
        slots()->createProfile(0, "Ann")->completeLevel("HelloWorld");
        PlayerProfile* bo = slots()->createProfile(1, "Bo Ærø");
        bo->updateLevelStats("HelloWorld", 9, 12, 80);
        bo->completeLevel("HelloWorld");
        bo->skipLevel("BulletinBoardSystem");
        bo->setTowerText("b:Drained:1.00:2.00:0.00:0.00");
        bo->setPlayerKey("key-1");
        bo->setWhistleUnlocked();
        slots()->createProfile(2, "Cy")->setCotmDestroyed();
        slots()->setCurrentProfile(1);
        for (int slot = 0; slot < 3; ++slot) {
            records[slot] = slots()->getProfile(slot)->toString();
        }
        // Destroying the factory writes to whichever layer is set, so it has to happen before env
        // is switched back to store; the other way round the file would miss that last write.
        PlayerProfileFactory::destroy();
        env.setPersistenceLayer(&store);
    }
    Tesk::LinuxPersistenceLayer reread(dir.path(), env.getEncryptionKey());
    env.setPersistenceLayer(&reread);
    PlayerProfileFactory::create();
    ASSERT_EQ(slots()->getProfileCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(slots()->getProfile(slot)->toString(), records[slot]);
        EXPECT_EQ(slots()->getSlot(slots()->getProfile(slot)), slot);
    }
    EXPECT_EQ(slots()->getCurrentProfile(), slots()->getProfile(1));
    EXPECT_EQ(slots()->getProfile(1)->getLevelMoves("HelloWorld"), 12);
    EXPECT_TRUE(slots()->getProfile(1)->isWhistleUnlocked());
    EXPECT_TRUE(slots()->getProfile(2)->isCotmDestroyed());
    PlayerProfileFactory::destroy();
    env.setPersistenceLayer(&store);
}

TEST_F(PlayerProfileFactoryTest, ADamagedRecordIsKeptAsideAndTheSlotStartsEmpty) {
    // Slot 1 breaks off after the play time and cannot be read, while its neighbours are names
    // alone, which count as valid new profiles. One bad record must not cost the other slots or
    // the current-slot key.
    store.map = {{"profile_0", "Ann"}, {"profile_1", "Bo,0,0"}, {"profile_2", "Cy"}, {"mrpp", "1"}};
    PlayerProfileFactory::create();
    EXPECT_NE(slots()->getProfile(0), nullptr);
    EXPECT_EQ(slots()->getProfile(1), nullptr);
    EXPECT_NE(slots()->getProfile(2), nullptr);
    EXPECT_EQ(store.map["profile_1.bad"], "Bo,0,0");
    EXPECT_EQ(store.map.count("profile_1"), 0u);
    EXPECT_EQ(store.map["mrpp"], "1");
    // Moving the record to its backup key changes the map only; loading by itself does not write
    // to disk.
    EXPECT_EQ(store.saves, 0);
    EXPECT_TRUE(env.logContains("ERROR: PlayerProfileFactory: the record of profile slot 1"));
    // A fresh profile beside it; a second damaged record goes to the next backup key.
    ASSERT_NE(slots()->createProfile(1, "Dee"), nullptr);
    EXPECT_EQ(store.map["profile_1.bad"], "Bo,0,0");
    store.map["profile_1"] = "Dee,oops";
    // Loading again meets a second bad record in slot 1. Since profile_1.bad is taken, the record
    // goes to profile_1.bad.1 and the older backup is not overwritten.
    slots()->load();
    EXPECT_EQ(store.map["profile_1.bad.1"], "Dee,oops");
    EXPECT_EQ(store.map["profile_1.bad"], "Bo,0,0");
}

TEST_F(PlayerProfileFactoryTest, WhenNoBackupKeyIsFreeTheRecordStaysAndTheSlotRefuses) {
    store.map["profile_0"] = "broken,1";
    store.map["profile_0.bad"] = "old";
    // The first backup key has no number, so the loop starts at 1; together with profile_0.bad
    // that makes MAX_DAMAGED_RECORDS keys, all in use.
    for (int i = 1; i < PlayerProfileFactory::MAX_DAMAGED_RECORDS; ++i) {
        store.map["profile_0.bad." + std::to_string(i)] = "old";
    }
    PlayerProfileFactory::create();
    EXPECT_EQ(store.map["profile_0"], "broken,1");
    EXPECT_TRUE(env.logContains("every backup key is taken"));
    // The unread record still sits under profile_0, and a new profile there would overwrite it, so
    // creation is refused for this slot alone.
    EXPECT_EQ(slots()->createProfile(0, "Ann"), nullptr);
    EXPECT_EQ(store.map["profile_0"], "broken,1");
    EXPECT_NE(slots()->createProfile(1, "Ann"), nullptr);
}

TEST_F(PlayerProfileFactoryTest, CreateRefusesBadNamesAndOccupiedSlots) {
    PlayerProfileFactory::create();
    // A comma would split the record into wrong fields, and the last name has 17 characters, one
    // over the limit.
    for (const char* name : {"", "a,b", "new\nline", "Seventeen chars!!"}) {
        EXPECT_EQ(slots()->createProfile(0, name), nullptr) << name;
    }
    EXPECT_TRUE(store.map.empty());
    PlayerProfile* ann = slots()->createProfile(0, "Ann");
    ASSERT_NE(ann, nullptr);
    // The fields are name, flags, play time, number of completed levels, number of skipped levels,
    // tower text, player key and new-ball count. A lone underscore stands for an empty tower or
    // key.
    EXPECT_EQ(store.map["profile_0"], "Ann,0,0,0,0,_,_,0");
    EXPECT_EQ(store.map["mrpp"], "0");
    EXPECT_EQ(slots()->createProfile(0, "Bo"), nullptr);
    EXPECT_EQ(slots()->getProfile(0), ann);
}

TEST_F(PlayerProfileFactoryTest, TheCurrentSlotComesFromItsKey) {
    struct Case {
        const char* value;
        int slot;
    };
    // Slot -1 stands for no current profile: the key is absent, outside 0 to 2, or too large for
    // an int. Text without a number, such as x, reads as slot 0.
    const Case cases[] = {{nullptr, -1}, {"0", 0},  {"2", 2},   {"1abc", 1},
                          {"x", 0},      {"3", -1}, {"-1", -1}, {"99999999999", -1}};
    store.map = {{"profile_0", "Ann"}, {"profile_2", "Cy"}};
    PlayerProfileFactory::create();
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            store.map.erase("mrpp");
        } else {
            store.map["mrpp"] = c.value;
        }
        // The map is changed without a reload, so this passes only if the key is read at each
        // call.
        EXPECT_EQ(slots()->getCurrentProfile(), slots()->getProfile(c.slot))
            << (c.value ? c.value : "absent");
    }
    store.map["mrpp"] = "1"; // an empty slot
    EXPECT_EQ(slots()->getCurrentProfile(), nullptr);
}

TEST_F(PlayerProfileFactoryTest, DeletingProfiles) {
    store.map = {{"profile_0", "Ann"}, {"profile_2", "Cy"}, {"mrpp", "2"}};
    PlayerProfileFactory::create();
    slots()->deleteProfile(1);
    EXPECT_EQ(store.saves, 0);
    // Slot 2 was current, so the key moves to the profile that is left, Ann in slot 0. Deleting a
    // slot that is not current leaves the key alone, and deleting the last profile removes it.
    slots()->deleteProfile(2);
    EXPECT_EQ(store.map["mrpp"], "0");
    EXPECT_EQ(store.map.count("profile_2"), 0u);
    EXPECT_EQ(store.onDisk, store.map);
    slots()->createProfile(1, "Bo");
    slots()->setCurrentProfile(0);
    slots()->deleteProfile(1);
    EXPECT_EQ(store.map["mrpp"], "0");
    slots()->deleteProfile(0);
    EXPECT_EQ(store.map.count("mrpp"), 0u);
    EXPECT_EQ(slots()->getProfileCount(), 0);
    EXPECT_EQ(store.onDisk, store.map);
}

TEST_F(PlayerProfileFactoryTest, TheStoreIsWrittenOnlyAtTheNamedMoments) {
    using Step = std::function<void(PlayerProfileFactory*)>;
    struct Case {
        const char* what;
        Step step;
        int writes;
    };
    const Case cases[] = {
        {"set current", [](PlayerProfileFactory* f) { f->setCurrentProfile(1); }, 0},
        {"clear current", [](PlayerProfileFactory* f) { f->clearCurrent(); }, 0},
        {"play time", [](PlayerProfileFactory* f) { f->updatePlayTime(false); }, 0},
        {"progress",
         [](PlayerProfileFactory* f) {
             PlayerProfile* p = f->getProfile(0);
             p->completeLevel("a");
             p->skipLevel("b");
             p->updateLevelStats("a", 1, 2, 3);
             p->setCorporationUnlocked();
             p->setCorporationDestroyed();
             p->setCotmDestroyed();
             p->setAcceptedTerms();
             p->addTowerBall("Drained", 0, 0, 0, 0);
             p->setNewBallCount(3);
             p->save();
         },
         0},
        {"create", [](PlayerProfileFactory* f) { f->createProfile(2, "Cy"); }, 1},
        {"delete", [](PlayerProfileFactory* f) { f->deleteProfile(1); }, 1},
        {"delete an empty slot", [](PlayerProfileFactory* f) { f->deleteProfile(2); }, 0},
        {"whistle", [](PlayerProfileFactory* f) { f->getProfile(0)->setWhistleUnlocked(); }, 1},
        {"online", [](PlayerProfileFactory* f) { f->getProfile(0)->setSubmitStatsOnline(true); },
         1},
    };
    for (const Case& c : cases) {
        store.map = {{"profile_0", "Ann"}, {"profile_1", "Bo"}, {"mrpp", "0"}};
        PlayerProfileFactory::create();
        // Leaves one second of play time not yet credited, so a step that credits it must also do
        // so without an extra disk write.
        env.advanceTimeMs(1000);
        // Clears what create() may have counted, so that only the step is measured; the same is
        // done again before the shutdown.
        store.saves = 0;
        c.step(slots());
        EXPECT_EQ(store.saves, c.writes) << c.what;
        store.saves = 0;
        PlayerProfileFactory::destroy();
        EXPECT_EQ(store.saves, 1) << c.what << ": shutdown";
    }
}

TEST_F(PlayerProfileFactoryTest, PlayTimeGoesToTheProfileThatWasCurrent) {
    store.map = {{"profile_0", "Ann"}, {"profile_1", "Bo"}, {"mrpp", "0"}};
    // The clock starts at 10 s, not 0, to show that time counts from create(): the switch at 40 s
    // must credit 30 s.
    env.setTimeMs(10000);
    PlayerProfileFactory::create();
    env.advanceTimeMs(30000);
    slots()->setCurrentProfile(1);
    EXPECT_FLOAT_EQ(slots()->getProfile(0)->getPlayTime(), 30.0f);
    EXPECT_FLOAT_EQ(slots()->getProfile(1)->getPlayTime(), 0.0f);
    // Stored before the switch, so the next write to disk has it.
    EXPECT_EQ(record(0), "Ann,0,30,0,0,_,_,0");
    env.advanceTimeMs(5000);
    slots()->clearCurrent();
    EXPECT_EQ(record(1), "Bo,0,5,0,0,_,_,0");
    env.advanceTimeMs(7000); // nobody's
    slots()->setCurrentProfile(0);
    EXPECT_FLOAT_EQ(slots()->getProfile(0)->getPlayTime(), 30.0f);
    env.advanceTimeMs(90000);
    store.saves = 0;
    // Shutdown credits the open interval before its single write: 30 s from before plus 90 s now
    // gives the 120 in Ann's record.
    PlayerProfileFactory::destroy();
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(store.onDisk["profile_0"], "Ann,0,120,0,0,_,_,0");
    EXPECT_EQ(store.onDisk["profile_1"], "Bo,0,5,0,0,_,_,0");
}

TEST_F(PlayerProfileFactoryTest, EachIntervalIsCreditedOnce) {
    store.map = {{"profile_0", "Ann"}, {"mrpp", "0"}};
    PlayerProfileFactory::create();
    PlayerProfile* ann = slots()->getProfile(0);
    env.advanceTimeMs(4000);
    ann->completeLevel("a"); // save() credits first
    env.advanceTimeMs(2000);
    slots()->updatePlayTime(false);
    // The first call credits the 2 s since completeLevel and restarts the interval, so this one
    // and the save() after it add nothing: 4 + 2 = 6.
    slots()->updatePlayTime(false);
    ann->save();
    EXPECT_FLOAT_EQ(ann->getPlayTime(), 6.0f);
    EXPECT_EQ(record(0), "Ann,0,6,1,a,0,9999,9999,0,_,_,0");
}

} // namespace
