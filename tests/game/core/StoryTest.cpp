// The story's rules over a fake player's progress, and the levels the story names checked
// against our game data's sources (a renamed folder or island entry fails here, not in play).
#include "game/core/Story.h"
#include "game/core/StoryProgress.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

// Drives the story's rules with a player whose progress is plain fields, then looks up the ids
// those rules name in the game data. A test builds a FakeProgress, asks the Story functions,
// changes one field and asks again, so the order of the changes inside a test matters: each step
// builds on the state left by the one before. A null progress stands for having no player and must
// get an answer too. The last test and its file reader are compiled only when ZV_SOURCE_DIR is
// defined, because they read the source tree from disk.
class FakeProgress : public StoryProgress {
public:
    bool isLevelCompleted(const std::string& id) const override { return completed.count(id); }
    bool isLevelSkipped(const std::string& id) const override { return skipped.count(id); }
    bool isCorporationDestroyed() const override { return corporationDestroyed; }
    bool isCotmDestroyed() const override { return cotmDestroyed; }
    bool hasAcceptedTerms() const override { return acceptedTerms; }

    // The two sets are independent: a skipped level does not count as completed here, so a rule
    // that accepts either has to ask both questions. Ids match by exact spelling.
    std::set<std::string> completed;
    std::set<std::string> skipped;
    bool corporationDestroyed = false;
    bool cotmDestroyed = false;
    bool acceptedTerms = false;
};

TEST(StoryTest, TheTowerHasThreeFormsAndTheMoonCountsOnlyWhereItIsAsked) {
    struct Case {
        const char* id;
        bool tower;
        bool towerOrMoon;
    };
    // The near misses matter most: "Tolv" differs from "tolv" in case alone and "tolv " by one
    // trailing space, and both must count as ordinary levels.
    const Case cases[] = {
        {"tolv", true, true},           {"tolvd", true, true},        {"tolv3d", true, true},
        {"cotm", false, true},          {"cotmd", false, true},       {"Tolv", false, false},
        {"Cotm", false, false},         {"tolv ", false, false},      {"", false, false},
        {"MapWorldView", false, false}, {"HelloWorld", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tower, Story::isTower(c.id)) << c.id;
        EXPECT_EQ(c.towerOrMoon, Story::isTowerOrMoon(c.id)) << c.id;
    }
}

TEST(StoryTest, TheCorporationsButtonPlaysTheTowerFormOfTheChapterUntilItIsDestroyed) {
    FakeProgress progress;
    EXPECT_STREQ(Story::towerFor(1, nullptr), "tolv");
    // Chapter 4 selects the 3D form even without a player, so the chapter has to be looked at when
    // there is no progress to ask.
    EXPECT_STREQ(Story::towerFor(4, nullptr), "tolv3d");
    EXPECT_STREQ(Story::towerFor(3, &progress), "tolv");
    EXPECT_STREQ(Story::towerFor(4, &progress), "tolv3d");
    progress.corporationDestroyed = true;
    // Destruction outranks the chapter: the same chapter 4 that gave "tolv3d" two lines up now
    // gives "tolvd".
    EXPECT_STREQ(Story::towerFor(4, &progress), "tolvd");
    EXPECT_STREQ(Story::towerFor(5, &progress), "tolvd");
    EXPECT_STREQ(Story::towerBaseBallType("tolv3d"), "DrainedIsh");
    EXPECT_STREQ(Story::towerBaseBallType("tolv"), "Drained");
    EXPECT_STREQ(Story::towerBaseBallType("tolvd"), "Drained");
}

// Two facts, MOM won and terms accepted, make the three mail states. The test walks them in play
// order and then takes the combination that play order does not reach.
TEST(StoryTest, MomsMailOffersTheTermsWhichAloneOpenTheVault) {
    FakeProgress progress;
    // Without a player, and before MOM's yard is won, there is no mail and the vault is shut.
    for (const StoryProgress* who : {static_cast<const StoryProgress*>(nullptr),
                                     static_cast<const StoryProgress*>(&progress)}) {
        // Both passes expect the same answers, so a null player has to be read as one without any
        // progress. The casts give the two list elements one common pointer type.
        EXPECT_EQ(Story::termsOffered(who), Story::Terms::BEFORE_MOM);
        EXPECT_FALSE(Story::isMailWaiting(who));
        EXPECT_TRUE(Story::isClosedByTerms("Deliverance", who));
    }
    progress.completed.insert("MOM");
    EXPECT_EQ(Story::termsOffered(&progress), Story::Terms::OFFERED);
    EXPECT_TRUE(Story::isMailWaiting(&progress));
    // An offer is not yet an acceptance: the mail is waiting, but the vault stays shut until
    // acceptedTerms is set.
    EXPECT_TRUE(Story::isClosedByTerms("Deliverance", &progress));
    progress.acceptedTerms = true;
    EXPECT_EQ(Story::termsOffered(&progress), Story::Terms::ACCEPTED);
    EXPECT_FALSE(Story::isMailWaiting(&progress));
    EXPECT_FALSE(Story::isClosedByTerms("Deliverance", &progress));
    // Terms accepted without MOM's yard won (an old save): the mail's "before MOM" form.
    progress.completed.clear();
    // Here the two questions part ways. The mail looks at MOM first and falls back to BEFORE_MOM,
    // while the vault looks at the accepted terms alone and stays open.
    EXPECT_EQ(Story::termsOffered(&progress), Story::Terms::BEFORE_MOM);
    EXPECT_FALSE(Story::isClosedByTerms("Deliverance", &progress));
    // Only the vault is closed by the terms; only chapter 4's tower holds the mail.
    progress.acceptedTerms = false;
    // The terms were withdrawn just above because, with them accepted, these ids would be open for
    // that reason and the checks would prove nothing about the ids.
    EXPECT_FALSE(Story::isClosedByTerms("MOM", &progress));
    EXPECT_FALSE(Story::isClosedByTerms("deliverance", &progress));
    EXPECT_TRUE(Story::holdsTheMail("tolv3d"));
    EXPECT_FALSE(Story::holdsTheMail("tolv"));
}

TEST(StoryTest, TheMoonOnceDestroyedIsPlayedBrokenAndOtherLevelsAsAsked) {
    FakeProgress progress;
    EXPECT_EQ(Story::playedForm("cotm", nullptr), "cotm");
    EXPECT_EQ(Story::playedForm("cotm", &progress), "cotm");
    progress.cotmDestroyed = true;
    EXPECT_EQ(Story::playedForm("cotm", &progress), "cotmd");
    // Asking for the form that is already broken gives it back unchanged, so applying the rule
    // twice does no harm.
    EXPECT_EQ(Story::playedForm("cotmd", &progress), "cotmd");
    EXPECT_EQ(Story::playedForm("HelloWorld", &progress), "HelloWorld");
    // The moon's flag must leave the tower's id alone; the tower's form is chosen by towerFor from
    // a flag of its own.
    EXPECT_EQ(Story::playedForm("tolv", &progress), "tolv");
}

// The still camera is a window: winning the first level opens it, and either winning or skipping
// the second closes it.
TEST(StoryTest, TheIslandCameraStaysStillBetweenTheFirstLevelWonAndTheSecond) {
    FakeProgress progress;
    EXPECT_FALSE(Story::keepsIslandCameraStill(nullptr));
    EXPECT_FALSE(Story::keepsIslandCameraStill(&progress));
    progress.completed.insert("HelloWorld");
    EXPECT_TRUE(Story::keepsIslandCameraStill(&progress));
    progress.skipped.insert("BulletinBoardSystem");
    EXPECT_FALSE(Story::keepsIslandCameraStill(&progress));
    // The skip is taken back first, so that the completed level has to close the window by itself.
    progress.skipped.clear();
    progress.completed.insert("BulletinBoardSystem");
    EXPECT_FALSE(Story::keepsIslandCameraStill(&progress));
}

TEST(StoryTest, TheFinaleAndTheSignStylesAreKeyedOnExactIds) {
    EXPECT_TRUE(Story::isFinale("ObservatoryObservationStation"));
    EXPECT_FALSE(Story::isFinale("LastLight"));
    EXPECT_EQ(Story::signStyle("tolv3d"), Story::SignStyle::ALTERNATE);
    for (const char* id : {"tolvd", "cotm", "cotmd"}) {
        EXPECT_EQ(Story::signStyle(id), Story::SignStyle::PLAIN) << id;
    }
    // "tolv" belongs here although it is a tower: the style depends on the exact form, and of the
    // three towers "tolv3d" alone gets the alternate sign.
    for (const char* id : {"tolv", "HelloWorld", "MOM"}) {
        EXPECT_EQ(Story::signStyle(id), Story::SignStyle::BY_ISLAND) << id;
    }
}

#ifdef ZV_SOURCE_DIR
// A file that cannot be opened reads as an empty string, so a missing island file shows up as a
// failed search in the test below, not as an error here.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every level the story names is a level folder of the game data; those met on an island are
// that island's entries; the last chapter's end is a movie of the last island; the tower's base
// balls are ball types.
TEST(StoryTest, EveryIdTheStoryNamesIsInTheGameData) {
    const std::filesystem::path data = std::filesystem::path(ZV_SOURCE_DIR) / "data/res";
    // A level's folder and its file share the id, so an id X needs levels/X/X.level. Renaming just
    // one of the two fails as well.
    for (const char* id : {Story::FIRST_LEVEL, Story::SECOND_LEVEL, Story::MOM, Story::VAULT,
                           Story::FINALE, Story::TOWER, Story::TOWER_DESTROYED, Story::TOWER_3D,
                           Story::MOON, Story::MOON_DESTROYED, Story::WORLD_MAP}) {
        EXPECT_TRUE(
            std::filesystem::is_regular_file(data / "levels" / id / (std::string(id) + ".level")))
            << id;
    }
    struct OnIsland {
        const char* id;
        int island;
    };
    const OnIsland entries[] = {{Story::FIRST_LEVEL, 1}, {Story::SECOND_LEVEL, 1},
                                {Story::MOM, 4},         {Story::VAULT, 4},
                                {Story::MOON, 5},        {Story::FINALE, 5}};
    for (const OnIsland& entry : entries) {
        const std::string island =
            readText(data / "islands" / ("island" + std::to_string(entry.island) + ".xml"));
        // This is a plain text search, not XML parsing: id must be the first attribute, after one
        // space and in double quotes. The closing quote keeps a longer id that merely begins with
        // this one from matching.
        EXPECT_NE(island.find("<level id=\"" + std::string(entry.id) + "\""), std::string::npos)
            << entry.id << " on island " << entry.island;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "movie" / Story::LAST_CHAPTER_END /
                                                 (std::string(Story::LAST_CHAPTER_END) +
                                                  ".moviesrc")));
    // The last chapter's end is the last island's.
    EXPECT_NE(readText(data / "islands" / "island5.xml")
                  .find("," + std::string(Story::LAST_CHAPTER_END) + ","),
              std::string::npos);
    // The chapter number doubles as the island number in the file name below, so it has to be a
    // number an island can have.
    EXPECT_GE(Story::TOWER_3D_CHAPTER, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(
        data / "islands" / ("island" + std::to_string(Story::TOWER_3D_CHAPTER) + ".xml")));
    for (const char* tower : {Story::TOWER, Story::TOWER_DESTROYED, Story::TOWER_3D}) {
        const std::string type = Story::towerBaseBallType(tower);
        EXPECT_TRUE(std::filesystem::is_regular_file(data / "balls" / type / "balls.xml")) << type;
    }
}
#endif

} // namespace
