/*
 * Checks how a level is loaded, set up and let go, without loading a real one. The loader and the
 * unloader are tasks that the tests tick by hand: a loader hands its result to a callback, an
 * unloader takes the level out of its owner through a function. The set-up of tower levels is
 * called directly, on scenes the tests fill or leave bare. The level factory and the nuke maker
 * are shared by the whole program, so the fixture installs both before a test and takes them away
 * after it.
 */
#include "game/levels/LevelLoader.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelUnloader.h"

#include "LevelObjectTestKit.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A plain object stands in for the real one; the tests find and count it by its id.
Tesk::SceneObject* makeNuke() {
    return new Tesk::SceneObject("nukegizmo", 1.0f);
}

class LevelLoaderTest : public levelobjtest::LevelObjectTest {
protected:
    // The base comes first, since it prepares the world the rest relies on; TearDown undoes the
    // steps in reverse.
    void SetUp() override {
        LevelObjectTest::SetUp();
        LevelFactory::create();
        LevelLoader::setNukeMaker(&makeNuke);
    }
    void TearDown() override {
        // The maker is static and would otherwise stay set for the tests that follow.
        LevelLoader::setNukeMaker(nullptr);
        LevelFactory::destroy();
        LevelObjectTest::TearDown();
    }

    // A level in a scene of its own with the tower screen's corner objects.
    LevelModel* towerLevel(Tesk::Scene* scene) {
        Tesk::Font* font = world.resources->getFont("FONT_LOADING");
        Tesk::Image* image = world.resources->getImage("IMAGE_SIGN"); // 64 x 32
        scene->addObject(new Tesk::ButtonGizmo("zoomout", image, image, image, image, 1.0f));
        for (const char* id : {"metershigh", "height", "ballsused", "rank", "name"}) {
            Tesk::LabelGizmo* label = new Tesk::LabelGizmo(id, font, 1.0f);
            label->setText(Tesk::UString("metres")); // 60 pixels
            scene->addObject(label);
        }
        // Returned as a bare pointer: the caller takes ownership, and the scene has to outlive the
        // level.
        LevelModel* level = new LevelModel();
        level->setScene(scene);
        return level;
    }
    // Counts instead of using find, which could not tell one object from two of the same id.
    int count(Tesk::Scene* scene, const std::string& id) {
        int n = 0;
        for (Tesk::SceneObject* object : scene->getObjects()) {
            n += object->getId() == id ? 1 : 0;
        }
        return n;
    }
};

TEST_F(LevelLoaderTest, FinishesAtItsFirstTickWithTheClockResumedAndNoMovieShown) {
    int deliveries = 0;
    LevelModelPtr delivered;
    LevelLoader* loader = new LevelLoader(
        "Hill",
        [&](LevelModelPtr level) {
            ++deliveries;
            delivered = std::move(level);
        },
        "levelinfotransition_main", nullptr, true);
    // Only a wish to whoever runs the task. The test ticks the loader itself, so it also deletes
    // it itself, below.
    EXPECT_TRUE(loader->getDeleteWhenFinished());
    EXPECT_TRUE(loader->isRestart());
    EXPECT_TRUE(loader->tick());
    // The callback runs even though there is no level to give, so a receiver has to cope with
    // null.
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(delivered, nullptr); // no scene cache here: the registry gives none
    // Whatever the load paused has been resumed by the end of the tick.
    EXPECT_EQ(world.env.pauseCount(), 0);
    EXPECT_TRUE(world.game.moviePlayers().empty());
    delete loader;
}

TEST_F(LevelLoaderTest, CancelledBeforeItsTickLoadsNothing) {
    int deliveries = 0;
    std::unique_ptr<LevelLoader> loader(new LevelLoader(
        "Hill", [&](LevelModelPtr) { ++deliveries; }, "nolpTransition_loop", nullptr, false));
    loader->cancel();
    // A cancelled task still reports that it is finished, so its runner can drop it; the callback
    // is not called at all.
    EXPECT_TRUE(loader->tick());
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(world.env.pauseCount(), 0);
}

// The name has to match exactly: a capital letter or a trailing space makes it an ordinary level.
TEST_F(LevelLoaderTest, TowerLevelsGetTheirTowerAndOneNukeAndOthersNothing) {
    struct Case {
        const char* name;
        bool tower;
    } cases[] = {{"tolv", true},  {"tolvd", true}, {"tolv3d", true}, {"cotm", true},
                 {"cotmd", true}, {"Tolv", false}, {"tolv ", false}, {"Hill", false}};
    for (const Case& c : cases) {
        Tesk::Scene scene("tower", false);
        std::unique_ptr<LevelModel> level(towerLevel(&scene));
        // The list grows from row to row, so each row compares with the length it found.
        size_t restored = world.game.restoredTowers().size();
        LevelLoader::setUpLoadedLevel(c.name, level.get(), 0);
        EXPECT_EQ(count(&scene, "nukegizmo"), c.tower ? 1 : 0) << c.name;
        EXPECT_EQ(world.game.restoredTowers().size(), restored + (c.tower ? 1 : 0)) << c.name;
        if (c.tower) {
            EXPECT_EQ(world.game.restoredTowers().back(), level.get());
            EXPECT_EQ(scene.find("nukegizmo")->getPosition(), TeskLib::Vector2(68, -60));
        }
        level.reset();
    }
}

// The inset is handed over as an argument, while the width is read from the graphics, which are
// therefore set first. For 1000 and 10 the zoomout button, 64 x 32, is centred at (958, 574).
TEST_F(LevelLoaderTest, TowerCornersSitAtTheScreenEdgesInsideTheInset) {
    struct Case {
        int width, inset;
    } cases[] = {{800, 0}, {1000, 10}};
    for (const Case& c : cases) {
        world.graphics.setSize(c.width, 600);
        Tesk::Scene scene("tower", false);
        std::unique_ptr<LevelModel> level(towerLevel(&scene));
        LevelLoader::setUpLoadedLevel("tolv", level.get(), c.inset);
        const float w = float(c.width);
        // The texts end a margin in from the edge; the name has a line of its own on the screen.
        const float r = w - float(c.inset) - LevelLoader::TOWER_TEXT_MARGIN;
        const float i = float(c.inset) + LevelLoader::TOWER_TEXT_DROP;
        EXPECT_EQ(scene.find("zoomout")->getPosition(),
                  TeskLib::Vector2(w - float(c.inset) - 32, 600 - float(c.inset) - 16));
        EXPECT_EQ(scene.find("metershigh")->getPosition(), TeskLib::Vector2(r, i + 15));
        // The number stands left of its unit: 60 is the width of the "metres" label, 15 the gap
        // between them.
        EXPECT_EQ(scene.find("height")->getPosition(), TeskLib::Vector2(r - 60 - 15, i + 12));
        EXPECT_EQ(scene.find("ballsused")->getPosition(), TeskLib::Vector2(r, i + 38));
        EXPECT_EQ(scene.find("name")->getPosition(), TeskLib::Vector2(r, i + 58));
        EXPECT_EQ(scene.find("rank")->getPosition(), TeskLib::Vector2(r, i + 78));
        level.reset();
    }
}

// Six is the zoomout button and the five labels. The level is made without towerLevel, so its
// scene holds none of them.
TEST_F(LevelLoaderTest, TowerSceneWithoutItsCornersWarnsAndGoesOn) {
    // The moon's scenes hold the way back alone: only its absence is worth a line there.
    struct Case {
        const char* name;
        int warnings;
    } cases[] = {{"tolv", 6}, {"tolv3d", 6}, {"cotm", 1}, {"cotmd", 1}};
    for (const Case& c : cases) {
        world.env.clearLog();
        Tesk::Scene scene("tower", false);
        std::unique_ptr<LevelModel> level(new LevelModel());
        level->setScene(&scene);
        LevelLoader::setUpLoadedLevel(c.name, level.get(), 0);
        EXPECT_EQ(world.env.countLogLines("WARNING: LevelLoader: the tower scene has no object"),
                  c.warnings)
            << c.name;
        // The missing corners do not end the set-up: the nuke is still added, and once.
        EXPECT_EQ(count(&scene, "nukegizmo"), 1) << c.name;
        level.reset();
    }
}

TEST_F(LevelLoaderTest, UnloaderLetsTheOwnersLevelGoAndAnEmptyOwnerJustFinishes) {
    Tesk::Scene scene("level", false);
    LevelModelPtr owned(new LevelModel());
    owned->setScene(&scene);
    // Registered so that the count below can show the unloader taking the level out of the factory
    // too.
    LevelFactory::instance()->registerLevel("Hill", owned.get());
    std::unique_ptr<LevelUnloader> unloader(
        new LevelUnloader([&owned] { return std::move(owned); }));
    EXPECT_TRUE(unloader->getDeleteWhenFinished());
    // One tick empties the owner through the function and removes the level from the factory.
    EXPECT_TRUE(unloader->tick());
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(LevelFactory::instance()->getLevelCount(), 0);
    // Now the function yields a null level; the task still finishes and changes nothing.
    EXPECT_TRUE(unloader->tick());
    EXPECT_EQ(owned, nullptr);
}

} // namespace
