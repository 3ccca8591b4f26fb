// The story's special levels played from the island maps through the input path, without a
// window, on the real game data: the program started over a save folder whose profile has won
// the chapters before, then each level entered by its button and won by its recorded moves
// (data/res/levels/<Level>/<Level>.moves).
// - Chapter 4: Deliverance is refused (its popup) until MOM's mail is read on the tower screen
//   and the terms are accepted; played then, its undelete pill asks to undelete, and the yes
//   rides up the shaft, breaks the corporation and ends the level back on the island map.
// - Escape leaves the popup in front as its last button does; accepting the terms flashes the
//   undo overlay.
// - Chapter 2: GongHill, ended by its gong, counts its winning drop as a move and, replayed,
//   returns to the island map.
// - Chapter 5: the middle of the moon ("cotm") shows the island interface with only its way
//   back, is played with the player's tower in place of its own balls and has no menu button;
//   won, it breaks ("destroycotm") and its button plays the broken form ("cotmd").
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/KeyboardListener.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "game/core/GameRandom.h"
#include "game/core/ScreenSize.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/LevelController.h"
#include "game/levels/LevelModel.h"
#include "game/levels/TimeBug.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the story levels are won by their moves (ZV_SOURCE_DIR)"
#endif

namespace {

using TeskLib::Vector2;

// The levels of the first three chapters, in play order.
const std::vector<std::string> kChaptersOneToThree = {"HelloWorld", "BulletinBoardSystem",
                                                      "MillRace",   "StoneSteps",
                                                      "WillowBend", "Sheepfold",
                                                      "LockGate",   "FerryCrossing",
                                                      "RustyRidge", "WindPump",
                                                      "CopperSeam", "GongHill",
                                                      "LanternRow", "HelterSkelter",
                                                      "Carousel",   "GeneticSortingMachine",
                                                      "Fireworks"};
const std::vector<std::string> kChapterFourBeforeMom = {"Kiln", "MirrorHall", "CulletPit",
                                                        "QuenchTank"};

class StoryLevelsTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/Deliverance/Deliverance.level.bin"));
    }

    // The save folder gets one profile that has won `won`; `change` sets its flags.
    template <class Change> void saveProfile(const std::vector<std::string>& won, Change change) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* made = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(made, nullptr);
        for (const std::string& id : won) {
            made->completeLevel(id);
        }
        made->setCorporationUnlocked();
        change(made);
        store->save();
        PlayerProfileFactory::destroy();
        closeStore();
    }

    // The mail over a second of updates: a quarter of its art's size, its tint white, its alpha
    // running between 50 and 255.
    void expectPulsing(Tesk::ButtonGizmo* mail, const std::string& where) {
        ASSERT_NE(mail, nullptr) << where;
        int low = 256;
        int high = -1;
        for (int i = 0; i < 50; ++i) {
            update();
            ASSERT_TRUE(mail->isVisible()) << where;
            EXPECT_EQ(mail->getScaleX(), 0.25f) << where;
            EXPECT_EQ(mail->getScaleY(), 0.25f) << where;
            const uint32_t color = mail->getImageColor();
            EXPECT_EQ(color & 0xFFFFFFu, 0xFFFFFFu) << where;
            low = std::min(low, static_cast<int>(color >> 24));
            high = std::max(high, static_cast<int>(color >> 24));
        }
        EXPECT_GE(low, 50) << where;
        EXPECT_LT(low, 70) << where << ": it never fades";
        EXPECT_GT(high, 235) << where;
    }
    std::string text(const std::string& id) {
        return env.getResourceManager()->getString(id).toUtf8();
    }

    // A profile on island 5 before the middle of the moon, whose tower is that of a player who
    // never built one: `towerBalls` extra balls of the levels won, all loose.
    void saveProfileBeforeTheMiddleOfTheMoon(int towerBalls) {
        std::vector<std::string> won = kChaptersOneToThree;
        won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
        for (const char* id :
             {"MOM", "Deliverance", "ShiftBell", "Driftwood", "TidePool", "BellBuoy"}) {
            won.push_back(id);
        }
        saveProfile(won, [towerBalls](PlayerProfile* made) {
            made->setAcceptedTerms();
            made->setCorporationDestroyed();
            GameRandom random;
            for (int i = 0; i < towerBalls; ++i) {
                made->addRandomTowerBall("Drained", random);
            }
        });
    }

    // From the world map: the island's button, then its map.
    void enterIsland(int number) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NE(profile(), nullptr);
        ASSERT_NO_FATAL_FAILURE(
            clickObject(model->getWorldLevel()->getScene(), "island" + std::to_string(number)));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    }

    // From the island map: the level's button and its introduction; the level is current.
    void enterLevel(const std::string& button, const std::string& level) {
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_" + button));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << button << "\n" << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), level);
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty()) << level << ": the introduction never ends";
    }

    // The level's point under mouse 0.
    void pointAt(const Vector2& world) {
        const Vector2 s = model->getLevel()->getScene()->getCamera()->worldToScreen(world, 0.0f);
        input->move(0, s.x, s.y);
    }
    // A loose ball of the type, discovered and in the world, chosen by `pick` in [0, 1); null
    // when there is none. Only balls well inside the window: the level's buttons (its way back
    // among them) lie along its edges.
    NolpBall* looseBall(const std::string& type, float pick) {
        LevelModel* level = model->getLevel();
        Tesk::Camera* camera = level->getScene()->getCamera();
        const ScreenSize screen = ScreenSize::current();
        std::vector<NolpBall*> loose;
        for (int i = 0; i < level->getBallCount(); ++i) {
            NolpBall* ball = level->getBall(i);
            const Vector2 at = camera->worldToScreen(ball->getPosition(), 0.0f);
            const bool inside = at.x > 100.0f && at.x < float(screen.width) - 100.0f &&
                                at.y > 80.0f && at.y < float(screen.height) - 30.0f;
            if (ball->getType()->name == type && !ball->hasStrands() && ball->isDiscovered() &&
                ball->isInWorld() && ball->getState() != NolpBall::DRAGGING && inside) {
                loose.push_back(ball);
            }
        }
        return loose.empty() ? nullptr : loose[size_t(pick * float(loose.size())) % loose.size()];
    }
    // The ball is taken and let go within one frame (a quick click on it), then the level plays
    // on for `updates`. False when the hand took nothing.
    bool clickWithinOneFrame(NolpBall* ball, int updates) {
        pointAt(ball->getPosition());
        update(2); // the hover step finds the ball under the mouse
        // The controller queues both and hands them to the level in the next update; a ball
        // taken is an undo point captured.
        const int captures = env.countLogLines("capturing undo point");
        input->press(0);
        input->release(0);
        update(updates);
        return env.countLogLines("capturing undo point") > captures;
    }
    // `moves` moves of a player who tries things in the current level, drawn from `seed`,
    // through mouse 0: a loose ball of the type dragged next to a ball of the structure or of
    // the pile and let go, one taken and let go within a frame, a time bug clicked (an undo),
    // a wait. Stops at the first line of a ball lost to the world or an ERROR.
    void playRandomly(const std::string& type, int moves, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        gameflow::MovePlayer mover(*input, *model, [this] { update(); });
        int drags = 0;
        int clicks = 0;
        int undos = 0;
        int made = 0;
        for (int m = 0; m < moves; ++m, ++made) {
            LevelModel* level = model->getLevel();
            if (level == nullptr || model->getState() != Model::LEVEL ||
                levelHandler() == nullptr || levelHandler()->isEnding()) {
                std::printf("random play: the level ended at move %d\n", m);
                break;
            }
            const float kind = unit(random);
            if (kind < 0.55f) {
                // Next to a ball: of the structure mostly, else of the pile.
                std::vector<Vector2> near;
                for (int i = 0; i < level->getBallCount(); ++i) {
                    if (level->getBall(i)->hasStrands() == (unit(random) < 0.8f)) {
                        near.push_back(level->getBall(i)->getPosition());
                    }
                }
                if (near.empty()) {
                    continue;
                }
                const Vector2 at = near[size_t(unit(random) * float(near.size())) % near.size()];
                MoveScript::Move move;
                move.kind = MoveScript::Move::DRAG;
                move.type = type;
                move.ticks = 10 + int(unit(random) * 70.0f);
                move.x = at.x + (unit(random) - 0.5f) * 240.0f;
                move.y = at.y + (unit(random) - 0.5f) * 240.0f;
                std::string error;
                drags += mover.play(move, &error) ? 1 : 0; // one that takes no ball is a try too
            } else if (kind < 0.75f) {
                if (NolpBall* ball = looseBall(type, unit(random))) {
                    clicks += clickWithinOneFrame(ball, 1 + int(unit(random) * 20.0f)) ? 1 : 0;
                }
            } else if (kind < 0.85f && level->getTimeBugCount() > 0) {
                TimeBug* bug = level->getTimeBug(int(unit(random) * float(level->getTimeBugCount())) %
                                                 level->getTimeBugCount());
                pointAt(bug->getPosition());
                update(2);
                input->click(0);
                update(70); // the undo's ramp
                ++undos;
            } else {
                update(1 + int(unit(random) * 150.0f));
            }
            ASSERT_EQ(env.countLogLines("flew out of the world"), 0)
                << "move " << m << " of seed " << seed << "\n" << env.logText();
            ASSERT_EQ(env.countLogLines("ERROR"), 0)
                << "move " << m << " of seed " << seed << "\n" << env.logText();
        }
        std::printf("random play, seed %u: %d moves, %d drags, %d balls clicked, %d time bugs "
                    "clicked, %d undo points captured\n",
                    seed, made, drags, clicks, undos,
                    env.countLogLines("capturing undo point"));
    }

    void escape() {
        input->key(0, Tesk::KeyboardListener::KEY_ESCAPE);
        update();
    }

    // Chapter 4 with MOM's yard won and her terms not yet accepted.
    void startWithMomsMailWaiting() {
        std::vector<std::string> won = kChaptersOneToThree;
        won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
        won.push_back("MOM");
        ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile*) {}));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(enterIsland(4));
        ASSERT_TRUE(islandUiShows("newmail"));
    }
};

TEST_F(StoryLevelsTest,
       DeliveranceOpensOnceMomsTermsAreAcceptedAndItsUndeleteBreaksTheCorporation) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile*) {}));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(4));
    EXPECT_FALSE(shown("lb_Deliverance")) << "MOM's yard comes first";
    EXPECT_FALSE(islandUiShows("newmail"));

    // MOM's yard, won: her mail waits at the corporation.
    ASSERT_NO_FATAL_FAILURE(playToGoal("MOM"));
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(flushTank());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    ASSERT_TRUE(shown("lb_Deliverance"));
    EXPECT_TRUE(islandUiShows("newmail"));
    EXPECT_TRUE(islandUiShows("gotoZorvaleCorp"));

    // Deliverance asked for before the terms: the popup, and the level is not started.
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_Deliverance"));
    update(20);
    auto* blocked = model->getIslandLevel()->getScene()->findAs<PopupGizmo>("deliverancepopup");
    ASSERT_NE(blocked, nullptr) << env.logText();
    EXPECT_EQ(model->getState(), Model::ISLAND_MAP);
    ASSERT_NO_FATAL_FAILURE(clickButton(blocked->getButton1()));
    EXPECT_EQ(model->getIslandLevel()->getScene()->find("deliverancepopup"), nullptr);
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();

    // The tower screen of chapter 4: the mail pulses; a click on it shows the terms, accepted.
    // The mail on the island interface lies over the way to the corporation and leads there.
    ASSERT_NO_FATAL_FAILURE(acceptTermsThroughTheMail());

    // Deliverance now plays; its moves pop the pill, say yes and ride up to its end.
    ASSERT_NO_FATAL_FAILURE(enterLevel("Deliverance", "Deliverance"));
    bool askedToUndelete = false;
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("Deliverance", &askedToUndelete));
    EXPECT_TRUE(askedToUndelete);
    EXPECT_TRUE(profile()->isCorporationDestroyed());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isLevelCompleted("Deliverance"));
    EXPECT_TRUE(shown("lb_ShiftBell")) << "the chapter goes on";
    EXPECT_FALSE(islandUiShows("newmail"));

    // The world map shows the corporation broken.
    ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    Tesk::Scene* world = model->getWorldLevel()->getScene();
    EXPECT_TRUE(world->find("zavcorp_destroyed")->isVisible());
    EXPECT_FALSE(world->find("zavcorp_intact")->isVisible());
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// The terms' accept flashes the undo overlay (the kit's way through the mail checks the flash),
// and the accept's effect is never a request the game cannot honour.
TEST_F(StoryLevelsTest, AcceptingMomsTermsFlashesTheUndoOverlay) {
    ASSERT_NO_FATAL_FAILURE(startWithMomsMailWaiting());
    ASSERT_NO_FATAL_FAILURE(acceptTermsThroughTheMail());
    EXPECT_EQ(env.countLogLines("WARNING: level flow"), 0) << env.logText();
    EXPECT_FALSE(model->isUndoEffectRunning()) << "the overlay ends";
}

// Escape backs out of the popup in front as its last button does: the vault's "not yet" on the
// island map (which stays), and the terms on the tower screen (put off, not accepted).
TEST_F(StoryLevelsTest, EscapeLeavesThePopupInFrontAsItsLastButtonDoes) {
    ASSERT_NO_FATAL_FAILURE(startWithMomsMailWaiting());
    Tesk::Scene* map = model->getIslandLevel()->getScene();
    ASSERT_NO_FATAL_FAILURE(clickObject(map, "lb_Deliverance"));
    update(20);
    ASSERT_NE(map->findAs<PopupGizmo>("deliverancepopup"), nullptr) << env.logText();
    escape();
    EXPECT_EQ(map->find("deliverancepopup"), nullptr);
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    EXPECT_EQ(model->getIslandLevel()->getScene(), map) << "the key left the popup only";
    EXPECT_TRUE(islandUiShows("zoomout"));
    // Once the popup is gone the key is the island map's again: back to the world.
    escape();
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();

    ASSERT_NO_FATAL_FAILURE(enterIsland(4));
    ASSERT_NO_FATAL_FAILURE(
        clickButton(model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("newmail")));
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    ASSERT_EQ(model->getLevel()->getLevelName(), "tolv3d");
    update(10);
    ASSERT_NO_FATAL_FAILURE(
        clickButton(model->getLevel()->getScene()->findAs<Tesk::ButtonGizmo>("newmail")));
    ASSERT_NE(model->getLevel()->getScene()->find("termsandconditionspopup"), nullptr);
    ASSERT_TRUE(zav->isInputDisabled()) << "the popup holds the level";
    escape();
    EXPECT_EQ(model->getLevel()->getScene()->find("termsandconditionspopup"), nullptr);
    EXPECT_FALSE(profile()->hasAcceptedTerms()) << "put off, not accepted";
    EXPECT_FALSE(zav->isInputDisabled());
    EXPECT_EQ(model->getState(), Model::LEVEL);
}

// GongHill ends by its gong, struck by the one Pod dropped into its pan: that drop is a move,
// so the level's extra goal ("moves,1") is met by one move counted, not none. Won the first
// time, the chapter ends on the world map; replayed, it returns to the island map as a
// replayed pipe level does.
TEST_F(StoryLevelsTest, GongHillsWinningDropCountsAndItsReplayReturnsToTheIslandMap) {
    std::vector<std::string> won(kChaptersOneToThree.begin(), kChaptersOneToThree.begin() + 11);
    ASSERT_EQ(won.back(), "CopperSeam");
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile*) {}));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(2));
    ASSERT_NO_FATAL_FAILURE(enterLevel("GongHill", "GongHill"));
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("GongHill"));
    EXPECT_EQ(model->getMoveCounter(), 1);
    ASSERT_TRUE(settleIn(Model::WORLD, 8000)) << "the chapter's end\n" << env.logText();
    EXPECT_TRUE(profile()->isLevelCompleted("GongHill"));
    EXPECT_TRUE(profile()->hasLevelMoves("GongHill"));
    EXPECT_EQ(profile()->getLevelMoves("GongHill"), 1);
    EXPECT_NE(env.logText().find("finished level 'GongHill': moves=1,"), std::string::npos)
        << env.logText();

    ASSERT_NO_FATAL_FAILURE(enterIsland(2));
    ASSERT_NO_FATAL_FAILURE(enterLevel("GongHill", "GongHill"));
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("GongHill"));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 8000)) << "the replay\n" << env.logText();
    for (int i = 0; i < 500; ++i) {
        update();
        ASSERT_EQ(model->getState(), Model::ISLAND_MAP) << "the replay left the island map";
    }
    EXPECT_TRUE(shown("lb_GongHill"));
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// Once MOM's yard is won, her unread mail pulses where it waits, on the island interface and on
// the tower screen of chapter 4: drawn at a quarter of its art's size, fading from opaque down
// to an alpha of 50 and back about twice a second.
TEST_F(StoryLevelsTest, MomsUnreadMailPulsesOnTheIslandInterfaceAndTheTowerScreen) {
    ASSERT_NO_FATAL_FAILURE(startWithMomsMailWaiting());
    auto* mail = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("newmail");
    ASSERT_NO_FATAL_FAILURE(expectPulsing(mail, "island interface"));

    ASSERT_NO_FATAL_FAILURE(clickButton(mail));
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    ASSERT_EQ(model->getLevel()->getLevelName(), "tolv3d");
    ASSERT_NO_FATAL_FAILURE(expectPulsing(
        model->getLevel()->getScene()->findAs<Tesk::ButtonGizmo>("newmail"), "tower screen"));
}

// The world map shows what waits at the corporation as the island interface does: MOM's mail
// pulsing, and the count of new tower balls beating; neither without its cause.
TEST_F(StoryLevelsTest, MomsMailAndNewTowerBallsPulseOnTheWorldMap) {
    struct Case {
        bool mail;
        int newBalls;
    };
    for (const Case c : {Case{true, 7}, Case{false, 0}}) {
        SCOPED_TRACE(std::string(c.mail ? "mail" : "no mail") + ", " +
                     std::to_string(c.newBalls) + " new balls");
        std::vector<std::string> won = kChaptersOneToThree;
        won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
        if (c.mail) {
            won.push_back("MOM");
        }
        ASSERT_NO_FATAL_FAILURE(saveProfile(
            won, [&c](PlayerProfile* made) { made->setNewBallCount(c.newBalls); }));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        Tesk::Scene* world = model->getWorldLevel()->getScene();
        auto* mail = world->findAs<Tesk::ButtonGizmo>("newmail");
        auto* balls = world->findAs<Tesk::LabelGizmo>("newballs");
        ASSERT_NE(mail, nullptr) << "the world map has no mail icon";
        ASSERT_NE(balls, nullptr) << "the world map has no new-ball count";
        if (c.mail) {
            ASSERT_NO_FATAL_FAILURE(expectPulsing(mail, "world map"));
        } else {
            update(10);
            EXPECT_FALSE(mail->isVisible());
        }
        EXPECT_EQ(balls->isVisible(), c.newBalls > 0);
        if (c.newBalls > 0) {
            EXPECT_EQ(std::string(balls->getText().toUtf8()), "+" + std::to_string(c.newBalls));
            float low = 2.0f;
            float high = 0.0f;
            for (int i = 0; i < 50; ++i) {
                update();
                ASSERT_TRUE(balls->isVisible());
                low = std::min(low, balls->getScale());
                high = std::max(high, balls->getScale());
            }
            EXPECT_LT(low, 0.92f) << "the count beats";
            EXPECT_GT(high, 1.08f);
        }
        ASSERT_NO_FATAL_FAILURE(stopRun());
        std::filesystem::remove_all(saves.path());
        std::filesystem::create_directories(saves.path());
    }
}

// The undelete dialog asks; a player who answers no stays in Deliverance as it was, with the
// level's buttons back and the corporation standing.
TEST_F(StoryLevelsTest, TheUndeleteDialogCanBeAnsweredNo) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    won.push_back("MOM");
    ASSERT_NO_FATAL_FAILURE(
        saveProfile(won, [](PlayerProfile* made) { made->setAcceptedTerms(); }));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(4));
    ASSERT_NO_FATAL_FAILURE(enterLevel("Deliverance", "Deliverance"));
    // The recorded moves up to the dialog; their last click would say yes.
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(gameflow::movesOf("Deliverance").string(), &error)) << error;
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    for (const MoveScript::Move& move : script.getMoves()) {
        if (model->getDialogs()->isUndeleteDialogShown()) {
            break;
        }
        ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error;
    }
    ASSERT_TRUE(model->getDialogs()->isUndeleteDialogShown()) << env.logText();
    auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    ASSERT_NE(dialogs, nullptr);
    EXPECT_EQ(std::string(dialogs->getUndeleteButton(0)->getText().toUtf8()),
              text("YES_BUTTON_TEXT"));
    Tesk::ButtonGizmo* no = dialogs->getUndeleteButton(1);
    EXPECT_EQ(std::string(no->getText().toUtf8()), text("NO_BUTTON_TEXT"));

    ASSERT_NO_FATAL_FAILURE(clickButton(no));
    EXPECT_FALSE(model->getDialogs()->isUndeleteDialogShown());
    EXPECT_FALSE(zav->isInputDisabled());
    update(300);
    EXPECT_EQ(model->getState(), Model::LEVEL);
    EXPECT_EQ(model->getLevel()->getLevelName(), "Deliverance");
    EXPECT_FALSE(profile()->isCorporationDestroyed());
    EXPECT_FALSE(profile()->isLevelCompleted("Deliverance"));
    Tesk::ButtonGizmo* menu = model->getLevel()->getHud().getMenuButton();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled()) << "the way out of the level is back";
}

// The middle of the moon has no menu button; its way back holds the corner where the skip of
// the dialog that its retry button asks stands: the skip stands above it, not on it.
TEST_F(StoryLevelsTest, TheMiddleOfTheMoonsSkipStandsClearOfItsWayBack) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    for (const char* id :
         {"MOM", "Deliverance", "ShiftBell", "Driftwood", "TidePool", "BellBuoy"}) {
        won.push_back(id);
    }
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile* made) {
        made->setAcceptedTerms();
        made->setCorporationDestroyed();
    }));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    LevelModel* level = model->getLevel();
    ASSERT_NO_FATAL_FAILURE(clickButton(level->getHud().getRetryButton()));
    auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    ASSERT_NE(dialogs, nullptr);
    ASSERT_TRUE(dialogs->isSkipLevelDialogShown()) << env.logText();
    Tesk::ButtonGizmo* skip = dialogs->getSkipButton();
    auto* wayBack = level->getScene()->findAs<Tesk::ButtonGizmo>("zoomout");
    ASSERT_NE(wayBack, nullptr);
    ASSERT_TRUE(skip->isVisible());
    const Vector2 a = skip->getPosition();
    const Vector2 b = wayBack->getPosition();
    const bool meet = std::abs(a.x - b.x) < float(skip->getWidth() + wayBack->getWidth()) / 2 &&
                      std::abs(a.y - b.y) < float(skip->getHeight() + wayBack->getHeight()) / 2;
    EXPECT_FALSE(meet) << "the skip at " << a.x << "," << a.y << " lies on the way back at " << b.x
                       << "," << b.y;
}

TEST_F(StoryLevelsTest, TheMiddleOfTheMoonHoldsTheTowerAndOnceWonIsPlayedBroken) {
    ASSERT_NO_FATAL_FAILURE(saveProfileBeforeTheMiddleOfTheMoon(16));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    EXPECT_TRUE(islandUiShows("zoomout"));
    for (const char* id : {"gotoZorvaleCorp", "newballs", "newmail"}) {
        EXPECT_FALSE(islandUiShows(id)) << id << " on the island of the middle of the moon";
    }

    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    LevelModel* level = model->getLevel();
    EXPECT_NE(level->getScene()->find("nukegizmo"), nullptr);
    EXPECT_EQ(level->getHud().getMenuButton(), nullptr);
    int towerBalls = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        towerBalls += level->getBall(i)->getType()->name == "Drained" ? 1 : 0;
    }
    EXPECT_EQ(towerBalls, 16) << "the player's tower is rebuilt, in place of the level's balls";
    // Won by its moves: the middle breaks, and its button now plays the broken form.
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("cotm"));
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(flushTank());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isCotmDestroyed());

    EXPECT_EQ(
        levelInfoTitle("cotm"),
        Tesk::Environment::instance()->getResourceManager()->getString("CENTER_OF_MOON_D_NAME"));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotmd"));
    EXPECT_EQ(model->getLevel()->getHud().getMenuButton(), nullptr);
    EXPECT_NE(model->getLevel()->getScene()->find("nukegizmo"), nullptr);
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
    // Both forms lay out their way back and look for no tower statistics they do not show.
    EXPECT_EQ(env.countLogLines("WARNING: LevelLoader"), 0) << env.logText();
}

// The extra balls of the whole game (some 120) all loose in the middle of the moon: they fall
// from above the pipe's mouth, and the recorded moves still build up to it and win.
TEST_F(StoryLevelsTest, TheMiddleOfTheMoonIsWonWithTheLooseBallsOfTheWholeGame) {
    ASSERT_NO_FATAL_FAILURE(saveProfileBeforeTheMiddleOfTheMoon(120));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    ASSERT_EQ(model->getLevel()->getBallCount(), 120);
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("cotm"));
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(flushTank());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isCotmDestroyed());
}

} // namespace

namespace {

// A count from the environment (the long random plays of tools/randomplay.sh), else `fallback`.
int countFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value <= 1000000 ? int(value) : fallback;
}

} // namespace

// A click on a loose ball of the pile takes it and lets it go within one frame: it drops where
// it lay. Nothing pulled it, so nothing may fling it (it once flew out of the world at tens of
// thousands of units).
TEST_F(StoryLevelsTest, ALooseBallTakenAndLetGoWithinOneFrameDropsWhereItLay) {
    ASSERT_NO_FATAL_FAILURE(saveProfileBeforeTheMiddleOfTheMoon(120));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    update(100); // the pile lands
    int taken = 0;
    for (int i = 0; i < 30; ++i) {
        NolpBall* ball = looseBall("Drained", float(i) / 30.0f);
        ASSERT_NE(ball, nullptr);
        taken += clickWithinOneFrame(ball, 11) ? 1 : 0; // 0.22 s
        ASSERT_EQ(env.countLogLines("flew out of the world"), 0) << "click " << i << "\n"
                                                                  << env.logText();
        LevelModel* level = model->getLevel();
        for (int b = 0; b < level->getBallCount(); ++b) {
            ASSERT_LT(level->getBall(b)->getLinearVelocity().length(), 2000.0f)
                << "click " << i << ": ball " << b;
        }
    }
    EXPECT_GE(taken, 10) << "the clicks took too few balls to show anything";
}

// A player trying things in the middle of the moon with the loose balls of the whole game:
// drags next to the structure and the pile, quick clicks, undos. The level must survive it with
// every ball in the world and no ERROR. ZV_RANDOM_PLAY_MOVES and ZV_RANDOM_PLAY_SEED make it
// a long hunt (tools/randomplay.sh runs it so under the checkers).
TEST_F(StoryLevelsTest, TheMiddleOfTheMoonSurvivesRandomPlayWithTheLooseBallsOfTheWholeGame) {
    ASSERT_NO_FATAL_FAILURE(saveProfileBeforeTheMiddleOfTheMoon(120));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    // By default a play whose 202nd move, a fast drag into the ground, once flung a ball out of
    // the world (the held ball was moved back along its sweep inside the collision pass, then
    // stepped with the contacts of where it had been).
    const int moves = countFromEnvironment("ZV_RANDOM_PLAY_MOVES", 210);
    const unsigned seed = unsigned(countFromEnvironment("ZV_RANDOM_PLAY_SEED", 106));
    ASSERT_NO_FATAL_FAILURE(playRandomly("Drained", moves, seed));
}

namespace {

// A tower level as the world map's corporation button plays it in a chapter, with the loose
// balls of the whole game waiting on its ground.
struct TowerCase {
    const char* level;
    const char* button;
    int chaptersWon; // 0: chapter 1; 3: chapter 4; 5: past the middle of the moon
    const char* type; // of the tower's balls in that chapter (Model::restoreTower)
};

// Named by its level: GoogleTest would otherwise print the case's bytes, padding included
// (uninitialised, which valgrind's memcheck reports at every start of the program).
void PrintTo(const TowerCase& c, std::ostream* out) {
    *out << c.level;
}

class TowerRandomPlayTest : public StoryLevelsTest,
                            public ::testing::WithParamInterface<TowerCase> {};

// The random play of the middle of the moon, in the tower: the loose balls dragged onto the
// tower and next to the pile, quick clicks, waits. ZV_RANDOM_PLAY_MOVES and ZV_RANDOM_PLAY_SEED
// make it long (tools/randomplay.sh).
TEST_P(TowerRandomPlayTest, TheTowerSurvivesRandomPlayWithTheLooseBallsOfTheWholeGame) {
    const TowerCase& c = GetParam();
    if (c.chaptersWon == 5) {
        ASSERT_NO_FATAL_FAILURE(saveProfileBeforeTheMiddleOfTheMoon(120));
    } else {
        std::vector<std::string> won;
        if (c.chaptersWon == 3) {
            won = kChaptersOneToThree;
        }
        ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile* made) {
            GameRandom random;
            for (int i = 0; i < 120; ++i) {
                made->addRandomTowerBall("Drained", random);
            }
        }));
    }
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), c.button));
    ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
    ASSERT_EQ(model->getLevel()->getLevelName(), c.level);
    update(150); // the loose balls land
    // By default a play that once shook the tower of chapter 4 apart: its balls climbed it at
    // their full weight, and from about move 200 it swung ever harder (an "earthquake!" line
    // every few ticks) until balls flew out of the world.
    const int moves = countFromEnvironment("ZV_RANDOM_PLAY_MOVES", 210);
    const unsigned seed = unsigned(countFromEnvironment("ZV_RANDOM_PLAY_SEED", 22));
    ASSERT_NO_FATAL_FAILURE(playRandomly(c.type, moves, seed));
}

INSTANTIATE_TEST_SUITE_P(Towers, TowerRandomPlayTest,
                         ::testing::Values(TowerCase{"tolv", "zavcorp_intact", 0, "Drained"},
                                           TowerCase{"tolv3d", "zavcorp_3d", 3, "DrainedIsh"},
                                           TowerCase{"tolvd", "zavcorp_destroyed", 5, "Drained"}),
                         [](const ::testing::TestParamInfo<TowerCase>& info) {
                             return std::string(info.param.level);
                         });

} // namespace
