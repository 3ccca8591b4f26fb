// The tower nuke: the cover's flip in ticks, its sounds, who owns its buttons, and the blast's
// quake, sound, flash and undo-effect bracket.
#include "game/levels/NukeEffect.h"
#include "game/levels/NukeGizmo.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelModel.h"

#include "LevelTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Gives the tests a scene, separate from the level's own, and a resource group with the images and
// sounds that the cover and the blast ask for by id. Time moves in two ways: the cover advances by
// calls to tick(), the blast by the clock the test sets. Sounds are checked through the world's
// log of played ids.
class NukeTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        std::string manifest = "<m><Resources id='nuke'>";
        for (const char* id :
             {"IMAGE_GLOBAL_NUKE_COVER_UP", "IMAGE_GLOBAL_NUKE_COVER_OVER",
              "IMAGE_GLOBAL_NUKE_COVER_DOWN", "IMAGE_GLOBAL_NUKE_COVER_DOWN_OVER",
              "IMAGE_GLOBAL_NUKE_UP", "IMAGE_GLOBAL_NUKE_OVER", "IMAGE_GLOBAL_BURSTFADED",
              "IMAGE_GLOBAL_UNDO_BG"}) {
            manifest += std::string("<Image id='") + id + "' path='" + id + "'/>";
        }
        for (const char* id : {"SOUND_GLOBAL_NUKE", "SOUND_GLOBAL_NUKE_LOOP",
                               "SOUND_GLOBAL_NUKE_COVER_OPEN", "SOUND_GLOBAL_NUKE_COVER_CLOSE",
                               "SOUND_GLOBAL_EARTHQUAKE"}) {
            manifest += std::string("<Sound id='") + id + "' path='" + id + "'/>";
        }
        world.loadGroup("res/nuke.resrc", manifest + "</Resources></m>", "nuke");
    }
    // The scene goes first, so its gizmos and effects are destroyed while their images and sounds
    // are still loaded. After a test that has already reset the scene, the reset does nothing.
    void TearDown() override {
        scene.reset();
        world.resources->unloadResourceGroup("nuke");
        LevelTest::TearDown();
    }
    // The scene owns the gizmo from here on; a test that removes it must delete it itself.
    NukeGizmo* addGizmo() {
        auto* gizmo = new NukeGizmo("nukegizmo");
        scene->addObject(gizmo);
        return gizmo;
    }
    // Ticks until the flip in the given direction is over and returns the number of ticks, 0 if
    // the cover is not moving that way. The cap of 100 keeps a flip that never ends from hanging
    // the test.
    int ticksUntil(NukeGizmo* gizmo, bool open) {
        int ticks = 0;
        while ((open ? gizmo->isOpening() : gizmo->isClosing()) && ticks < 100) {
            gizmo->tick();
            ++ticks;
        }
        return ticks;
    }
    // Counts since the start of the test, as the log is not cleared between steps.
    int played(const std::string& id) const {
        const auto& all = world.sounds.played;
        return static_cast<int>(std::count(all.begin(), all.end(), id));
    }

    std::unique_ptr<Tesk::Scene> scene = std::make_unique<Tesk::Scene>("tolv", false);
};

// Opening adds 0.15 a tick: six ticks reach 0.9 and the seventh passes 1, where progress is held
// at exactly 1. Closing takes off 0.2 from wherever the cover is: three opening ticks leave 0.45,
// which goes to 0.25, 0.05 and then below 0, so three ticks again. The end is held at exactly 0,
// which is why both ends compare with EXPECT_EQ.
TEST_F(NukeTest, CoverOpensInSevenTicksAndClosesInTheFloatCountFromWhereItIs) {
    struct Case {
        int openTicks;  // ticks of opening before the cover is closed
        int closeTicks; // the float sums of -0.2f from there: five steps leave 1.5e-8 > 0
    } cases[] = {{7, 6}, {3, 3}, {1, 1}};
    for (const Case& c : cases) {
        NukeGizmo* gizmo = addGizmo();
        gizmo->openCover();
        // The nuke is usable at once; the close button waits for the full flip.
        EXPECT_TRUE(gizmo->getNukeButton()->isVisible());
        EXPECT_FALSE(gizmo->getOpenButton()->isVisible());
        for (int i = 0; i < c.openTicks; ++i) {
            EXPECT_FALSE(gizmo->getCloseButton()->isVisible()) << i;
            gizmo->tick();
        }
        if (c.openTicks == 7) {
            EXPECT_FALSE(gizmo->isOpening());
            EXPECT_EQ(gizmo->getProgress(), 1.0f);
            EXPECT_TRUE(gizmo->getCloseButton()->isVisible());
        }
        gizmo->closeCover();
        EXPECT_EQ(ticksUntil(gizmo, false), c.closeTicks) << c.openTicks;
        EXPECT_EQ(gizmo->getProgress(), 0.0f);
        EXPECT_TRUE(gizmo->getOpenButton()->isVisible());
        EXPECT_FALSE(gizmo->getNukeButton()->isVisible());
        // Each case starts with a new, closed gizmo, so the old one is taken out and deleted here.
        scene->removeObject(gizmo);
        delete gizmo;
    }
}

TEST_F(NukeTest, OpeningAnOpenCoverIsSilentAndReversingRestartsTheAlarm) {
    NukeGizmo* gizmo = addGizmo();
    gizmo->closeCover(); // closed already: nothing
    EXPECT_TRUE(world.sounds.played.empty());
    gizmo->openCover();
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE_COVER_OPEN"), 1);
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE_LOOP"), 1);
    EXPECT_EQ(ticksUntil(gizmo, true), 7);
    // The cover is fully open by now, so the count of opening sounds must stay at 1.
    gizmo->openCover();
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE_COVER_OPEN"), 1);
    gizmo->closeCover();
    gizmo->tick();
    gizmo->tick(); // 1 - 2 x 0.2
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE_COVER_CLOSE"), 1);
    // Reversing in the middle of closing starts from the progress reached, not from 0, and plays
    // the loop a second time.
    gizmo->openCover();
    EXPECT_FALSE(gizmo->isClosing());
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE_LOOP"), 2);
    EXPECT_EQ(ticksUntil(gizmo, true), 3); // 0.6 + 3 x 0.15
}

// Adding the gizmo brings its three buttons into the scene as objects of their own, with the gizmo
// as parent. That leaves two places that could clone or delete a button, and the test checks that
// just one does at each stage.
TEST_F(NukeTest, ButtonsBelongToTheSceneWhileTheGizmoIsInOne) {
    NukeGizmo* gizmo = addGizmo();
    Tesk::ButtonGizmo* buttons[] = {gizmo->getCloseButton(), gizmo->getOpenButton(),
                                    gizmo->getNukeButton()};
    for (Tesk::ButtonGizmo* button : buttons) {
        EXPECT_TRUE(scene->hasObject(button));
        EXPECT_EQ(button->getParent(), gizmo);
    }
    EXPECT_EQ(buttons[0]->getClickMessage(), "close_nuke_cover");
    EXPECT_EQ(buttons[1]->getClickMessage(), "open_nuke_cover");
    EXPECT_EQ(buttons[2]->getClickMessage(), "nuke_tolv_tower");
    EXPECT_TRUE(buttons[2]->isClickOnPress());

    // A copy of the scene holds one gizmo and one set of buttons, the copy's own.
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene->clone(&map));
    // clone() gets the map first and remap() uses it afterwards, so that the copy's gizmo refers
    // to the copy's buttons.
    copy->remap(map);
    // Equal sizes show that no button was copied twice, once as a scene object and once through
    // its gizmo.
    EXPECT_EQ(copy->getObjects().size(), scene->getObjects().size());
    auto* twin = copy->findAs<NukeGizmo>("nukegizmo");
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin->getNukeButton(), gizmo->getNukeButton());
    EXPECT_TRUE(copy->hasObject(twin->getNukeButton()));
    copy.reset(); // deletes the copy's buttons once, not the source's
    for (Tesk::ButtonGizmo* button : buttons) {
        EXPECT_TRUE(scene->hasObject(button));
    }

    // Taken out, the gizmo has its buttons back and deletes them; in a scene that goes, the
    // scene deletes each object once (the sanitizers see a double delete).
    scene->removeObject(gizmo);
    for (Tesk::ButtonGizmo* button : buttons) {
        EXPECT_FALSE(scene->hasObject(button));
    }
    delete gizmo;
    addGizmo();
    scene.reset();
}

// The blast sits in the fixture's scene but shakes the current level model, so the test installs a
// model of its own. Its first tick at 10 s starts the blast, which lasts 1.5 s.
TEST_F(NukeTest, BlastShakesFlashesSoundsAndCountsAsAnUndoEffectUntilItEnds) {
    Tesk::Scene levelScene("tolv", true);
    LevelModel model;
    model.setScene(&levelScene);
    world.game.setCurrentLevelModel(&model);
    world.env.setTimeMs(10000);
    auto* blast = new NukeEffect();
    EXPECT_TRUE(blast->isTransient());
    scene->addObject(blast);
    scene->tick(true, 1.0f);
    EXPECT_EQ(world.game.undoEffectCounter, 1);
    EXPECT_EQ(played("SOUND_GLOBAL_NUKE"), 1);
    ASSERT_NE(model.getQuakeCurve(), nullptr);
    // flashGrey() takes clock time in seconds, not time since the start. The grey falls evenly
    // from 127 to 0: half way, at 10.75, half of it is left, cut to 63.
    EXPECT_EQ(blast->flashGrey(10.0f), 127);
    EXPECT_EQ(blast->flashGrey(10.75f), 63);
    EXPECT_EQ(blast->flashGrey(11.5f), 0);
    // The two ticks lie 10 ms either side of the end at 11.5 s. The counter still at 1 shows that
    // the effect counts once, not once per tick.
    world.env.setTimeMs(11490);
    scene->tick(true, 1.0f);
    EXPECT_TRUE(scene->hasObject(blast));
    EXPECT_EQ(world.game.undoEffectCounter, 1);
    world.env.setTimeMs(11510);
    scene->tick(true, 1.0f);
    // The test uses blast just as an address to look up here, since the scene has let go of the
    // object.
    EXPECT_FALSE(scene->hasObject(blast));
    EXPECT_EQ(world.game.undoEffectCounter, 0);
    // The local model and its scene die with this test, so the world must point back to the
    // fixture's level before that.
    world.game.setCurrentLevelModel(&level);
}

// The counter must come back to 0 even when the effects are destroyed before their time is up;
// otherwise the game would go on counting an effect that no longer exists. Two blasts show that
// each takes back its own count.
TEST_F(NukeTest, LeavingMidBlastStillEndsTheUndoEffect) {
    world.env.setTimeMs(2000);
    scene->addObject(new NukeEffect());
    scene->addObject(new NukeEffect());
    scene->tick(true, 1.0f);
    EXPECT_EQ(world.game.undoEffectCounter, 2);
    world.env.setTimeMs(2500);
    scene.reset(); // the level's scene goes half way through
    EXPECT_EQ(world.game.undoEffectCounter, 0);
    // An effect that never ticked never counted.
    delete new NukeEffect();
    EXPECT_EQ(world.game.undoEffectCounter, 0);
}

} // namespace
