// The five island files of the game directory, read through the real resource manager's string
// tables as the game reads them at start-up.
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"

#include "support/GameFolderTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

#ifdef ZV_GAME_DIR

namespace {

class IslandGameData : public GameFolderTest {
protected:
    // The factory goes before the base class takes down the environment. A failed assertion can
    // end the test before create(), hence the check that there is a factory at all.
    void TearDown() override {
        if (IslandFactory::exists()) {
            IslandFactory::destroy();
        }
        GameFolderTest::TearDown();
    }
};

TEST_F(IslandGameData, FiveChaptersLoadCleanlyInPlayOrder) {
    ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "res/islands/island1.xml.bin"));
    ASSERT_NO_FATAL_FAILURE(openResources());
    IslandFactory::create();
    // Checked straight after loading, so a dropped entry or an unreadable file shows up here with
    // its log line before the details below.
    EXPECT_FALSE(env.logContains("ERROR")) << env.logText();
    EXPECT_FALSE(env.logContains("WARNING")) << env.logText();
    EXPECT_EQ(IslandFactory::instance()->getFirstLevelId(0), "HelloWorld");
    // Kept across all the islands: an id must be unique in the whole game, and a level may depend
    // on one from an earlier chapter.
    std::set<std::string> earlier;
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        ASSERT_GT(island->getLevelCount(), 0) << i;
        EXPECT_FALSE(island->getMap().empty()) << i;
        EXPECT_FALSE(island->getIcon().empty()) << i;
        // Text ids count chapters from 1 and come in two shapes: index 0 needs CHAPTER1_NAME and
        // CHAPTER1_DESCRIPTION, but CHAPTER_1_SEASON.
        const std::string chapter = "CHAPTER" + std::to_string(i + 1);
        EXPECT_TRUE(manager->hasString(chapter + "_NAME")) << chapter;
        EXPECT_TRUE(manager->hasString(chapter + "_DESCRIPTION")) << chapter;
        EXPECT_TRUE(manager->hasString("CHAPTER_" + std::to_string(i + 1) + "_SEASON"));
        for (int m = 0; m < island->getLevelCount(); ++m) {
            const IslandLevelMarker* marker = island->getLevelAt(m);
            EXPECT_GT(marker->name.length(), 0) << marker->id;
            EXPECT_GT(marker->text.length(), 0) << marker->id;
            // insert() reports false in `second` when the id is already in the set, which catches
            // a repeat in this or an earlier chapter.
            EXPECT_TRUE(earlier.insert(marker->id).second) << "twice: " << marker->id;
            // Prerequisites come before the level, so every chapter can be played through.
            for (int d = 0; d < marker->getDependencyCount(); ++d) {
                EXPECT_EQ(earlier.count(marker->getDependency(d)), 1u)
                    << marker->id << " needs " << marker->getDependency(d);
            }
            if (marker->hasCutscene()) {
                for (const std::string& movie :
                     {marker->getCutsceneLeadIn(), marker->getCutsceneChapterEnd(),
                      marker->getCutsceneLeadOut()}) {
                    // Each of the three names is a folder under res/movie, not a file.
                    EXPECT_TRUE(std::filesystem::is_directory(std::string(ZV_GAME_DIR) +
                                                              "/res/movie/" + movie))
                        << marker->id << ": no cut-scene " << movie;
                }
            }
        }
    }
}

} // namespace

#endif
