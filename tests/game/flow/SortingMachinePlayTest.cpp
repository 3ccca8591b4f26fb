// The sorting machine (GeneticSortingMachine) played through the real input path without a
// window, on the real level of the game directory: its lift rides its slider up the shaft with
// the frame and keeps it under the loaded bridge, a balloon tied on floats up against gravity, a
// beauty dropped into the hopper changes the machine's tune for its other one, once, an ember let
// go beyond the shaft's bollard joins the bridge, the deck left alone keeps its embers, the
// beauty dropped into the hopper is still there when the play ends, and neither embers let go on
// it nor a hard fling of the beauty itself get it out of the hopper.
#include "tests/game/flow/GameFlowKit.h"

#include "engine/core/ResourceManager.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "physics/Body.h"
#include "physics/ForceField.h"
#include "physics/Slider.h"
#include "physics/World.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kTheme = "SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1";
const char* const kAlternate = "SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE";

// Records the fades of the machine's two tunes; a loop faded in counts as playing.
class TuneRecorder : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* sound, bool loop, float) override {
        if (loop) {
            playing.push_back(sound);
        }
    }
    void fadeIn(Tesk::Sound* sound, bool loop, float) override {
        log.push_back("fadeIn " + idOf(sound) + (loop ? " loop" : ""));
        playing.push_back(sound);
    }
    void fadeOut(Tesk::Sound* sound, float) override { log.push_back("fadeOut " + idOf(sound)); }
    bool isPlaying(Tesk::Sound* sound) override {
        for (Tesk::Sound* s : playing) {
            if (s == sound) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> log;
    std::vector<Tesk::Sound*> playing;

private:
    static std::string idOf(Tesk::Sound* sound) {
        Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
        for (const char* id : {kTheme, kAlternate}) {
            if (sound != nullptr && resources->findLoadedSound(id) == sound) {
                return id;
            }
        }
        return "other";
    }
};

class SortingMachinePlayTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(startLevel("GeneticSortingMachine"));
        world = model->getLevel()->getScene()->getWorld();
        ASSERT_NE(world, nullptr);
    }
    void beforeGame() override {
        saved = env.getSoundPlayer();
        env.setSoundPlayer(&tunes);
    }
    void afterGame() override { env.setSoundPlayer(saved); }

    // One move of the level's own kind, through mouse 0.
    void play(const std::string& line, gameflow::MovePlayer* with = nullptr) {
        MoveScript script;
        std::string error;
        ASSERT_TRUE(script.parse(std::string(MoveScript::HEADER) + "\n" + line + "\n", &error))
            << error;
        gameflow::MovePlayer player(*input, *model, [this] { update(); });
        ASSERT_TRUE((with != nullptr ? with : &player)->play(script.getMoves().at(0), &error))
            << line << ": " << error;
    }
    NolpBall* lastOfType(const std::string& type, bool attached) {
        LevelModel* level = model->getLevel();
        for (int i = level->getBallCount() - 1; i >= 0; --i) {
            NolpBall* ball = level->getBall(i);
            if (ball->getType()->name == type && ball->hasEnabledStrand() == attached) {
                return ball;
            }
        }
        return nullptr;
    }

    // The level's own moves, the first `count` of them (all when negative), through mouse 0.
    void playMoves(int count, gameflow::MovePlayer& player) {
        MoveScript script;
        std::string error;
        ASSERT_TRUE(script.load(gameflow::movesOf("GeneticSortingMachine").string(), &error))
            << error;
        int played = 0;
        for (const MoveScript::Move& move : script.getMoves()) {
            if (count >= 0 && played == count) {
                return;
            }
            ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error;
            ++played;
        }
        ASSERT_TRUE(count < 0 || played == count) << "the level has " << played << " moves";
    }
    bool inLevel(const NolpBall* ball) {
        LevelModel* level = model->getLevel();
        for (int i = 0; i < level->getBallCount(); ++i) {
            if (level->getBall(i) == ball) {
                return true;
            }
        }
        return false;
    }
    NolpBall* nearestOfType(const std::string& type, const TeskLib::Vector2& point) {
        LevelModel* level = model->getLevel();
        NolpBall* best = nullptr;
        for (int i = 0; i < level->getBallCount(); ++i) {
            NolpBall* ball = level->getBall(i);
            if (ball->getType()->name == type &&
                (best == nullptr ||
                 (ball->getPosition() - point).length() < (best->getPosition() - point).length())) {
                best = ball;
            }
        }
        return best;
    }

    Tesk::SoundPlayer* saved = nullptr;
    TuneRecorder tunes;
    PhysTesk::World* world = nullptr;
};

// The lift is the only way up: its slider holds it to the shaft, the jack pushes it up to the
// slider's upper stop, and the frame standing in it comes along.
TEST_F(SortingMachinePlayTest, TheLiftRidesItsSliderUpWithTheFrame) {
    PhysTesk::Body* lift = world->getBodyById("lift");
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(dynamic_cast<PhysTesk::Slider*>(world->getJointById("liftslider")), nullptr);
    const float startY = lift->getPosition().y;
    const float startX = lift->getPosition().x;
    LevelModel* level = model->getLevel();
    int frame = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        frame += level->getBall(i)->hasEnabledStrand() ? 1 : 0;
    }
    ASSERT_GE(frame, 3) << "the level starts with a frame";
    update(400);
    EXPECT_NEAR(lift->getPosition().y - startY, 200.0f, 8.0f) << "at its upper stop";
    EXPECT_NEAR(lift->getPosition().x, startX, 4.0f) << "held to the shaft";
    int frameAbove = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        frameAbove += ball->hasEnabledStrand() && ball->getPosition().y > 240.0f ? 1 : 0;
    }
    EXPECT_EQ(frameAbove, frame) << "the whole frame rode up in the lift";
}

// The level's own moves, played through: the bridge from the frame across the deck, loaded by
// the embers and struts that climb on, hangs from the bollards, so the loose frame it starts
// from stays standing in the lift, between its rails, however much climbs past.
TEST_F(SortingMachinePlayTest, TheFrameStaysInTheLiftUnderTheLoadedBridge) {
    LevelModel* level = model->getLevel();
    std::vector<NolpBall*> frame;
    for (int i = 0; i < level->getBallCount(); ++i) {
        if (level->getBall(i)->hasEnabledStrand()) {
            frame.push_back(level->getBall(i));
        }
    }
    ASSERT_GE(frame.size(), 3u) << "the level starts with a frame";
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(gameflow::movesOf("GeneticSortingMachine").string(), &error)) << error;
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    for (const MoveScript::Move& move : script.getMoves()) {
        ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error;
    }
    PhysTesk::Body* lift = world->getBodyById("lift");
    ASSERT_NE(lift, nullptr);
    const TeskLib::Vector2 floor = lift->getPosition();
    for (size_t i = 0; i < frame.size(); ++i) {
        const TeskLib::Vector2 at = frame[i]->getPosition();
        EXPECT_LT(std::abs(at.x - floor.x), 106.0f) << "frame ball " << i << " between the rails";
        EXPECT_GT(at.y, floor.y) << "frame ball " << i << " above the lift's floor";
        EXPECT_LT(at.y, floor.y + 130.0f) << "frame ball " << i << " standing, not lifted out";
    }
}

// Tied on, a balloon's antigravity turns the gravity field's pull (the field keeps antigravity)
// into a lift: it floats up above the ball it is tied to. The level's own moves up to the
// balloon build the reach it is tied to.
TEST_F(SortingMachinePlayTest, ATiedBalloonFloatsAgainstGravity) {
    PhysTesk::ForceField* gravity = world->getForceFieldById("gravity");
    ASSERT_NE(gravity, nullptr);
    EXPECT_TRUE(gravity->getAntigrav());
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(gameflow::movesOf("GeneticSortingMachine").string(), &error)) << error;
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    NolpBall* balloon = nullptr;
    for (const MoveScript::Move& move : script.getMoves()) {
        ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error;
        if (move.kind == MoveScript::Move::DRAG && move.type == "Lofty") {
            balloon = lastOfType("Lofty", true);
            break;
        }
    }
    ASSERT_NE(balloon, nullptr) << "the balloon is tied on";
    EXPECT_TRUE(balloon->isAntigravActive());
    update(50);
    NolpStrand* rope = balloon->getStrand(0);
    ASSERT_NE(rope, nullptr);
    NolpBall* other = rope->getOtherBall(balloon);
    ASSERT_NE(other, nullptr);
    EXPECT_GT(balloon->getPosition().y, other->getPosition().y + 40.0f)
        << "it floats above the ball it is tied to";
}

// A beauty holds no balls, so the hopper's grate never pops it; its touch is the machine's cue:
// the theme fades out, the other tune fades in as a loop, and only once however long it lies
// there.
TEST_F(SortingMachinePlayTest, ABeautyInTheHopperChangesTheTuneOnce) {
    update(300);
    EXPECT_TRUE(tunes.log.empty());
    ASSERT_NO_FATAL_FAILURE(play("drag Beauty 176 380"));
    update(200);
    const std::vector<std::string> expected = {std::string("fadeOut ") + kTheme,
                                               std::string("fadeIn ") + kAlternate + " loop"};
    std::vector<std::string> fades;
    for (const std::string& entry : tunes.log) {
        if (entry.find("other") == std::string::npos) {
            fades.push_back(entry);
        }
    }
    EXPECT_EQ(fades, expected);
    NolpBall* beauty = lastOfType("Beauty", false);
    ASSERT_NE(beauty, nullptr);
    EXPECT_NE(beauty->getState(), NolpBall::DYING) << "the grate does not kill it";
}

// The bridge as the level's moves build it: the frame's top tied to the bollard on the shaft's
// post, a triangle over them, and the bollard tied down to the frame's corner. The next ember
// goes out over the deck beyond that bollard, in line with the stretch from the bollard down to
// the frame's corner: that pair is joined already, so it closes a triangle with the bollard and
// the one before. (Before the bollard is tied down, an ember let go there becomes that strand.)
TEST_F(SortingMachinePlayTest, AnEmberLetGoBeyondTheBollardJoinsTheBridge) {
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    ASSERT_NO_FATAL_FAILURE(playMoves(8, player)); // up to the bollard tied to the frame
    LevelModel* level = model->getLevel();
    const int strandsBefore = level->getStrandCount();
    ASSERT_NO_FATAL_FAILURE(play("drag Ember -62 355", &player));
    NolpBall* taken = const_cast<NolpBall*>(player.getLastTaken());
    ASSERT_NE(taken, nullptr);
    ASSERT_TRUE(inLevel(taken)) << "the ember let go is gone from the level";
    EXPECT_LT((taken->getPosition() - TeskLib::Vector2(-62.0f, 355.0f)).length(), 40.0f)
        << "it stands where it was let go";
    int strands = 0;
    for (int i = 0; i < taken->getStrandCount(); ++i) {
        strands += taken->getStrand(i)->isEnabled() ? 1 : 0;
    }
    EXPECT_EQ(strands, 2);
    EXPECT_EQ(level->getStrandCount(), strandsBefore + 2);
    EXPECT_TRUE(taken->hasStrandTo(nearestOfType("Peg", TeskLib::Vector2(-122.0f, 314.0f))));
}

// Left alone for three minutes, the deck's embers stay in their bay and the sleeping struts in
// their row on the roof: nothing climbs the cabinet's side.
TEST_F(SortingMachinePlayTest, LeftAloneTheDeckKeepsItsEmbersAndTheRoofItsStruts) {
    // The deck's embers are the loose ones; the frame's have strands from the start.
    std::vector<NolpBall*> embers;
    std::vector<std::pair<NolpBall*, float>> struts;
    LevelModel* level = model->getLevel();
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        if (ball->getType()->name == "Ember" && !ball->hasStrands()) {
            embers.push_back(ball);
        } else if (ball->getType()->name == "Strut") {
            struts.emplace_back(ball, ball->getPosition().x);
        }
    }
    ASSERT_EQ(embers.size(), 12u);
    ASSERT_EQ(struts.size(), 4u);
    update(3 * 60 * 50);
    for (size_t i = 0; i < embers.size(); ++i) {
        ASSERT_TRUE(inLevel(embers[i])) << "ember " << i + 1;
        const TeskLib::Vector2 at = embers[i]->getPosition();
        EXPECT_TRUE(at.x > -116.0f && at.x < 20.0f && at.y > 40.0f && at.y < 200.0f)
            << "ember " << i + 1 << " at " << at.x << "," << at.y << ", out of the deck";
    }
    for (size_t i = 0; i < struts.size(); ++i) {
        ASSERT_TRUE(inLevel(struts[i].first)) << "strut " << i + 1;
        const TeskLib::Vector2 at = struts[i].first->getPosition();
        EXPECT_NEAR(at.x, struts[i].second, 8.0f) << "strut " << i + 1 << " left its place";
        EXPECT_TRUE(at.y > 200.0f && at.y < 230.0f)
            << "strut " << i + 1 << " at " << at.x << "," << at.y << ", off the roof";
    }
}

// The beauty dropped into the hopper stays there through the whole play: the reach built out
// over the hopper from its bollard does not lure it up onto a strand, and once the reach opens
// the pipe, whose pull takes every other loose ball of the level, it still lies on the grate.
TEST_F(SortingMachinePlayTest, TheBeautyDroppedInTheHopperLiesThereAtTheEndOfThePlay) {
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(gameflow::movesOf("GeneticSortingMachine").string(), &error)) << error;
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    NolpBall* dropped = nullptr; // followed only once it is known to be in the level
    for (const MoveScript::Move& move : script.getMoves()) {
        ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error;
        if (move.kind == MoveScript::Move::DRAG && move.type == "Beauty" && dropped == nullptr) {
            dropped = const_cast<NolpBall*>(player.getLastTaken());
        }
    }
    ASSERT_NE(dropped, nullptr) << "the moves drop a beauty";
    ASSERT_TRUE(model->getLevel()->getExitSuction().isOpen()) << "the reach opened the pipe";
    ASSERT_TRUE(inLevel(dropped)) << "the pipe took the hopper's beauty";
    const TeskLib::Vector2 at = dropped->getPosition();
    // Between the hopper's walls (x 140 .. 212), above its grate and below the walls' tops.
    EXPECT_TRUE(at.x > 140.0f && at.x < 212.0f && at.y > 216.0f && at.y < 290.0f)
        << "the beauty at " << at.x << "," << at.y << ", out of the hopper";
    EXPECT_FALSE(dropped->hasEnabledStrand());
}

// The struts asleep on the roof, as the level's text has them: the bridge laid by the level's
// moves wakes them as it nears, those that do not jump onto it walk off the roof's left edge
// down into the deck, and every one climbs on from there with the embers.
TEST_F(SortingMachinePlayTest, TheStrutsWakeAndClimbOnSomeByWayOfTheDeck) {
    LevelModel* level = model->getLevel();
    std::vector<NolpBall*> struts;
    for (int i = 0; i < level->getBallCount(); ++i) {
        if (level->getBall(i)->getType()->name == "Strut") {
            struts.push_back(level->getBall(i));
        }
    }
    ASSERT_EQ(struts.size(), 4u);
    std::vector<bool> climbed(struts.size(), false);
    std::vector<bool> inDeck(struts.size(), false);
    gameflow::MovePlayer player(*input, *model, [&] {
        update();
        for (size_t i = 0; i < struts.size(); ++i) {
            // Followed only while in the level: one that reached the pipe has left it.
            if (struts[i] != nullptr && inLevel(struts[i])) {
                climbed[i] = climbed[i] || struts[i]->getState() == NolpBall::CLIMBING;
                const TeskLib::Vector2 at = struts[i]->getPosition();
                inDeck[i] = inDeck[i] || (at.x < 20.0f && at.y < 200.0f);
            } else {
                struts[i] = nullptr;
            }
        }
    });
    ASSERT_NO_FATAL_FAILURE(playMoves(-1, player));
    int throughTheDeck = 0;
    for (size_t i = 0; i < struts.size(); ++i) {
        EXPECT_TRUE(climbed[i]) << "strut " << i + 1 << " never climbed the bridge";
        throughTheDeck += inDeck[i] ? 1 : 0;
    }
    EXPECT_GE(throughTheDeck, 1) << "no strut walked off the roof into the deck";
}

} // namespace

// Embers let go over the hopper one at a time, five seconds apart, brought over the cabinet's
// roof as a player's hand brings them and let go high over it, or low down beside the beauty, at
// once or after a short rest: the beauty stays on the grate and is never shot off it. An ember
// driven into the narrowing gap between the beauty and a wall, by the grate's strong draw or by
// its own walking motor, wedges there, sinks deep into the beauty and fires it through the other
// wall; in the hopper nothing walks.
TEST_F(SortingMachinePlayTest, AnEmberLetGoOverTheHoppersBeautyNeverWedgesBesideIt) {
    update(300);
    ASSERT_NO_FATAL_FAILURE(play("drag Beauty 178 385"));
    update(200);
    NolpBall* beauty = nearestOfType("Beauty", TeskLib::Vector2(176.0f, 240.0f));
    ASSERT_NE(beauty, nullptr);
    LevelModel* level = model->getLevel();
    Tesk::Camera* camera = level->getScene()->getCamera();
    auto pointAt = [&](float x, float y) {
        const TeskLib::Vector2 s = camera->worldToScreen(TeskLib::Vector2(x, y), 0.0f);
        input->move(0, s.x, s.y);
    };
    // The radii of the two types (their shapes' diameters are 48 and 30); soft contacts under the
    // draw let a ball lying on another sink in by a point or two.
    const float touching = 24.0f + 15.0f;
    struct Drop {
        float x, y;
        int rest;
    };
    for (const Drop& drop :
         {Drop{178, 345, 0}, Drop{178, 345, 5}, Drop{190, 285, 0}, Drop{166, 285, 2},
          Drop{192, 270, 0}, Drop{160, 270, 0}, Drop{186, 300, 2}, Drop{178, 280, 0}}) {
        NolpBall* ember = nullptr; // a free one in the deck's bay
        for (int i = 0; i < level->getBallCount() && ember == nullptr; ++i) {
            NolpBall* ball = level->getBall(i);
            const TeskLib::Vector2 at = ball->getPosition();
            if (ball->getType()->name == "Ember" && !ball->hasStrands() && at.x > -120.0f &&
                at.x < 20.0f && at.y < 200.0f) {
                ember = ball;
            }
        }
        ASSERT_NE(ember, nullptr) << "no ember left in the deck";
        const TeskLib::Vector2 from = ember->getPosition();
        pointAt(from.x, from.y);
        update(2);
        input->press(0);
        update(1);
        ASSERT_EQ(level->getHeldBall(0), ember);
        for (int i = 1; i <= 10; ++i) { // up above the roof, across, and down over the hopper
            pointAt(from.x, from.y + (400.0f - from.y) * float(i) / 10.0f);
            update(1);
        }
        for (int i = 1; i <= 10; ++i) {
            pointAt(from.x + (drop.x - from.x) * float(i) / 10.0f, 400.0f);
            update(1);
        }
        for (int i = 1; i <= 3; ++i) {
            pointAt(drop.x, 400.0f - (400.0f - drop.y) * float(i) / 3.0f);
            update(1);
        }
        update(drop.rest);
        ASSERT_EQ(level->getHeldBall(0), ember) << "the ember was lost on the way";
        input->release(0);
        float deepest = 0.0f;
        float fastest = 0.0f;
        std::string walked;
        for (int i = 0; i < 250; ++i) {
            update(1);
            ASSERT_TRUE(inLevel(beauty)) << "the beauty left the level";
            fastest = std::max(fastest, beauty->getLinearVelocity().length());
            for (int j = 0; j < level->getBallCount(); ++j) {
                NolpBall* ball = level->getBall(j);
                // Two seconds after the drop, past its blows and bounces: what is still sunk in
                // is wedged.
                if (i >= 100 && ball->getType()->name == "Ember") {
                    deepest = std::max(
                        deepest, touching - (ball->getPosition() - beauty->getPosition()).length());
                }
                // A walker turns under its motor: one lying between the beauty and a wall
                // rolls itself down into the gap, wedges there and fires the beauty out.
                const TeskLib::Vector2 p = ball->getPosition();
                if (ball != beauty && ball->getState() == NolpBall::WALKING && p.x > 140.0f &&
                    p.x < 212.0f && p.y > 216.0f && p.y < 300.0f) {
                    walked = " (let go at " + std::to_string(int(drop.x)) + "," +
                             std::to_string(int(drop.y)) + ")";
                }
            }
        }
        const std::string where =
            " (let go at " + std::to_string(int(drop.x)) + "," + std::to_string(int(drop.y)) + ")";
        EXPECT_LT(deepest, 3.0f) << "an ember sank that deep into the beauty" << where;
        EXPECT_EQ(walked, "") << "an ember walked in the hopper";
        EXPECT_LT(fastest, 15.0f) << "the beauty was shot off the grate" << where;
        const TeskLib::Vector2 at = beauty->getPosition();
        ASSERT_TRUE(at.x > 140.0f && at.x < 212.0f && at.y > 216.0f && at.y < 290.0f)
            << "the beauty at " << at.x << "," << at.y << ", out of the hopper" << where;
        pointAt(-300.0f, 400.0f);
        update(5);
    }
}

// However hard a beauty is flung down into the hopper, from wherever over it, it comes to rest on
// the grate: the hopper's still air takes the speed out of what falls in, before the grate, deep
// enough that nothing sinks far into it, has to. The flick is how far the hand moves down in each
// of the last three updates before it lets go (90 is a fast flick of the mouse).
TEST_F(SortingMachinePlayTest, ABeautyFlungIntoTheHopperComesToRestOnTheGrate) {
    struct Throw {
        float x, y, flick;
    };
    for (const Throw& t : {Throw{176, 550, 0}, Throw{150, 550, 0}, Throw{176, 550, 50},
                           Throw{165, 400, 60}, Throw{185, 500, 80}, Throw{195, 520, 70},
                           Throw{150, 520, 90}, Throw{203, 540, 100}, Throw{176, 540, 120}}) {
        const std::string where = " (held at " + std::to_string(int(t.x)) + "," +
                                  std::to_string(int(t.y)) + ", flicked " +
                                  std::to_string(int(t.flick)) + ")";
        ASSERT_NO_FATAL_FAILURE(startLevel("GeneticSortingMachine"));
        update(300);
        LevelModel* level = model->getLevel();
        Tesk::Camera* camera = level->getScene()->getCamera();
        auto pointAt = [&](float x, float y) {
            const TeskLib::Vector2 s = camera->worldToScreen(TeskLib::Vector2(x, y), 0.0f);
            input->move(0, s.x, s.y);
        };
        NolpBall* beauty = nearestOfType("Beauty", TeskLib::Vector2(330.0f, 40.0f));
        ASSERT_NE(beauty, nullptr);
        const TeskLib::Vector2 from = beauty->getPosition();
        pointAt(from.x, from.y);
        update(2);
        input->press(0);
        update(1);
        ASSERT_EQ(level->getHeldBall(0), beauty);
        for (int i = 1; i <= 20; ++i) {
            pointAt(from.x + (t.x - from.x) * float(i) / 20.0f,
                    from.y + (t.y - from.y) * float(i) / 20.0f);
            update(1);
        }
        update(40); // it hangs still under the hand
        for (int i = 1; i <= 3; ++i) {
            pointAt(t.x, t.y - t.flick * float(i));
            update(1);
        }
        input->release(0);
        // The hopper's walls stand up to 290: a beauty whose middle rises above 290 plus its
        // radius after it came down on the grate has bounced out of the hopper's hold.
        bool down = false;
        float highest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            update(1);
            ASSERT_TRUE(inLevel(beauty)) << "the beauty left the level" << where;
            const TeskLib::Vector2 at = beauty->getPosition();
            down = down || at.y < 250.0f;
            if (down) {
                highest = std::max(highest, at.y);
            }
        }
        EXPECT_LT(highest, 314.0f) << "the beauty bounced up off the grate" << where;
        const TeskLib::Vector2 at = beauty->getPosition();
        EXPECT_TRUE(at.x > 149.0f && at.x < 203.0f && at.y > 230.0f && at.y < 246.0f)
            << "the beauty lies at " << at.x << "," << at.y << ", not on the grate" << where;
        input->move(0, 0.0f, 0.0f);
        update(1);
    }
}
