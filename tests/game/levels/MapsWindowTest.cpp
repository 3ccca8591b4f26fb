// The world map and the island maps, loaded from the game directory through the level factory and
// drawn by the OpenGL renderer on a real window (Xvfb) at 800 by 600: every button, pipe and flag
// the screens refer to is there, and each frame is saved as map-<name>.png in the build folder
// for a look.
#include "tests/game/levels/LevelWindowKit.h"

#include "engine/scene/ButtonGizmo.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class MapsWindowTest : public LevelWindowKit {
protected:
    void load(const char* name) {
        level = LevelFactory::instance()->loadLevel(name, false).release();
        ASSERT_NE(nullptr, level) << env.logText();
        EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
        EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    }
    Tesk::ButtonGizmo* button(const std::string& id) {
        return level->getScene()->findAs<Tesk::ButtonGizmo>(id);
    }
    // The whole map as the game shows it, saved for a look.
    void frameAndSave(const std::string& name) {
        Tesk::Scene* scene = level->getScene();
        scene->getCamera()->setZoom(600.0f / (scene->getMaxY() - scene->getMinY()));
        beginLevelFrame(false);
        endLevelFrame();
        saveLevelFrame("map-" + name + ".png");
    }
};

TEST_F(MapsWindowTest, TheWorldMapHasItsIslandCorporationAndMenuButtons) {
    ASSERT_NO_FATAL_FAILURE(load("MapWorldView"));
    for (const char* id : {"island1", "island2", "island3", "island4", "island5", "zavcorp_intact",
                           "zavcorp_3d", "zavcorp_destroyed", "credits", "quit"}) {
        Tesk::ButtonGizmo* b = button(id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(b->getClickMessage(), std::string(id).find("zavcorp") == 0 ? "zavcorp" : id);
    }
    EXPECT_EQ(button("island3")->getEnterMessage(), "island3showtext");
    EXPECT_NE(nullptr, level->getScene()->find("mainbuttongroup"));
    frameAndSave("world");
}

TEST_F(MapsWindowTest, IslandOnesMapHasAButtonPipeAndFlagPerLevel) {
    ASSERT_NO_FATAL_FAILURE(load("IslandMap1"));
    for (const char* id : {"HelloWorld", "BulletinBoardSystem", "MillRace", "StoneSteps",
                           "WillowBend", "Sheepfold", "LockGate", "FerryCrossing"}) {
        Tesk::ButtonGizmo* b = button(std::string("lb_") + id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(b->getClickMessage(), std::string("pl_") + id);
        EXPECT_EQ(b->getEnterMessage(), std::string("ss_") + id);
        EXPECT_EQ(b->getLeaveMessage(), std::string("hs_") + id);
        EXPECT_NE(nullptr, level->getScene()->find(std::string("levelpipe_") + id)) << id;
        EXPECT_NE(nullptr, level->getScene()->find(std::string("ocd_") + id)) << id;
    }
    frameAndSave("island1");
}

// The fair's peep show on island 3's map is the island screen's one sender of a cut-scene: its
// click asks the island controller to play the fair's story ("pm_" and a cut-scene of the game).
TEST_F(MapsWindowTest, TheFairsPeepShowPlaysACutSceneOfTheGame) {
    ASSERT_NO_FATAL_FAILURE(load("IslandMap3"));
    Tesk::ButtonGizmo* peepShow = button("peepshow");
    ASSERT_NE(nullptr, peepShow);
    const std::string message = peepShow->getClickMessage();
    ASSERT_EQ(message.rfind("pm_", 0), 0u) << message;
    const std::string movie = message.substr(3);
    EXPECT_EQ(movie, "Chapter3LeadIn");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZV_GAME_DIR) / "res/movie" /
                                                 movie / (movie + ".resrc.bin")))
        << movie;
}

// The later islands' maps: a plate, a pipe and a flag for every level of the island, each plate
// wired to its level's messages.
struct IslandMapCase {
    const char* map;
    std::vector<const char*> levels;
};

class IslandMapWindowTest : public MapsWindowTest,
                            public ::testing::WithParamInterface<IslandMapCase> {};

TEST_P(IslandMapWindowTest, HasAButtonPipeAndFlagPerLevel) {
    ASSERT_NO_FATAL_FAILURE(load(GetParam().map));
    for (const std::string id : GetParam().levels) {
        Tesk::ButtonGizmo* b = button("lb_" + id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(b->getClickMessage(), "pl_" + id);
        EXPECT_EQ(b->getEnterMessage(), "ss_" + id);
        EXPECT_EQ(b->getLeaveMessage(), "hs_" + id);
        EXPECT_NE(nullptr, level->getScene()->find("levelpipe_" + id)) << id;
        EXPECT_NE(nullptr, level->getScene()->find("ocd_" + id)) << id;
    }
    frameAndSave(GetParam().map);
}

INSTANTIATE_TEST_SUITE_P(
    Islands, IslandMapWindowTest,
    ::testing::Values(IslandMapCase{"IslandMap2",
                                    {"RustyRidge", "WindPump", "CopperSeam", "GongHill"}},
                      IslandMapCase{"IslandMap3",
                                    {"LanternRow", "HelterSkelter", "Carousel",
                                     "GeneticSortingMachine", "Fireworks"}},
                      IslandMapCase{"IslandMap4",
                                    {"Kiln", "MirrorHall", "CulletPit", "QuenchTank", "MOM",
                                     "Deliverance", "ShiftBell"}},
                      IslandMapCase{"IslandMap5",
                                    {"Driftwood", "TidePool", "BellBuoy", "cotm", "LastLight",
                                     "ObservatoryObservationStation"}}),
    [](const ::testing::TestParamInfo<IslandMapCase>& info) {
        return std::string(info.param.map);
    });

} // namespace
