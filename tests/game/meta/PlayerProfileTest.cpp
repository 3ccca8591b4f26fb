/*
 * Checks a single player profile: its comma-separated record, the rules for what may enter it, and
 * the questions the game asks of it. Records are parsed into a profile and either written back or
 * compared field by field. Changes are made through the setters and then looked for in store.map,
 * where a change is stored, and in store.saves, which counts writes to disk. The unlocking and
 * goal tests first load small islands into IslandFactory, because the profile holds only level ids
 * and results while prerequisites and goals come from the level markers.
 */
#include "game/meta/PlayerProfile.h"

#include "game/core/GameRandom.h"
#include "game/meta/Island.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfileFactory.h"

#include "game/meta/MetaTestKit.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using metatest::MetaFixture;

class PlayerProfileTest : public MetaFixture {
protected:
    // Island 0: a (balls goal 5), b (time goal 60, needs a), c (moves goal 10, needs a and b),
    // d (no goal, needs x). Island 1: e (needs a). Island 2: f (moves goal 10).
    void makeIslands() {
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
        ASSERT_TRUE(readIsland(0, "<i><l id='a' name='T1' text='T1' ocd='balls,5'/>"
                                  "<l id='b' name='T1' text='T1' depends='a' ocd='time,60'/>"
                                  "<l id='c' name='T1' text='T1' depends='a b' ocd='moves,10'/>"
                                  "<l id='d' name='T1' text='T1' depends='x'/></i>"));
        ASSERT_TRUE(readIsland(1, "<i><l id='e' name='T1' text='T1' depends='a'/></i>"));
        ASSERT_TRUE(readIsland(2, "<i><l id='f' name='T1' text='T1' ocd='moves,10'/></i>"));
    }
    // The island must have been loaded by makeIslands() first, as the result of getIsland is used
    // unchecked.
    const IslandLevelMarker* level(int island, const char* id) {
        return IslandFactory::instance()->getIsland(island)->getLevel(id);
    }
};

// --- the record ---

TEST_F(PlayerProfileTest, RecordsRoundTrip) {
    // After N come N completed levels of four fields each: id, balls, moves, time. After M come M
    // bare ids of skipped levels. In the long record 63 is all six flag bits, HelloWorld has 11
    // balls, 7 moves and 42 seconds, and 9999,9999 marks missing moves and time. The underscore
    // before the tower and before the key is a marker and not part of the value, so the key there
    // is Ab3-_x.
    const char* records[] = {
        "Ann,0,0,0,0,_,_,0",
        // Each flag bit on its own, in its order.
        "Ann,1,0,0,0,_,_,0",
        "Ann,2,0,0,0,_,_,0",
        "Ann,4,0,0,0,_,_,0",
        "Ann,8,0,0,0,_,_,0",
        "Ann,16,0,0,0,_,_,0",
        "Ann,32,0,0,0,_,_,0",
        // Everything at once: completed levels with and without results, skipped levels, a
        // tower, a player key.
        ("Zoë Q,63,5400,2,HelloWorld,11,7,42,BulletinBoardSystem,0,9999,9999,2,MillRace,Kiln,"
         "_b:Drained:0:700:0:0,_Ab3-_x,17"),
        "Bo,0,3,0,1,Kiln,_,_,0",
    };
    for (const char* record : records) {
        PlayerProfile profile;
        ASSERT_TRUE(profile.fromString(record)) << record;
        EXPECT_EQ(profile.toString(), record);
        EXPECT_TRUE(PlayerProfile::isValidRecord(record));
    }
}

TEST_F(PlayerProfileTest, FlagBitsMapToTheirFlagsInOrder) {
    using Reader = bool (PlayerProfile::*)() const;
    const std::pair<int, Reader> bits[] = {
        {1, &PlayerProfile::isSubmitStatsOnline},    {2, &PlayerProfile::isCorporationUnlocked},
        {4, &PlayerProfile::isCorporationDestroyed}, {8, &PlayerProfile::isWhistleUnlocked},
        {16, &PlayerProfile::hasAcceptedTerms},      {32, &PlayerProfile::isCotmDestroyed},
    };
    for (const auto& bit : bits) {
        PlayerProfile profile;
        ASSERT_TRUE(profile.fromString("A," + std::to_string(bit.first) + ",0,0,0,_,_,0"));
        for (const auto& other : bits) {
            // Each of the six single-bit records is asked for all six flags, so two swapped bits
            // fail as surely as a lost one.
            EXPECT_EQ((profile.*other.second)(), other.first == bit.first) << bit.first;
        }
    }
}

TEST_F(PlayerProfileTest, AFullRecordReadsIntoItsFields) {
    // Flags 3 are bits 1 and 2. The tower text holds a b ball and an s entry ending in 1, which
    // counts as a ball too, hence the two balls expected below.
    PlayerProfile profile(1, "Zoë,3,12.75,2,a,11,7,42,b,0,9999,9999,1,c,"
                             "_b:Drained:0:700:0:0:s:Drained:0:1:0.5000:0.50:1,_KEY,4");
    EXPECT_EQ(profile.getSlot(), 1);
    EXPECT_STREQ(profile.getName().toUtf8(), "Zoë");
    EXPECT_FLOAT_EQ(profile.getPlayTime(), 12.75f);
    EXPECT_EQ(profile.getCompletedLevels(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(profile.getSkippedLevels(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(profile.getLevelBalls("a"), 11);
    EXPECT_EQ(profile.getLevelMoves("a"), 7);
    EXPECT_EQ(profile.getLevelTime("a"), 42);
    EXPECT_EQ(profile.getTotalBalls(), 11);
    // The placeholder of a missing result reads back as no result.
    EXPECT_FALSE(profile.hasLevelMoves("b"));
    EXPECT_FALSE(profile.hasLevelTime("b"));
    // A missing result reads as 0, which looks like a very good one, so callers must ask
    // hasLevelMoves first.
    EXPECT_EQ(profile.getLevelMoves("b"), 0);
    EXPECT_EQ(profile.getTowerBallCount(), 2);
    EXPECT_STREQ(profile.getPlayerKey(), "KEY");
    EXPECT_EQ(profile.getNewBallCount(), 4);
}

TEST_F(PlayerProfileTest, ANameAloneIsANewProfile) {
    PlayerProfile profile(0, "Ann");
    EXPECT_TRUE(PlayerProfile::isValidRecord("Ann"));
    EXPECT_EQ(profile.toString(), "Ann,0,0,0,0,_,_,0");
    EXPECT_EQ(profile.getPlayerKey(), nullptr);
}

TEST_F(PlayerProfileTest, MalformedRecordsAreRefused) {
    // A record is either a name alone or complete to the last field; anything between is refused.
    // Numbers are checked for range as well as form, and N and M must match the entries that
    // follow, or the later fields would be read from the wrong place.
    const char* records[] = {
        "",
        ",,,",
        "Ann,0",
        "Ann,0,0",
        "Ann,0,0,0",               // nothing after N
        "Ann,0,0,1,a,1,2",         // a completed entry cut short
        "Ann,0,0,2,a,1,2,3,_,_,0", // N larger than the entries
        "Ann,0,0,0,2,a,_,_",       // M larger than the ids
        "Ann,0,0,0,0,_,_",         // no new-ball count
        "Ann,0,nan,0,0,_,_,0",     // play time not finite
        "Ann,0,inf,0,0,_,_,0",
        "Ann,0,-5,0,0,_,_,0",
        "Ann,0,1e30,0,0,_,_,0",
        "Ann,0,0,0,0,_,_,-1", // new-ball count out of range
        "Ann,0,0,0,0,_,_,99999999",
        "Ann,0,0,1,../x,1,2,3,0,_,_,0", // a level id that is not a safe name
        "Ann,0,0,0,1,.hidden,_,_,0",
        "Ann,0,0,0,0,_,_bad key!,0",       // a player key of other form
        "Ann\x01,0,0,0,0,_,_,0",           // a control character in the name
        "Seventeen chars!!,0,0,0,0,_,_,0", // a name over the limit
        "\xff\xfe,0,0,0,0,_,_,0",          // a name that is not UTF-8
    };
    for (const char* record : records) {
        EXPECT_FALSE(PlayerProfile::isValidRecord(record)) << record;
    }
}

TEST_F(PlayerProfileTest, ReadingARecordKeepsTheSkippedListItHad) {
    PlayerProfile profile;
    ASSERT_TRUE(profile.fromString("A,0,0,0,1,s1,_,_,0"));
    // A second read adds to the skipped list instead of replacing it, so a clean result needs a
    // fresh PlayerProfile, as the loops in the other tests use.
    ASSERT_TRUE(profile.fromString("A,0,0,1,c1,1,2,3,1,s2,_,_,0"));
    EXPECT_EQ(profile.getCompletedLevels(), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(profile.getSkippedLevels(), (std::vector<std::string>{"s1", "s2"}));
}

// --- what may enter the record ---

TEST_F(PlayerProfileTest, NamesKeysAndTowerTextsAreChecked) {
    PlayerProfile profile(0, "Ann");
    // The last name is a lone UTF-8 lead byte without its second byte.
    for (const char* bad : {"", "a,b", "tab\there", "Seventeen chars!!", "\xc3"}) {
        EXPECT_FALSE(profile.setNameUtf8(bad)) << bad;
    }
    EXPECT_STREQ(profile.getName().toUtf8(), "Ann");
    EXPECT_TRUE(profile.setNameUtf8("Sixteen chars ok"));
    EXPECT_TRUE(profile.setNameUtf8("Ωmega ünd Zoë"));

    EXPECT_TRUE(profile.setPlayerKey("abc-DEF_123"));
    const std::string tooLong(65, 'k');
    // tooLong goes in as c_str() because the braces need a single element type, const char*. At 65
    // characters it is one over the limit; 64 are accepted below.
    for (const std::string bad : {"a,b", "a b", "k&playerkey=x", "ä", tooLong.c_str()}) {
        EXPECT_FALSE(profile.setPlayerKey(bad.c_str())) << bad;
        EXPECT_STREQ(profile.getPlayerKey(), "abc-DEF_123");
    }
    EXPECT_TRUE(profile.setPlayerKey(std::string(64, 'k').c_str()));
    // Null is a valid argument and clears the key, unlike the refused texts above, which leave the
    // old key in place.
    EXPECT_TRUE(profile.setPlayerKey(nullptr));
    EXPECT_EQ(profile.getPlayerKey(), nullptr);

    EXPECT_TRUE(profile.setTowerText("b:Drained:1.00:2.00:0.00:0.00"));
    EXPECT_FALSE(profile.setTowerText("b:Drai,ned:1:2:0:0"));
    EXPECT_FALSE(profile.setTowerText(std::string(PlayerProfile::MAX_TOWER_TEXT_BYTES + 1, 'b')));
    EXPECT_EQ(profile.getTowerText(), "b:Drained:1.00:2.00:0.00:0.00");
    // Whatever the setters let through must give a record that can be loaded again.
    EXPECT_TRUE(PlayerProfile::isValidRecord(profile.toString()));
}

TEST_F(PlayerProfileTest, LevelIdsThatCannotBeSavedAreRefused) {
    PlayerProfile profile(0, "Ann");
    // A comma would break the record, and ../x is not a safe name. Each call must drop such an id
    // without storing anything, as the empty map shows.
    for (const char* bad : {"a,b", "", "../x"}) {
        profile.completeLevel(bad);
        profile.skipLevel(bad);
        profile.updateLevelStats(bad, 1, 2, 3);
    }
    EXPECT_EQ(profile.getCompletedLevelCount(), 0);
    EXPECT_EQ(profile.getSkippedLevelCount(), 0);
    EXPECT_EQ(profile.getTotalBalls(), 0);
    EXPECT_TRUE(store.map.empty());
}

// --- changes ---

TEST_F(PlayerProfileTest, CompletingAndSkipping) {
    PlayerProfile profile(2, "Ann");
    profile.skipLevel("x");
    profile.skipLevel("y");
    profile.skipLevel("z");
    // Skipping y again neither adds it twice nor moves it. Completing it takes it off the skipped
    // list, and from then on skipping it has no effect.
    profile.skipLevel("y");
    EXPECT_EQ(profile.getSkippedLevels(), (std::vector<std::string>{"x", "y", "z"}));
    profile.completeLevel("y");
    EXPECT_EQ(profile.getSkippedLevels(), (std::vector<std::string>{"x", "z"}));
    profile.skipLevel("y");
    profile.completeLevel("y");
    EXPECT_EQ(profile.getCompletedLevels(), (std::vector<std::string>{"y"}));
    EXPECT_EQ(profile.getSkippedLevels(), (std::vector<std::string>{"x", "z"}));
    // Stored at every change, written to disk by none.
    EXPECT_EQ(store.map["profile_2"], profile.toString());
    EXPECT_EQ(store.saves, 0);
}

TEST_F(PlayerProfileTest, LevelStatsKeepTheBestInOrderWithTheirLogLines) {
    struct Step {
        int balls, moves, time;
        std::vector<std::string> lines;
        bool stored;
    };
    // More balls are better, but fewer moves and less time are. Each value is judged on its own:
    // the fourth step improves balls to 6 and moves to 19 while time stays at 90. Equal or worse
    // values log nothing and store nothing, and a first result is logged as old=0.
    const Step steps[] = {
        {5,
         20,
         90,
         {"balls stat: old=0 new=5\n", "moves stat: old=0 new=20\n", "time  stat: old=0 new=90\n"},
         true},
        {5, 20, 90, {}, false},
        {4, 21, 91, {}, false},
        {6, 19, 90, {"balls stat: old=5 new=6\n", "moves stat: old=20 new=19\n"}, true},
        {6, 19, 80, {"time  stat: old=90 new=80\n"}, true},
    };
    PlayerProfile profile(0, "Ann");
    for (const Step& step : steps) {
        env.clearLog();
        // Emptied before each step, so a record found afterwards was stored by that step.
        store.map.clear();
        profile.updateLevelStats("lvl", step.balls, step.moves, step.time);
        EXPECT_EQ(env.logLines(), step.lines) << step.balls << " " << step.moves;
        EXPECT_EQ(store.map.count("profile_0") != 0, step.stored) << step.balls;
    }
    EXPECT_EQ(profile.getLevelBalls("lvl"), 6);
    EXPECT_EQ(profile.getLevelMoves("lvl"), 19);
    EXPECT_EQ(profile.getLevelTime("lvl"), 80);
}

TEST_F(PlayerProfileTest, FlagsStoreOnceAndOnlyTwoOfThemWriteToDisk) {
    using Setter = void (*)(PlayerProfile&);
    const std::pair<Setter, int> setters[] = {
        {[](PlayerProfile& p) { p.setCorporationUnlocked(); }, 0},
        {[](PlayerProfile& p) { p.setCorporationDestroyed(); }, 0},
        {[](PlayerProfile& p) { p.setCotmDestroyed(); }, 0},
        {[](PlayerProfile& p) { p.setAcceptedTerms(); }, 0},
        {[](PlayerProfile& p) { p.setWhistleUnlocked(); }, 1},
        {[](PlayerProfile& p) { p.setSubmitStatsOnline(true); }, 1},
    };
    for (const auto& setter : setters) {
        PlayerProfile profile(0, "Ann");
        store.map.clear();
        store.saves = 0;
        setter.first(profile);
        EXPECT_EQ(store.map["profile_0"], profile.toString());
        EXPECT_EQ(store.saves, setter.second);
        store.map.clear();
        // Setting a flag that is already set changes nothing, so it must neither store the record
        // nor write to disk again.
        setter.first(profile);
        EXPECT_TRUE(store.map.empty());
        EXPECT_EQ(store.saves, setter.second);
    }
    PlayerProfile profile(0, "Ann,1,0,0,0,_,_,0");
    store.saves = 0;
    profile.setSubmitStatsOnline(false);
    EXPECT_FALSE(profile.isSubmitStatsOnline());
    EXPECT_EQ(store.saves, 1);
}

TEST_F(PlayerProfileTest, PlayTimeTakesOnlyFinitePositiveSeconds) {
    PlayerProfile profile(0, "Ann");
    profile.addPlayTime(false, 1.5f);
    profile.addPlayTime(false, -3.0f);
    profile.addPlayTime(false, std::numeric_limits<float>::quiet_NaN());
    profile.addPlayTime(false, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(profile.getPlayTime(), 1.5f);
    EXPECT_EQ(store.saves, 0);
    // 3e9 is finite but over the limit and is capped at MAX_PLAY_TIME, where the bad values above
    // are ignored. Uncapped it could give a record that is refused on loading. The true asks for a
    // disk write.
    profile.addPlayTime(true, 3e9f);
    EXPECT_FLOAT_EQ(profile.getPlayTime(), PlayerProfile::MAX_PLAY_TIME);
    EXPECT_EQ(store.saves, 1);
    EXPECT_TRUE(PlayerProfile::isValidRecord(store.onDisk["profile_0"]));
}

// --- the tower ---

TEST_F(PlayerProfileTest, TowerBallsAreCounted) {
    struct Case {
        const char* text;
        int balls;
    };
    // A b token counts even with no fields after it, as in junk:b. An s entry counts only when its
    // last field is 1; with 0 there, or cut short, it adds nothing.
    const Case cases[] = {
        {"", 0},
        {"b:Drained:0:700:0:0", 1},
        {"b:Drained:0:700:0:0:s:Drained:0:1:0.5000:0.50:1", 2},
        {"b:Drained:0:700:0:0:s:Drained:0:1:0.5000:0.50:0", 1},
        {"b:Drained:0:700:0:0:s:Drained:0:1:0.5000:0.50", 1},
        {":s:Drained:0:1:0.5:0.5:1:b:x:1:2:3:4", 2},
        {"junk:b", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerProfile::countTowerBalls(c.text), c.balls) << c.text;
    }
}

TEST_F(PlayerProfileTest, TowerBallsAreAppendedWithinBounds) {
    PlayerProfile profile(0, "Ann");
    // Values are cut toward zero: 10.9 becomes 10, -20.9 becomes -20 and -1.5 becomes -1.
    EXPECT_TRUE(profile.addTowerBall("Drained", 10.9f, -20.9f, 0.5f, -1.5f));
    EXPECT_TRUE(profile.addTowerBall("Drained", 1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(profile.getTowerText(), "b:Drained:10:-20:0:-1:b:Drained:1:2:3:4");
    EXPECT_EQ(profile.getTowerBallCount(), 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* type;
        float x, y, vx, vy;
    };
    // Besides values that are not finite, a position of 2e6 and a speed of 2e4 are refused, while
    // 1e6 and 1e4 pass below. A colon in the type would split the tower's own fields, a comma
    // those of the record.
    const Case refused[] = {
        {"Drained", nan, 0, 0, 0},  {"Drained", 0, inf, 0, 0},  {"Drained", 0, 0, -inf, 0},
        {"Drained", 0, 0, 0, 3e9f}, {"Drained", 2e6f, 0, 0, 0}, {"Drained", 0, 0, 2e4f, 0},
        {"Dra:ined", 0, 0, 0, 0},
        {"Dra,ined", 0, 0, 0, 0},   {"../x", 0, 0, 0, 0},       {"", 0, 0, 0, 0},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(profile.addTowerBall(c.type, c.x, c.y, c.vx, c.vy)) << c.type << c.x;
    }
    // The longest type and the largest values (those the level's reader takes: a faster ball
    // would be lost there) fit the record's buffer.
    EXPECT_TRUE(profile.addTowerBall(std::string(64, 'T'), -1e6f, -1e6f, -1e4f, -1e4f));
    EXPECT_EQ(profile.getTowerBallCount(), 3);
    EXPECT_EQ(PlayerProfile::countTowerBalls(profile.getTowerText()), 3);
    // Adding a ball changes only the profile object; nothing is stored until something saves it.
    EXPECT_TRUE(store.map.empty());
}

TEST_F(PlayerProfileTest, AtThreeHundredTowerBallsNoneIsAdded) {
    PlayerProfile profile(0, "Ann");
    GameRandom random;
    // Five tries more than the limit of 300; the surplus calls must leave the count and the text
    // as they are.
    for (int i = 0; i < 305; ++i) {
        profile.addRandomTowerBall("Drained", random);
    }
    EXPECT_EQ(profile.getTowerBallCount(), 300);
    const std::string text = profile.getTowerText();
    EXPECT_FALSE(profile.addTowerBall("Drained", 0, 0, 0, 0));
    EXPECT_EQ(profile.getTowerText(), text);
    EXPECT_EQ(PlayerProfile::countTowerBalls(text), 300);
}

TEST_F(PlayerProfileTest, RandomTowerBallsFallInTheirBox) {
    PlayerProfile profile(0, "Ann");
    GameRandom random;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(profile.addRandomTowerBall("Drained", random));
    }
    std::vector<std::string> tokens;
    PlayerProfile copy(0, profile.toString());
    EXPECT_EQ(copy.getTowerBallCount(), 50);
    size_t at = 0;
    const std::string& text = profile.getTowerText();
    for (int i = 0; i < 50; ++i) {
        // The speeds start at 1 so that the zeros expected below can come only from the text.
        int x = 0, y = 0, vx = 1, vy = 1;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "b:Drained:%d:%d:%d:%d", &x, &y, &vx, &vy), 4);
        EXPECT_GE(x, -100);
        EXPECT_LE(x, 100);
        EXPECT_GE(y, 600);
        EXPECT_LE(y, 900);
        EXPECT_EQ(vx, 0);
        EXPECT_EQ(vy, 0);
        // Balls are joined by colons, so the next one starts one character after the match: in
        // b:Drained:5:700:0:0:b:... the match is at 19 and the next ball at 20. After the last
        // ball there is no match and at goes to the end.
        at = text.find(":b:", at);
        at = at == std::string::npos ? text.size() : at + 1;
    }
}

// --- progress questions ---

TEST_F(PlayerProfileTest, PlayableLevels) {
    makeIslands();
    struct Case {
        const char* record;
        const char* level;
        const char* justCompleted;
        bool unlocked;
    };
    // A level is open if it is completed itself or if each prerequisite is completed, skipped or
    // the one just completed. For c, which needs a and b, a record with a done is not enough until
    // b is skipped or passed as justCompleted. Passing it lets a caller ask ahead without changing
    // the profile.
    const Case cases[] = {
        {"P", "a", nullptr, true},                         // no prerequisites
        {"P", "b", nullptr, false},                        // a not done
        {"P", "b", "a", true},                             // a just completed
        {"P,0,0,0,1,a,_,_,0", "b", nullptr, true},         // a skipped
        {"P,0,0,1,a,0,1,1,0,_,_,0", "c", nullptr, false},  // b missing
        {"P,0,0,1,a,0,1,1,0,_,_,0", "c", "b", true},       //
        {"P,0,0,1,a,0,1,1,1,b,_,_,0", "c", nullptr, true}, // a done, b skipped
        {"P,0,0,1,d,0,1,1,0,_,_,0", "d", nullptr, true},   // completed counts, whatever it needs
        {"P", "d", nullptr, false},
    };
    for (const Case& c : cases) {
        PlayerProfile profile(0, c.record);
        EXPECT_EQ(profile.isLevelUnlocked(level(0, c.level), c.justCompleted), c.unlocked)
            << c.record << " " << c.level;
    }
    PlayerProfile profile(0, "P");
    EXPECT_FALSE(profile.isLevelUnlocked(nullptr, nullptr));
}

TEST_F(PlayerProfileTest, LevelsUnlockedByALevelSpanTheIslands) {
    makeIslands();
    PlayerProfile fresh(0, "P");
    EXPECT_EQ(fresh.getLevelsUnlockedBy("a"), (std::vector<std::string>{"b", "e"}));
    // c also needs a, which this profile lacks, so b alone opens nothing. In the second profile a
    // is done and b is the missing piece.
    EXPECT_EQ(fresh.getLevelsUnlockedBy("b"), (std::vector<std::string>{}));
    PlayerProfile done(0, "P,0,0,2,a,0,1,1,e,0,1,1,0,_,_,0");
    // b: a counts as done; c still needs b; e is included though completed.
    EXPECT_EQ(done.getLevelsUnlockedBy("a"), (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(done.getLevelsUnlockedBy("b"), (std::vector<std::string>{"c"}));
}

TEST_F(PlayerProfileTest, CompletionGoals) {
    makeIslands();
    struct Case {
        int island;
        const char* level;
        int balls, moves, time;
        bool met;
    };
    // The limits themselves count as met: 5 balls, 60 seconds and 10 moves pass, while 4, 61 and
    // 11 fail. The id is looked up on the given island only, and an unknown island, an unknown
    // level or a level without a goal gives false.
    const Case cases[] = {
        {0, "a", 5, 999, 999, true}, // balls goal: moves and time not looked at
        {0, "a", 4, 0, 0, false},    {0, "b", 0, 999, 60, true}, // time goal
        {0, "b", 99, 0, 61, false},  {0, "c", 0, 10, 999, true}, // moves goal
        {0, "c", 99, 11, 0, false},  {0, "d", 99, 0, 0, false},  // no goal
        {0, "zz", 99, 0, 0, false},                              // no marker
        {2, "f", 0, 10, 0, true},    {0, "f", 0, 10, 0, false},  // another island's level
        {5, "f", 0, 10, 0, false},                               // no island
        {-2, "f", 0, 10, 0, false},
    };
    PlayerProfile profile(0, "P");
    for (const Case& c : cases) {
        EXPECT_EQ(profile.checkOcd(c.island, c.level, c.balls, c.moves, c.time), c.met)
            << c.island << " " << c.level << " " << c.balls << "/" << c.moves << "/" << c.time;
    }
}

TEST_F(PlayerProfileTest, CompletionGoalsOfTheCurrentIslandModel) {
    makeIslands();
    PlayerProfile profile(0, "P");
    // Island -1 stands for the island of the current model; while no model is set the answer is
    // false.
    EXPECT_FALSE(profile.checkOcd(-1, "f", 0, 10, 0));
    IslandModel model;
    model.setIsland(IslandFactory::instance()->getIsland(2));
    IslandFactory::instance()->setCurrentModel(&model);
    EXPECT_TRUE(profile.checkOcd(-1, "f", 0, 10, 0));
    // c lies on island 0 and would pass there with 10 moves, but the current model shows island 2.
    EXPECT_FALSE(profile.checkOcd(-1, "c", 0, 10, 0));
}

TEST_F(PlayerProfileTest, StoredResultsMeetAGoalOnlyWhenTheyExist) {
    makeIslands();
    struct Case {
        const char* record;
        const char* level;
        bool met;
    };
    // A goal needs only its own result: a passes with 6 balls although its moves and time are
    // missing.
    const Case cases[] = {
        {"P,0,0,1,c,0,10,50,0,_,_,0", "c", true},
        {"P,0,0,1,c,0,11,50,0,_,_,0", "c", false},
        {"P,0,0,0,0,_,_,0", "c", false},               // not completed
        {"P,0,0,1,c,0,9999,9999,0,_,_,0", "c", false}, // completed without results
        {"P,0,0,1,b,0,9999,9999,0,_,_,0", "b", false},
        {"P,0,0,1,a,6,9999,9999,0,_,_,0", "a", true},
    };
    for (const Case& c : cases) {
        PlayerProfile profile(0, c.record);
        EXPECT_EQ(profile.hasOcd(0, c.level), c.met) << c.record;
    }
    // Completed without any stored statistics at all.
    PlayerProfile profile(0, "P");
    // With no statistics getLevelMoves would give 0, which is within the goal of 10 moves, so
    // hasOcd must look at whether a result exists before comparing.
    profile.completeLevel("c");
    EXPECT_FALSE(profile.hasOcd(0, "c"));
}

} // namespace
