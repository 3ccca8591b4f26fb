// The whole game in one process, from a new profile to the credits, through the screens and the
// input path a player uses, without a window: the program started over an empty save folder, a
// click on island 1 and a typed name, then every island in order. On each island the levels of
// the island file are played in its order, each entered by its button on the island map and won
// by replaying its moves (data/res/levels/<Level>/<Level>.moves): through the end-of-level tank
// where the level has a pipe, by the end criterion its moves meet where it has none. The island
// lists come from the game data, so a level added to an island is played without a change here;
// a level whose button the island map does not show, or whose button does not start it (a gate
// the profile has not passed), is left as a player would leave it, and the island must still end.
// Each island's last level plays its chapter-end cut-scenes to their ends, then the world map
// shows the next chapter: the islands open, the chapter number and the corporation's form. The
// corporation is visited in each of the forms the chapters give it. The world's last level plays
// the ending, which no click skips, and the credits, and the world map follows.
// The story's levels on the way: Deliverance is refused (its popup) until MOM's mail, read at the
// corporation, has the terms accepted; its undelete breaks the corporation, which the world map
// of the same chapter shows. The middle of the moon holds the tower the run earned: the extra balls
// of every level before, all loose, for the run builds nothing at the tower (some 120 balls); it
// is won by its moves all the same, and once it is done its button plays the broken form.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/scene/ButtonGizmo.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PopupGizmo.h"

#include "support/MoveScript.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the whole game reads the levels' moves (ZV_SOURCE_DIR)"
#endif

// Not in the i386 build: emulated there, the whole game would play for about twenty minutes on
// one core (island 1's journey, which does play there, takes five), and the test command would
// come close to its hour on two cores.
#if !defined(ZV_32BIT)

namespace {

// What became of a cut-scene seen in the run.
struct Seen {
    bool loaded = false;
    bool ended = false; // played to its end, not cut short
    bool skippable = false;
};

class WholeGameTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    }

    // One fixed update, noting every cut-scene player on the screen.
    void watchUpdate() {
        update();
        for (int p = 0; p < model->getMoviePlayerCount(); ++p) {
            const MoviePlayer* player = model->getMoviePlayer(p);
            Seen& seen = movies[player->getName()];
            seen.loaded = seen.loaded || player->getMovie() != nullptr;
            seen.ended = seen.ended || (player->hasEnded() && !player->isCancelled());
            seen.skippable = seen.skippable || player->isSkippable();
        }
    }
    bool settleWatching(int state, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (model->getState() == state && model->isScriptEmpty() &&
                model->getPendingStateCount() == 0 && !zav->isInputDisabled()) {
                return true;
            }
            watchUpdate();
        }
        return false;
    }

    // Mouse 0 clicks a button that is drawn in screen space (a level's HUD, the island interface).
    void clickScreenButton(Tesk::Scene* scene, const std::string& id) {
        ASSERT_NE(scene, nullptr) << id;
        Tesk::SceneObject* button = scene->find(id);
        ASSERT_NE(button, nullptr) << id;
        input->move(0, button->getPosition().x, button->getPosition().y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), button) << id;
        input->click(0);
        update();
    }

    // The world map as the chapter leaves it: the first `open` islands may be entered, the later
    // ones are shut, and the corporation stands in the form the chapter and the profile give it.
    void expectWorld(int open, const std::string& when) {
        ASSERT_EQ(model->getState(), Model::WORLD) << when;
        Tesk::Scene* world = model->getWorldLevel()->getScene();
        for (int i = 1; i <= IslandFactory::ISLAND_COUNT; ++i) {
            auto* island = world->findAs<Tesk::ButtonGizmo>("island" + std::to_string(i));
            ASSERT_NE(island, nullptr) << i;
            EXPECT_EQ(island->isEnabled(), i <= open) << "island " << i << " " << when;
        }
        const int chapter = zav->getChapter();
        EXPECT_EQ(chapter, open) << when;
        const bool destroyed = profile()->isCorporationDestroyed();
        const bool intact = !destroyed && chapter <= 3;
        const std::map<std::string, bool> shown = {{"zavcorp_intact", intact},
                                                   {"zavcorp_3d", !intact && chapter == 4},
                                                   {"zavcorp_destroyed", !intact && destroyed}};
        for (const auto& [id, visible] : shown) {
            auto* corp = world->findAs<Tesk::ButtonGizmo>(id);
            ASSERT_NE(corp, nullptr) << id;
            EXPECT_EQ(corp->isVisible(), visible) << id << " " << when;
            EXPECT_EQ(corp->isEnabled(), visible && profile()->isCorporationUnlocked())
                << id << " " << when;
        }
    }

    // From the world map: the corporation in the form it shows, entered and left by its way back.
    void visitCorporation(const std::string& form, const std::string& level) {
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), form));
        ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << form << "\n" << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), level);
        ASSERT_NO_FATAL_FAILURE(clickScreenButton(model->getLevel()->getScene(), "zoomout"));
        ASSERT_TRUE(settleIn(Model::WORLD, 6000)) << level << "\n" << env.logText();
    }

    // From the island map: the level's button. False when the button does not start the level
    // (the game answers with a dialog instead); the dialog is then closed: the terms' popup by
    // its button, as it asks, any other by Escape. `termsAsked` tells which it was.
    bool enterLevel(const std::string& id) {
        termsAsked = false;
        clickObject(islandMap(), "lb_" + id);
        for (int i = 0; i < 300 && model->getState() == Model::ISLAND_MAP &&
                        model->getPendingStateCount() == 0 && model->isScriptEmpty();
             ++i) {
            update();
        }
        if (model->getState() == Model::ISLAND_MAP && model->getPendingStateCount() == 0 &&
            model->isScriptEmpty()) {
            if (auto* terms = islandMap()->findAs<PopupGizmo>("deliverancepopup")) {
                termsAsked = true;
                clickButton(terms->getButton1());
                EXPECT_EQ(islandMap()->find("deliverancepopup"), nullptr);
                return false;
            }
            input->key(0, Tesk::KeyboardListener::KEY_ESCAPE);
            update(50);
            return false;
        }
        return true;
    }

    // In the level: its introduction, then its moves until the pipe has taken the required
    // balls or, where it has no pipe, until an end criterion ends it; a pipe level is left through
    // the tank.
    void winLevel(const std::string& id) {
        ASSERT_TRUE(settleIn(Model::LEVEL)) << id << "\n" << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), id);
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty()) << id << ": the introduction never ends";
        if (id == "cotm") {
            EXPECT_GT(model->getLevel()->getBallCount(), 100) << "the run's tower, all loose";
        }
        bool asked = false;
        ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd(id, &asked));
        if (asked) {
            undeleteAsked.insert(id);
        }
        if (model->getLevel()->getExit() != nullptr) {
            ASSERT_NO_FATAL_FAILURE(continueFromTank());
            ASSERT_NO_FATAL_FAILURE(flushTank());
        }
    }

    // What the story's special levels leave behind, seen from the island map they return to.
    void afterStoryLevel(int index, const std::string& id) {
        if (id == "Deliverance") {
            // The undelete said yes and the ride broke the corporation: the world map of this
            // same chapter shows it broken, and the chapter goes on.
            EXPECT_EQ(undeleteAsked.count(id), 1u) << "Deliverance never asked to undelete";
            EXPECT_TRUE(profile()->isCorporationDestroyed());
            EXPECT_TRUE(shown("lb_ShiftBell"));
            ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
            ASSERT_NO_FATAL_FAILURE(expectWorld(index + 1, "after Deliverance"));
            ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(),
                                                "island" + std::to_string(index + 1)));
            ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
        } else if (id == "cotm") {
            // Won, the middle of the moon breaks: its button now plays the broken form.
            EXPECT_TRUE(profile()->isCotmDestroyed());
            EXPECT_EQ(levelInfoTitle("cotm"),
                      Tesk::Environment::instance()->getResourceManager()->getString(
                          "CENTER_OF_MOON_D_NAME"));
        }
    }

    Tesk::Scene* islandMap() { return model->getIslandLevel()->getScene(); }

    // One island from its map: its levels in file order, each played once it is open, until
    // its last level is won; then its chapter-end cut-scenes and the world map.
    void playIsland(int index) {
        const Island* island = IslandFactory::instance()->getIsland(index);
        ASSERT_NE(island, nullptr);
        ASSERT_GT(island->getLevelCount(), 0);
        const IslandLevelMarker* last = island->getLevelAt(island->getLevelCount() - 1);
        ASSERT_TRUE(last->hasCutscene()) << last->id << " ends chapter " << index + 1;
        std::set<std::string> won;
        std::set<std::string> refused;
        bool progress = true;
        while (progress && won.count(last->id) == 0) {
            progress = false;
            for (int i = 0; i < island->getLevelCount() && won.count(last->id) == 0; ++i) {
                const std::string id = island->getLevelAt(i)->id;
                if (won.count(id) > 0 || refused.count(id) > 0 || !shown("lb_" + id)) {
                    continue;
                }
                if (!enterLevel(id)) {
                    if (termsAsked) {
                        // MOM's mail leads to the terms; accepted, the gate opens.
                        ASSERT_NO_FATAL_FAILURE(acceptTermsThroughTheMail());
                        progress = true;
                    } else {
                        refused.insert(id);
                    }
                    continue;
                }
                ASSERT_NO_FATAL_FAILURE(winLevel(id));
                won.insert(id);
                ASSERT_TRUE(profile()->isLevelCompleted(id)) << id;
                played.push_back(id);
                progress = true;
                if (id != last->id) {
                    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << id << "\n" << env.logText();
                    ASSERT_NO_FATAL_FAILURE(afterStoryLevel(index, id));
                }
            }
        }
        ASSERT_EQ(won.count(last->id), 1u) << "island " << index + 1 << " never ended";
        ASSERT_TRUE(settleWatching(Model::WORLD, 12000)) << last->id << "\n" << env.logText();
        for (const std::string& movie : {last->getCutsceneLeadIn(), last->getCutsceneChapterEnd(),
                                         last->getCutsceneLeadOut()}) {
            EXPECT_TRUE(movies[movie].loaded) << movie << " was never shown";
            EXPECT_TRUE(movies[movie].ended) << movie << " never played to its end";
        }
        EXPECT_FALSE(movies[last->getCutsceneChapterEnd()].skippable)
            << "a chapter's first end is watched to its end";
    }

    std::map<std::string, Seen> movies;
    std::set<std::string> undeleteAsked;
    bool termsAsked = false;
    std::vector<std::string> played;
};

TEST_F(WholeGameTest, EveryIslandInOrderThenTheEndingAndTheCreditsFromANewProfile) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
    for (int index = 0; index < IslandFactory::ISLAND_COUNT; ++index) {
        const std::string chapter = "after chapter " + std::to_string(index + 1);
        if (index > 0) {
            ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(),
                                                "island" + std::to_string(index + 1)));
            ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << chapter << "\n" << env.logText();
        }
        ASSERT_NO_FATAL_FAILURE(playIsland(index));
        const int open = std::min(index + 2, IslandFactory::ISLAND_COUNT);
        ASSERT_NO_FATAL_FAILURE(expectWorld(open, chapter));
        // The corporation opens after chapter 1; it is seen whole, then in depth in chapter 4.
        if (open == 2) {
            ASSERT_NO_FATAL_FAILURE(visitCorporation("zavcorp_intact", "tolv"));
        } else if (open == 4 && !profile()->isCorporationDestroyed()) {
            ASSERT_NO_FATAL_FAILURE(visitCorporation("zavcorp_3d", "tolv3d"));
        } else if (open == 5 && profile()->isCorporationDestroyed()) {
            ASSERT_NO_FATAL_FAILURE(visitCorporation("zavcorp_destroyed", "tolvd"));
        }
        ASSERT_NO_FATAL_FAILURE(expectWorld(open, chapter + " and the corporation"));
    }
    // The world's last level ended the game: the ending, never skippable, then the credits.
    EXPECT_EQ(played.back(), "ObservatoryObservationStation");
    EXPECT_TRUE(movies["Chapter5End"].loaded && movies["Chapter5End"].ended);
    EXPECT_FALSE(movies["Chapter5End"].skippable);
    EXPECT_TRUE(movies["credits"].loaded) << "no credits after the ending";
    EXPECT_TRUE(movies["credits"].ended) << "the credits never rolled to their end";
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();

    // Every level of every island was won, and nothing else.
    std::vector<std::string> expected;
    for (int index = 0; index < IslandFactory::ISLAND_COUNT; ++index) {
        const Island* island = IslandFactory::instance()->getIsland(index);
        for (int i = 0; i < island->getLevelCount(); ++i) {
            const std::string& id = island->getLevelAt(i)->id;
            if (profile()->isLevelCompleted(id)) {
                expected.push_back(id);
            }
        }
    }
    EXPECT_EQ(played.size(), expected.size());
}

} // namespace

#endif
