/*
 * Turns mouse input and named messages into changes of the running level, and carries a level
 * through restart, skip, win and exit. Input handlers ask the flow for the current level at the
 * time of the event; messages go through a table to member handlers, which get the level, its name
 * and the sender. Most work is handed to the flow, partly at once and partly as queued script
 * steps, so the order of enqueue calls is the order the player sees. Both ways of finishing a
 * level share the mEnding flag, and read the profile's earlier state before they change it.
 */
#include "game/flow/LevelController.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/TextFormat.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TickableQueue.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/core/CameraMover.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/core/MessageSender.h"
#include "game/core/MessageWaiter.h"
#include "game/core/MouseButtonEnabler.h"
#include "game/core/MusicFader.h"
#include "game/core/Pause.h"
#include "game/core/Story.h"
#include "game/core/VisibilitySetter.h"
#include "game/flow/LevelFlow.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelSounds.h"
#include "game/levels/SignPost.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"
#include "physics/Joint.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// The greatest distance, in world units, between a ball and the "runmom" object at which
// showMomOrPopup still opens the conversation; a ball at exactly 300 counts as near.
const float kMomReach = 300.0f;
// Number of mouse slots, indexed 0 to 3, that the loops over the mice visit. A slot can be empty,
// so code that uses the device itself checks getMouse for null first.
const int kMice = 4;

// Without a level the name is empty, so callers can go on with a lookup by name instead of testing
// the level themselves.
std::string levelName(LevelModel* level) {
    return level != nullptr ? level->getLevelName() : std::string();
}

// Balls are searched for and released in world coordinates, while mouse events come in screen
// coordinates. With no level, scene or camera there is nothing to convert by, and the point comes
// back unchanged.
TeskLib::Vector2 toWorld(LevelModel* level, const TeskLib::Vector2& screen) {
    if (level == nullptr || level->getScene() == nullptr ||
        level->getScene()->getCamera() == nullptr) {
        return screen;
    }
    return level->getScene()->getCamera()->screenToWorld(screen, 0.0f);
}

// Checked casts of a message's source: a message may come from anything, or from nothing.
Tesk::ButtonGizmo* sourceButton(TeskLib::MessageSource* source) {
    return dynamic_cast<Tesk::ButtonGizmo*>(source);
}

// Gives null when the level, its scene or its world is missing, and also when the field of that id
// is not a linear one, so callers need a single null test.
PhysTesk::LinearForceField* linearField(LevelModel* level, const char* id) {
    if (level == nullptr || level->getScene() == nullptr ||
        level->getScene()->getWorld() == nullptr) {
        return nullptr;
    }
    return dynamic_cast<PhysTesk::LinearForceField*>(
        level->getScene()->getWorld()->getForceFieldById(id));
}

// A base-10 integer parameter of a button; 0 when absent or malformed.
int intParam(const Tesk::ButtonGizmo* button, const char* key) {
    auto it = button->getParams().find(key);
    if (it == button->getParams().end()) {
        return 0;
    }
    // strtol reads the leading digits and stops at the first other character: "12" and "12x" both
    // give 12, "x" gives 0.
    return static_cast<int>(std::strtol(it->second.c_str(), nullptr, 10));
}

// A string-table text; the id itself when the tables lack it.
Tesk::UString lookUp(const std::string& id) {
    Tesk::ResourceManager* resources =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager() : nullptr;
    if (resources != nullptr && resources->hasString(id)) {
        return resources->getString(id);
    }
    return Tesk::UString(id.c_str());
}

// Used for the button parameters that intParam later reads back. The longest 32-bit value,
// -2147483648, takes 11 characters and a terminator, which fits the 16-byte buffer.
std::string decimal(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

} // namespace

// Takes over the flow. The methods use mFlow without a null test, so it must be a real object for
// the controller's whole life.
LevelController::LevelController(std::unique_ptr<LevelFlow> flow) : mFlow(std::move(flow)) {
}

// Defined here, where LevelFlow is a complete type, because destroying the owned flow needs its
// full definition.
LevelController::~LevelController() = default;

// --- text formats ---

Tesk::UString LevelController::formatText(const std::string& id, const char* fallback, int count,
                                          int value0, int value1) {
    // Tries the translated format first and falls back to the built-in one when the text is
    // missing or does not accept count integers; both failures are logged. The fallback receives
    // both values whatever count says, so a fallback with one placeholder shows value0. For
    // example "%d:%02d" with 2 and 5 gives "2:05".
    Tesk::ResourceManager* resources =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager() : nullptr;
    Tesk::UString formatted;
    if (resources != nullptr && resources->hasString(id)) {
        if (Tesk::TextFormat::formatInts(&formatted, resources->getString(id).toUtf8(), count,
                                         value0, value1)) {
            return formatted;
        }
        TeskLib::logLine("WARNING: format text \"%s\" does not take %d integer(s)\n", id.c_str(),
                         count);
    } else {
        TeskLib::logLine("WARNING: format text \"%s\" is missing\n", id.c_str());
    }
    return Tesk::UString::format(fallback, value0, value1);
}

// --- mouse and keys ---

bool LevelController::onMouseDown(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button, int) {
    if (mFlow->isInputDisabled()) {
        return true;
    }
    LevelModel* level = mFlow->getLevel();
    if (level != nullptr && mouse != nullptr && level->getHeldBall(mouse->getIndex()) != nullptr) {
        // A hand that already holds a ball presses for what is under it, never for a ball: the
        // held ball stays its hovered ball and would be taken up again, and while the left
        // button holds it a click can only be another button. Either way the press goes to the
        // object there (a sign post makes the hand let go and shows its text).
        return true;
    }
    if (button != 0) {
        return false;
    }
    if (level == nullptr || mouse == nullptr) {
        return true;
    }
    const int cursor = mouse->getIndex();
    const TeskLib::Vector2 p = toWorld(level, position);
    // A whistle starts only on empty ground: neither ball search may find anything at the world
    // point, and the flow may have no object at the screen point. The two searches differ in their
    // third and fourth flags. The hand gets the press afterwards in either case, and its answer is
    // the one returned.
    if (level->getHand().findBallAt(true, true, true, true, false, p) == nullptr &&
        mFlow->objectAt(position) == nullptr &&
        level->getHand().findBallAt(true, true, false, false, false, p) == nullptr) {
        level->startWhistle(cursor);
    }
    return level->getHand().mouseDown(cursor);
}

bool LevelController::onMouseUp(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button, int) {
    if (mFlow->isInputDisabled() || button != 0 || mouse == nullptr) {
        return true;
    }
    // The ball is let go with attach set, as an ordinary drop, before the whistle of the same
    // cursor is stopped. Other buttons do nothing here, since holding and whistling both start
    // with button 0.
    releaseBall(mouse->getIndex(), position, true);
    if (mFlow->getLevel() != nullptr) {
        mFlow->getLevel()->stopWhistle(mouse->getIndex());
    }
    return true;
}

// Takes a screen position and converts it for the level. The attach flag separates a drop by the
// player (true, from onMouseUp) from a forced release (false, from onNukeTolvTower).
void LevelController::releaseBall(int cursor, const TeskLib::Vector2& position, bool attach) {
    LevelModel* level = mFlow->getLevel();
    if (level != nullptr) {
        level->releaseBall(cursor, toWorld(level, position), attach);
    }
}

bool LevelController::onMouseWheel(Tesk::Mouse*, int delta) {
    Tesk::Camera* camera = mFlow->getCamera();
    if (camera != nullptr) {
        // Moves the target 10 units per event, whatever the size of delta, and keeps it between
        // -10 and 10. From 0 a scroll up gives 10, a second one gives 20 and is cut back to 10,
        // and a scroll down returns to 0. The horizontal target is set to 0 each time.
        float y = camera->getTarget().y + (delta >= 1 ? 10.0f : -10.0f);
        y = std::min(10.0f, std::max(-10.0f, y));
        camera->setTarget(TeskLib::Vector2(0.0f, y));
    }
    return true;
}

bool LevelController::onMouseLeave(Tesk::Mouse* mouse) {
    LevelModel* level = mFlow->getLevel();
    Tesk::Camera* camera = mFlow->getCamera();
    // The camera drifts back to the origin when the pointer leaves, unless that cursor is holding
    // a ball: then the view stays with the drag.
    if (mouse != nullptr && level != nullptr && camera != nullptr &&
        level->getHeldBall(mouse->getIndex()) == nullptr) {
        camera->setDestination(TeskLib::Vector2(0.0f, 0.0f));
    }
    return true;
}

bool LevelController::onKeyUp(unsigned int character, int) {
    // The strand rules do not change with these keys: they only say so in the log.
    if (!mFlow->isFreeCameraMode()) {
        if (character == '1') {
            TeskLib::logLine("double strands enabled\n");
        } else if (character == '2') {
            TeskLib::logLine("single strands enabled\n");
        }
    }
    return true;
}

// --- restarting and ending ---

void LevelController::restartLevel() {
    LevelModel* level = mFlow->getLevel();
    mFlow->closeSkipLevelDialog();
    if (level != nullptr) {
        level->setStopped(true);
    }
    // The name is copied out as a string before the flow clears its script and starts the level
    // anew, so playLevel does not depend on the old level object.
    const std::string name = levelName(level);
    TeskLib::logLine("restarting level '%s'\n", name.c_str());
    mFlow->clearUndoPoints();
    // The old script is cleared before the music fade is queued; the other way round the clearing
    // could take the new step with it.
    mFlow->clearScript();
    mFlow->closeGameMenu();
    mFlow->setGameMenuAllowed(false);
    mFlow->enqueue(new MusicFader(false, true, 1.0f));
    mFlow->playLevel(name, true);
}

// Rewards only what goes beyond both the level's goal and the player's earlier best, so replaying
// with the same result earns nothing. With 20 collected, 12 required and a best of 15, the
// differences are 8 and 5, and 5 balls are added; with 10 collected the first difference is -2 and
// the count becomes 0. It has to run before keepResult hands the new count to the profile, or the
// best would already include this run.
int LevelController::awardExtraBalls() {
    LevelModel* level = mFlow->getLevel();
    PlayerProfile* profile = mFlow->getProfile();
    if (level == nullptr || profile == nullptr) {
        return 0;
    }
    const int collected = level->getBallsCollected();
    const int beyondGoal = collected - level->getBallsRequired();
    const int beyondBest = collected - profile->getLevelBalls(levelName(level));
    const int count = std::max(0, std::min(beyondGoal, beyondBest));
    for (int i = 0; i < count; ++i) {
        profile->addRandomTowerBall("Drained", GameServices::random());
    }
    // Adds to the count already there, so new balls from earlier levels that are still pending are
    // kept.
    profile->setNewBallCount(profile->getNewBallCount() + count);
    return count;
}

void LevelController::moveCameraToEnd() {
    LevelModel* level = mFlow->getLevel();
    // A level without an end position for the camera queues nothing, and the view stays where it
    // is while the end sequence starts.
    if (level != nullptr && level->getCameraEnd() != nullptr) {
        const TeskLib::Vector2 end = *level->getCameraEnd();
        mFlow->enqueue(
            new CameraMover(level->getScene(), end.x, end.y, 1.5f, level->getCameraEndZoom()));
    }
}

// Queues the chapter's cutscenes and the state that follows them. The marker is used without a
// null test, so the caller must know that the level has an island entry; goOn checks this before
// calling.
void LevelController::chapterEnd(const std::string& name, int nextState) {
    IslandLevelMarker* marker = mFlow->getIslandLevel(name);
    if (mFlow->getLevel() != nullptr) {
        mFlow->getLevel()->stopAllWhistles();
    }
    mFlow->enqueueChapterEnd(marker->getCutsceneLeadIn(), marker->getCutsceneChapterEnd(),
                             marker->getCutsceneLeadOut(), nextState, Story::isFinale(name));
    // The unlocking state is a passing one: the plain island map is queued right behind it, so
    // that the game comes to rest there.
    if (nextState == GameState::ISLAND_MAP_UNLOCKING) {
        mFlow->enqueueState(GameState::ISLAND_MAP);
    }
}

LevelController::Result LevelController::measureResult(LevelModel* level) const {
    Result result;
    result.balls = level != nullptr ? level->getBallsCollected() : 0;
    result.moves = mFlow->getMoveCounter();
    // Elapsed time is the flow's clock minus the level's start time; without a level the start
    // counts as 0. The whole seconds are cut off, not rounded: 125.9 becomes 125, and this is the
    // figure used for the profile, the goal check and the end texts.
    result.time = mFlow->getRealTime() - (level != nullptr ? level->getStartTime() : 0.0f);
    result.seconds = static_cast<int>(result.time);
    return result;
}

// Gives the result to two places: the profile's statistics and the parameters of the tank's flush
// button. The button carries the numbers until the player clicks it, when onSubmitAndFlush reads
// the same three keys back, so the key names must agree in both places.
void LevelController::keepResult(LevelModel* level, const std::string& name, const Result& result) {
    if (PlayerProfile* profile = mFlow->getProfile()) {
        profile->updateLevelStats(name, result.balls, result.moves, result.seconds);
    }
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    Tesk::ButtonGizmo* flush =
        tank != nullptr ? tank->findAs<Tesk::ButtonGizmo>("button_flush") : nullptr;
    if (flush != nullptr) {
        Tesk::ButtonGizmo::Params params;
        params["balls"] = decimal(result.balls);
        params["moves"] = decimal(result.moves);
        params["time"] = decimal(result.seconds);
        flush->setParams(&params);
    }
}

// Ends a level by the continue button or by a skip. It first lets the scene go and records the
// result, then queues what the player will see, and last updates the profile and saves. The queued
// steps run later, so by then the profile already holds the new state.
void LevelController::finishLevel(const std::string& name, bool skipped) {
    // A second finish, by this route or by criteria, is ignored; otherwise balls would be awarded
    // and the end sequence queued twice.
    if (mEnding) {
        return;
    }
    mEnding = true;
    LevelModel* level = mFlow->getLevel();
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    if (tank != nullptr && tank->getWorld() != nullptr) {
        PhysTesk::Joint* chain = tank->getWorld()->getJointById("chainTopJoint");
        if (chain != nullptr) {
            // The world gives up the joint before it is deleted, so that it keeps no pointer to
            // freed memory. After removal the joint belongs to this code.
            tank->getWorld()->removeJoint(chain);
            delete chain;
        }
        // The drag that calms the hanging chain's swing would let it sink for half a minute,
        // its clicked continue button in view all along: let go, it falls out of sight.
        if (PhysTesk::ForceField* drag = tank->getWorld()->getForceFieldById("chainDrag")) {
            drag->setEnabled(false);
        }
    }
    if (level != nullptr && level->getScene() != nullptr) {
        for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
            // Compares just the first 8 characters, so "signpost", "signpost1" and the like match
            // and a shorter id does not. The cast then rejects objects that have such an id but
            // are not sign posts.
            if (object->getId().compare(0, 8, "signpost") == 0) {
                if (SignPost* sign = dynamic_cast<SignPost*>(object)) {
                    sign->markRead();
                }
            }
        }
    }
    // Whatever script was still running is dropped here, before the first enqueue below, so the
    // end sequence starts on an empty queue and is not cleared itself.
    mFlow->clearScript();
    IslandLevelMarker* marker = mFlow->getIslandLevel(name);
    PlayerProfile* profile = mFlow->getProfile();
    // The full sequence needs a real win and a marker that does not switch it off. A level without
    // an island entry has no marker and still shows it.
    const bool showEnd = !skipped && !(marker != nullptr && marker->skipEolSequence);
    if (showEnd && level != nullptr) {
        level->setLetterboxed(true, false);
    }
    // The award and the old flag describe the profile as it was before this run. Both must be
    // taken before keepResult and completeLevel change it: old later decides between a first win
    // and a replay.
    const int extra = awardExtraBalls();
    const bool old = profile != nullptr && profile->isLevelCompleted(name);
    mFlow->moveAllPipeBallsToTank();
    mFlow->hideTank();

    // Read before this run's numbers reach the profile. Together with ocdNow it tells a goal met
    // for the first time, which is passed on as newOcd, from one met again.
    const bool ocdBefore = profile != nullptr && profile->hasOcd(-1, name);
    const Result result = measureResult(level);
    const int balls = result.balls;
    const int moves = result.moves;
    const int seconds = result.seconds;
    const bool ocdNow = profile != nullptr && profile->checkOcd(-1, name, balls, moves, seconds);
    if (!skipped) {
        keepResult(level, name, result);
    }
    if (skipped) {
        // A skip collects nothing and wins nothing: logged as a finish with "balls=0", it read
        // as a level won with no ball.
        TeskLib::logLine("skipped level '%s': moves=%d, time=%0.0f\n", name.c_str(), moves,
                         double(result.time));
    } else {
        TeskLib::logLine("finished level '%s': balls=%d, moves=%d, time=%0.0f\n", name.c_str(),
                         balls, moves, double(result.time));
    }

    // One table of replacement texts is built once and handed to each movie of the end sequence,
    // so the figures stay the same from one movie to the next.
    LevelFlow::TextTable texts;
    if (showEnd) {
        moveCameraToEnd();
        // The mice go off at once, while the steps that turn them on again are queued, so clicks
        // are possible only when the script reaches those steps.
        mFlow->setMiceEnabled(false, true);
        // Splits the whole seconds into minutes and seconds: 125 gives 125 / 60 = 2 and 125 % 60 =
        // 5, shown as "2:05" by the fallback format.
        texts["STAT_TIME"] =
            formatText("EOL_TIME_FORMAT", "%d:%02d", 2, seconds / 60, seconds % 60);
        texts["STAT_MOVES"] = formatText("EOL_MOVES_FORMAT", "%d", 1, moves);
        texts["STAT_COLLECTED"] = formatText("EOL_COLLECTED_FORMAT", "%d", 1, balls);
        texts["STAT_GOAL"] = formatText("EOL_GOAL_FORMAT", "%d", 1,
                                        level != nullptr ? level->getBallsRequired() : 0);
        texts["STAT_EXTRACREDIT"] = formatText("EOL_EXTRACREDIT_FORMAT", "%d", 1, extra);
        // When the goal was not met its line is replaced by an empty text. When it was met the
        // entry is left out of the table altogether.
        if (!ocdNow) {
            texts["OCD_CRITERIA_EOL_TEXT"] = Tesk::UString();
        }
        mFlow->enqueueMovie("eol_1_in", texts, nullptr);
        mFlow->enqueueMovie("eol_2_fillwait", texts, mFlow->makeEolTankFiller());
        mFlow->enqueueMovie("eol_2.5_statsin", texts, nullptr);
        mFlow->enqueueMovie("eol_3_handleup", texts, nullptr);
        // Input comes back just for the wait below: the enablers sit between the handle movie and
        // the click movie, and a matching set of disablers follows the click.
        for (int mouse = 0; mouse < kMice; ++mouse) {
            mFlow->enqueue(new MouseButtonEnabler(mFlow->getMouse(mouse), true));
        }
        mFlow->enqueue(new VisibilitySetter(tank, "submit_level_stats", true));
        // The script stops here until the "flush" message, which onSubmitAndFlush sends after
        // passing on the statistics. Without that message the steps queued below would not be
        // reached.
        mFlow->enqueueMovie("eol_4_waitclick", texts, new MessageWaiter("flush"));
        mFlow->enqueue(new VisibilitySetter(tank, "submit_level_stats", false));
        for (int mouse = 0; mouse < kMice; ++mouse) {
            mFlow->enqueue(new MouseButtonEnabler(mFlow->getMouse(mouse), false));
        }
        mFlow->enqueueMovie("eol_5_handlepull", texts, nullptr);
        // The same movie as for filling runs again, this time with the flusher as its companion
        // step in place of the filler.
        mFlow->enqueueMovie("eol_2_fillwait", texts, mFlow->makeEolTankFlusher());
    } else {
        mFlow->setMiceEnabled(false, true);
    }
    mFlow->enqueue(new MusicFader(false, true, 1.0f));
    if (showEnd) {
        mFlow->enqueueMovie("eol_6_travel", texts, nullptr);
    }

    // goOn returns true when a chapter cutscene takes over, and then the island movie would be out
    // of place. Without the end sequence there is no such movie either, and goOn is asked to fade
    // back instead.
    if (!goOn(name, old, true, !showEnd) && showEnd) {
        mFlow->enqueueMovie("eol_7_islandin", texts, nullptr);
    }
    // Both branches above left the mice off, so the enabling is queued for skips and wins alike,
    // behind the transition to the next state.
    for (int mouse = 0; mouse < kMice; ++mouse) {
        mFlow->enqueue(new MouseButtonEnabler(mFlow->getMouse(mouse), true));
    }
    // Uses the old flag taken before the profile is updated; asking the profile again after
    // completeLevel would make a first win look like a replay.
    enqueueUnlocks(name, old, skipped, ocdNow && !ocdBefore);
    if (profile != nullptr) {
        // A skip is recorded as a skip, and a win marks the level complete only the first time.
        // The statistics of a repeated win were already passed on by keepResult.
        if (skipped) {
            profile->skipLevel(name);
        } else if (!old) {
            profile->completeLevel(name);
        }
    }
    // Sent immediately, not queued, so listeners hear of the completion before the end sequence
    // has played.
    if (marker != nullptr && !marker->oncomplete.empty() && TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->send(marker->oncomplete);
    }
    mFlow->clearUndoPoints();
    // Saved last, so that the statistics, the awarded balls and the completion all go into the
    // same save.
    mFlow->saveStore();
}

// Ends a level whose story is over without the end sequence: no extra balls are awarded, no
// statistics movie is shown, and the script goes straight to the next state. With noCutscene the
// chapter's cutscenes are passed over as well.
void LevelController::finishLevelByCriteria(EndCriteria*, const std::string& name,
                                            bool noCutscene) {
    if (mEnding) {
        return;
    }
    mEnding = true;
    LevelModel* level = mFlow->getLevel();
    mFlow->clearScript();
    mFlow->hideTank();
    const Result result = measureResult(level);
    TeskLib::logLine("finished level '%s': moves=%d, time=%0.0f (end criteria met)\n", name.c_str(),
                     result.moves, double(result.time));
    mFlow->setMiceEnabled(false, true);
    mFlow->enqueue(new MusicFader(false, true, 1.0f));

    IslandLevelMarker* marker = mFlow->getIslandLevel(name);
    PlayerProfile* profile = mFlow->getProfile();
    const bool old = profile != nullptr && profile->isLevelCompleted(name);
    goOn(name, old, !noCutscene, false);
    // Queued behind the transition, so the message that brings the mouse back goes out only after
    // the steps from goOn have had their turn.
    mFlow->enqueue(new MessageSender("enablemouse"));

    const bool ocdBefore = profile != nullptr && profile->hasOcd(-1, name);
    keepResult(level, name, result);
    // Submitted directly, because this ending queues no wait for the flush button, whose click
    // sends the figures after finishLevel.
    mFlow->submitLevelStats(name, result.balls, result.moves, result.seconds);
    const bool ocdNow = profile != nullptr &&
                        profile->checkOcd(-1, name, result.balls, result.moves, result.seconds);
    enqueueUnlocks(name, old, false, ocdNow && !ocdBefore);
    if (profile != nullptr) {
        profile->completeLevel(name);
    }
    if (marker != nullptr && !marker->oncomplete.empty() && TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->send(marker->oncomplete);
    }
    mFlow->clearUndoPoints();
    mFlow->saveStore();
}

bool LevelController::isChaptersLastLevel(const std::string& name) {
    const std::string last = mFlow->getLastIslandLevel();
    // An empty answer means there is no last level. Without the first test, a missing level, whose
    // name is also empty, would count as the last one.
    return !last.empty() && name == last;
}

// Chooses where the game goes after a level, and returns true only if a chapter cutscene was
// queued. With a cutscene, the first win of the last level leads to the world, any replay to the
// island map, and any other first win to the unlocking map. Without one, the last level leads to
// the world even on a replay, another replay returns to the map at that level, and a first win
// goes to the map. The fadeBack flag matters just for that plain replay.
bool LevelController::goOn(const std::string& name, bool old, bool cutscene, bool fadeBack) {
    IslandLevelMarker* marker = mFlow->getIslandLevel(name);
    const bool isLast = isChaptersLastLevel(name);
    if (cutscene && marker != nullptr && marker->hasCutscene()) {
        chapterEnd(name, isLast && !old
                             ? GameState::WORLD
                             : (old ? GameState::ISLAND_MAP : GameState::ISLAND_MAP_UNLOCKING));
        return true;
    }
    if (isLast) {
        mFlow->goToWorld(false, false);
    } else if (old) {
        mFlow->returnToIslandMap(name, fadeBack);
    } else {
        mFlow->goToIslandMap(false);
    }
    return false;
}

void LevelController::enqueueUnlocks(const std::string& name, bool old, bool skipped, bool newOcd) {
    // Unlocks need an island entry: a level from the command line or a tower level has none.
    if (mFlow->getIslandLevel(name) == nullptr) {
        return;
    }
    // The island opens once, when its last level is first won; a replay unlocks as any level.
    if (isChaptersLastLevel(name) && !old) {
        mFlow->enqueueIslandUnlock(name);
    } else {
        mFlow->enqueueLevelUnlock(name, skipped, newOcd);
    }
}

void LevelController::removeTermsPopup() {
    mFlow->removePopup("termsandconditionspopup");
}

// --- messages ---

// The messages of the level's buttons, dialogs and scripts, each with its handler; a message
// not in the table is not the level's. Handlers return early where the game's state refuses them.
const std::map<std::string, LevelController::MessageHandler>& LevelController::messageHandlers() {
    // Built once, on the first call, and shared by later ones. Keys are matched exactly, including
    // case, and a new message needs an entry here besides its handler.
    static const std::map<std::string, MessageHandler> handlers = {
        {"continue", &LevelController::onContinue},
        {"quit", &LevelController::onQuit},
        {"backtoisland", &LevelController::onBackToIsland},
        {"restartlevel", &LevelController::onRestartLevel},
        {"restartlevelrightnow", &LevelController::onRestartLevelRightNow},
        {"skiplevel", &LevelController::onSkipLevel},
        {"restartlevelyes", &LevelController::onRestartLevelYes},
        {"restartlevelno", &LevelController::onRestartLevelNo},
        {"pause", &LevelController::onPause},
        {"resume", &LevelController::onResume},
        {"resumegame", &LevelController::onResumeGame},
        {"zoomout", &LevelController::onZoomOut},
        {"update_submit_level_stats", &LevelController::onUpdateSubmitLevelStats},
        {"submit_and_flush", &LevelController::onSubmitAndFlush},
        {"toggle_game_menu", &LevelController::onToggleGameMenu},
        {"open_nuke_cover", &LevelController::onOpenNukeCover},
        {"close_nuke_cover", &LevelController::onCloseNukeCover},
        {"nuke_tolv_tower", &LevelController::onNukeTolvTower},
        {"deliverance_antigrav", &LevelController::onDeliveranceAntigrav},
        {"showmom", &LevelController::onShowMom},
        {"hidemom", &LevelController::onHideMom},
        {"askmom", &LevelController::onAskMom},
        {"MOM_COOKIES_5", &LevelController::onMomCookies5},
        {"MOM_DESTROY_11", &LevelController::onMomDestroy11},
        {"showtermsandconditions", &LevelController::onShowTermsAndConditions},
        {"accepttermsandconditions", &LevelController::onAcceptTermsAndConditions},
        {"hidetolvpopup", &LevelController::onHideTolvPopup},
        {"undeleteconfirm", &LevelController::onUndeleteConfirm},
        {"undeletenow", &LevelController::onUndeleteNow},
        {"undeletecancel", &LevelController::onUndeleteCancel},
        {"hidecomecloserpopup", &LevelController::onHideComeCloserPopup},
        {"showocdcriteria", &LevelController::onShowOcdCriteria},
        {"hideocdcriteria", &LevelController::onHideOcdCriteria},
        {"hidemomtolvdestroyedpopup", &LevelController::onHideMomTolvDestroyedPopup},
        {"setlevelstarttime", &LevelController::onSetLevelStartTime},
    };
    return handlers;
}

void LevelController::messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                      void*) {
    const auto handler = messageHandlers().find(message);
    if (handler == messageHandlers().end()) {
        return;
    }
    // The level is looked up when the message arrives and may be null, in which case the name is
    // empty. The source may be null too, so handlers test what they use.
    LevelModel* level = mFlow->getLevel();
    (this->*handler->second)(Received{level, levelName(level), source});
}

void LevelController::onContinue(const Received& m) {
    // Tested before anything else, so a second click neither logs again nor ends a start-level run
    // in the middle of an ending.
    if (mEnding) {
        return;
    }
    TeskLib::logLine("---> continue button clicked\n");
    // A run begun with a start level ends as a whole here; the level is not finished through the
    // usual sequence and nothing is recorded by this controller.
    if (mFlow->getStartLevel() != nullptr) {
        mFlow->endStartLevelRun();
        return;
    }
    if (m.level != nullptr) {
        m.level->stopAllWhistles();
        // finishLevel does not set this mark itself, yet onSubmitAndFlush refuses to work without
        // it. It must be set before the end sequence starts, or the flush button would have no
        // effect.
        m.level->setLevelEnding(true);
    }
    finishLevel(m.name, false);
}

void LevelController::onQuit(const Received& /*message*/) {
    mFlow->quit();
}

// Leaves without a result: no statistics are kept and no unlock is queued. The script is cleared
// first, so the music fade and the way back to the map start on a clean queue.
void LevelController::onBackToIsland(const Received& m) {
    TeskLib::logLine("aborting level '%s' (back to island)\n", m.name.c_str());
    if (m.level != nullptr) {
        m.level->setStopped(true);
    }
    mFlow->setExitOpen(false, true);
    mFlow->clearUndoPoints();
    mFlow->clearScript();
    mFlow->setGameMenuAllowed(false);
    mFlow->closeGameMenu();
    mFlow->enqueue(new MusicFader(false, true, 1.0f));
    mFlow->goToIslandMap(true);
}

// Asks before restarting, unless another effect, menu or dialog is in the way. Input is off while
// the question stands, and each of the three possible answers turns it on again in its own
// handler.
void LevelController::onRestartLevel(const Received& /*message*/) {
    if (!mFlow->isUndoEffectRunning() && !mFlow->isGameMenuShown() &&
        !mFlow->isUndeleteDialogShown()) {
        mFlow->disableInput();
        mFlow->showSkipLevelDialog("", lookUp("CONFIRM_RETRY"), "restartlevelyes", "restartlevelno",
                                   "skiplevel");
    }
}

void LevelController::onRestartLevelRightNow(const Received& /*message*/) {
    restartLevel();
}

void LevelController::onSkipLevel(const Received& m) {
    // Input and dialog are put right before the test, so they are restored even if the level is
    // already ending and the skip itself is refused.
    mFlow->enableInput();
    mFlow->closeSkipLevelDialog();
    if (m.level != nullptr && !m.level->isLevelEnding()) {
        m.level->setLevelEnding(true);
        finishLevel(m.name, true);
    }
}

void LevelController::onRestartLevelYes(const Received& m) {
    mFlow->enableInput();
    // The exit is shut only for a level that has a pipe; the restart itself follows in either
    // case.
    if (m.level != nullptr && m.level->getPipe() != nullptr) {
        mFlow->setExitOpen(false, true);
    }
    restartLevel();
}

void LevelController::onRestartLevelNo(const Received& /*message*/) {
    mFlow->enableInput();
    mFlow->closeSkipLevelDialog();
}

// Takes away both the level's buttons and the input; onResume gives both back, so the two messages
// belong together.
void LevelController::onPause(const Received& m) {
    if (m.level != nullptr) {
        m.level->setButtonsEnabled(false);
    }
    mFlow->disableInput();
}

void LevelController::onResume(const Received& m) {
    if (m.level != nullptr) {
        m.level->setButtonsEnabled(true);
    }
    mFlow->enableInput();
}

void LevelController::onResumeGame(const Received& /*message*/) {
    mFlow->closeGameMenu();
}

void LevelController::onZoomOut(const Received& m) {
    if (mFlow->isInputDisabled()) {
        return;
    }
    // From here on the level is being left: the menu is barred and the clicked button disabled, so
    // that a second click cannot start the exit again while the fade runs.
    mFlow->setGameMenuAllowed(false);
    if (Tesk::ButtonGizmo* button = sourceButton(m.source)) {
        button->setEnabled(false);
    }
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->send("close_nuke_cover");
    }
    // A tower is saved and its figures submitted before any change of state is requested, while
    // the tower level is still the current one.
    if (mFlow->isTowerLevel()) {
        mFlow->saveTower();
        mFlow->submitTowerStat(true);
    }
    mFlow->enqueue(new MusicFader(false, true, 1.0f));
    if (m.level != nullptr) {
        m.level->stopAllWhistles();
    }
    LevelSounds::stop("SOUND_GLOBAL_EARTHQUAKE");
    if (mFlow->wasEnteredFromIsland()) {
        // The flag is used up by this exit: without it being set anew, the next zoom out leads to
        // the world and not to the island map.
        mFlow->setEnteredFromIsland(false);
        mFlow->goToIslandMap(true);
    } else {
        mFlow->goToWorld(true, true);
    }
}

// Works for a toggle button as the sender and stores the state the button has at that moment; a
// message from any other source is ignored.
void LevelController::onUpdateSubmitLevelStats(const Received& m) {
    Tesk::ButtonGizmo* button = sourceButton(m.source);
    PlayerProfile* profile = mFlow->getProfile();
    if (button != nullptr && profile != nullptr) {
        profile->setSubmitStatsOnline(button->isToggled());
        TeskLib::logLine("submit level stats: %s\n", button->isToggled() ? "ON" : "OFF");
    }
}

void LevelController::onSubmitAndFlush(const Received& m) {
    // The m.level model's ending, not the controller's: an ending by criteria shuts no
    // interaction down, and its m.level has no statistics to send.
    Tesk::ButtonGizmo* button = sourceButton(m.source);
    if (m.level == nullptr || !m.level->isLevelEnding() || button == nullptr) {
        return;
    }
    // Disabled before the submission, so that a second click does not send the same statistics
    // twice.
    button->setEnabled(false);
    // The figures come from the button's parameters, where keepResult put them at the end of the
    // level. They are not measured again, since the clock has run on during the end sequence.
    mFlow->submitLevelStats(m.name, intParam(button, "balls"), intParam(button, "moves"),
                            intParam(button, "time"));
    if (TeskLib::Messenger::exists()) {
        // This releases the MessageWaiter queued by finishLevel, and the rest of the end sequence
        // plays.
        TeskLib::Messenger::instance()->send("flush");
    }
}

void LevelController::onToggleGameMenu(const Received& m) {
    // The open menu holds the input itself: the refusals are for opening only, or the toggle
    // (Escape) could never close it.
    if (mFlow->isGameMenuShown()) {
        mFlow->closeGameMenu();
        return;
    }
    if (mFlow->isUndoEffectRunning() || mFlow->isInputDisabled() ||
        (m.level != nullptr && m.level->isLevelEnding()) || mFlow->isTowerLevel() ||
        mFlow->isUndeleteDialogShown()) {
        return;
    }
    mFlow->openGameMenu();
}

void LevelController::onOpenNukeCover(const Received& m) {
    // The cover opens only with at least three balls in the level; with two or fewer the message
    // has no effect.
    if (!mFlow->isInputDisabled() && m.level != nullptr && m.level->getBallCount() > 2) {
        mFlow->openNukeCover();
    }
}

void LevelController::onCloseNukeCover(const Received& /*message*/) {
    if (!mFlow->isInputDisabled()) {
        mFlow->closeNukeCover();
    }
}

void LevelController::onNukeTolvTower(const Received& /*message*/) {
    if (mFlow->isInputDisabled()) {
        return;
    }
    // Balls still in a hand are let go before the tower is destroyed, so that no cursor keeps hold
    // of one. They are released without attaching, so they do not become part of the structure at
    // the last moment.
    for (int mouse = 0; mouse < kMice; ++mouse) {
        Tesk::Mouse* device = mFlow->getMouse(mouse);
        if (device != nullptr) {
            releaseBall(mouse, device->getPosition(), false);
        }
    }
    mFlow->nukeTower();
}

void LevelController::onDeliveranceAntigrav(const Received& m) {
    PhysTesk::LinearForceField* field = linearField(m.level, "reversalfield");
    if (field != nullptr) {
        field->setForce(TeskLib::Vector2(0.0f, 4.0f));
        field->setDampening(0.1f);
    }
}

void LevelController::onShowMom(const Received& /*message*/) {
    showMomOrPopup();
}

void LevelController::onHideMom(const Received& /*message*/) {
    mFlow->showMom(false);
}

void LevelController::onAskMom(const Received& /*message*/) {
    mFlow->askMom();
}

void LevelController::onMomCookies5(const Received& /*message*/) {
    mFlow->resetMom(true);
    mFlow->showMom(false);
}

void LevelController::onMomDestroy11(const Received& /*message*/) {
    mFlow->showMom(false);
    mFlow->setMiceEnabled(false, true);
}

void LevelController::onShowTermsAndConditions(const Received& /*message*/) {
    if (!mFlow->isUndoEffectRunning()) {
        showTermsPopup();
    }
}

void LevelController::onAcceptTermsAndConditions(const Received& /*message*/) {
    if (PlayerProfile* profile = mFlow->getProfile()) {
        profile->setAcceptedTerms();
    }
    // Saved after the acceptance is marked, so that the store contains it.
    mFlow->saveStore();
    removeTermsPopup();
    LevelSounds::play("SOUND_SCENE_TOLV3D_MOMSTARTUP", false, 1.0f, "accepttermsandconditions");
    mFlow->addUndoEffect();
}

void LevelController::onHideTolvPopup(const Received& /*message*/) {
    removeTermsPopup();
}

void LevelController::onUndeleteConfirm(const Received& /*message*/) {
    // The menu goes first because an open one holds the input itself. Disabling the input after
    // that leaves it off while the dialog is shown.
    if (mFlow->isGameMenuShown()) {
        mFlow->closeGameMenu();
    }
    mFlow->disableInput();
    mFlow->showUndeleteDialog();
}

void LevelController::onUndeleteNow(const Received& /*message*/) {
    undeleteNow();
}

void LevelController::onUndeleteCancel(const Received& /*message*/) {
    // The level goes on as before the pill popped, which took its buttons away.
    if (!mFlow->isUndeleteDialogShown()) {
        return;
    }
    mFlow->closeUndeleteDialog();
    mFlow->enableInput();
    if (LevelModel* level = mFlow->getLevel()) {
        level->setButtonsEnabled(true);
    }
}

void LevelController::onHideComeCloserPopup(const Received& /*message*/) {
    mFlow->removePopup("comecloserpopup");
}

void LevelController::onShowOcdCriteria(const Received& /*message*/) {
    showOcdCriteria();
}

void LevelController::onHideOcdCriteria(const Received& /*message*/) {
    mFlow->closeSkipLevelDialog();
    mFlow->enableInput();
}

// Closing this popup is what ends the level: it goes through the ending by criteria and asks for
// no cutscene.
void LevelController::onHideMomTolvDestroyedPopup(const Received& m) {
    mFlow->removePopup("momtolvdestroyedpopup");
    finishLevelByCriteria(nullptr, m.name, true);
}

void LevelController::onSetLevelStartTime(const Received& m) {
    if (m.level != nullptr) {
        m.level->startRetryTimer();
    }
}

// Has three outcomes. Once the corporation is destroyed, a popup appears whose button ends the
// level. Otherwise the conversation opens if a ball is close enough to "runmom", and if not, or if
// the scene has no such object, the player is told to come closer.
void LevelController::showMomOrPopup() {
    PlayerProfile* profile = mFlow->getProfile();
    if (profile != nullptr && profile->isCorporationDestroyed()) {
        mFlow->showPopup("momtolvdestroyedpopup", "MOM_TOLV_DESTROYED_TITLE",
                         "MOM_TOLV_DESTROYED_BODY", "MOM_TOLV_DESTROYED_BUTTON_TEXT",
                         "hidemomtolvdestroyedpopup", "", "");
        return;
    }
    LevelModel* level = mFlow->getLevel();
    Tesk::SceneObject* runMom = level != nullptr && level->getScene() != nullptr
                                    ? level->getScene()->find("runmom")
                                    : nullptr;
    if (runMom != nullptr) {
        const TeskLib::Vector2 at = runMom->getPosition();
        NolpBall* ball = level->getHand().findBallAt(true, true, false, false, true, at);
        // Measured from the object's position to the ball's position: 300 units still opens the
        // conversation, 301 leads to the popup below.
        if (ball != nullptr && (ball->getPosition() - at).length() <= kMomReach) {
            mFlow->showMom(true);
            return;
        }
    }
    mFlow->showPopup("comecloserpopup", "MOM_COME_CLOSER_TITLE", "MOM_COME_CLOSER_BODY",
                     "MOM_COME_CLOSER_BUTTON_TEXT", "hidecomecloserpopup", "", "");
}

void LevelController::showTermsPopup() {
    // The story state picks the text, and only the offered state has a second button, with which
    // the player can decline. All three popups share one id, so removeTermsPopup closes whichever
    // is shown.
    const Story::Terms terms = Story::termsOffered(mFlow->getProfile());
    if (terms == Story::Terms::ACCEPTED) {
        mFlow->showPopup("termsandconditionspopup", "TERMS_AND_CONDITIONS_TITLE_AFTER_ACCEPT",
                         "TERMS_AND_CONDITIONS_BODY_AFTER_ACCEPT",
                         "TERMS_AND_CONDITIONS_BUTTON_TEXT_AFTER_ACCEPT", "hidetolvpopup", "", "");
    } else if (terms == Story::Terms::OFFERED) {
        mFlow->showPopup("termsandconditionspopup", "TERMS_AND_CONDITIONS_TITLE",
                         "TERMS_AND_CONDITIONS_BODY", "TERMS_AND_CONDITIONS_BUTTON1_TEXT",
                         "accepttermsandconditions", "TERMS_AND_CONDITIONS_BUTTON2_TEXT",
                         "hidetolvpopup");
    } else {
        mFlow->showPopup("termsandconditionspopup", "TERMS_AND_CONDITIONS_TITLE_BEFORE_MOM",
                         "TERMS_AND_CONDITIONS_BODY_BEFORE_MOM",
                         "TERMS_AND_CONDITIONS_BUTTON_TEXT_BEFORE_MOM", "hidetolvpopup", "", "");
    }
}

// Starts the closing scene. The dialog is closed and the mice are turned off at once, the camera's
// journey is queued, and the force field and the profile are changed immediately without waiting
// for the camera.
void LevelController::undeleteNow() {
    LevelModel* level = mFlow->getLevel();
    mFlow->enableInput();
    mFlow->setMiceEnabled(false, true);
    mFlow->closeUndeleteDialog();
    if (level != nullptr) {
        level->setLetterboxed(true, false);
    }
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    // The camera steps are gathered in a queue of their own: it climbs at x 0 to heights 1000,
    // 1100 and 5600, then rests. The flow takes the whole queue as one step, so END_DELIVERANCE,
    // queued behind it, is sent when the journey is over.
    TeskLib::TickableQueue* queue = new TeskLib::TickableQueue(true);
    queue->add(new CameraMover(scene, 0.0f, 1000.0f, 4.0f, 0.8f));
    queue->add(new CameraMover(scene, 0.0f, 1100.0f, 6.0f, 0.8f));
    queue->add(new CameraMover(scene, 0.0f, 5600.0f, 10.0f, 0.8f));
    queue->add(new Pause(2.0f));
    mFlow->enqueue(queue);
    mFlow->enqueue(new MessageSender("END_DELIVERANCE"));
    if (level != nullptr && level->getScene() != nullptr &&
        level->getScene()->getWorld() != nullptr) {
        PhysTesk::ForceField* field =
            level->getScene()->getWorld()->getForceFieldById("skeletonfield");
        if (field != nullptr) {
            field->setEnabled(true);
        }
    }
    if (PlayerProfile* profile = mFlow->getProfile()) {
        // From now on showMomOrPopup takes its first branch and shows the popup that ends the
        // level.
        profile->setCorporationDestroyed();
    }
}

void LevelController::showOcdCriteria() {
    // The in-game menu's "extra goal" button asks for it. The entry is looked up in every
    // island, like the level's other island data, so a level started on its own (no island
    // shown) states its goal too.
    LevelModel* level = mFlow->getLevel();
    IslandLevelMarker* entry = mFlow->getIslandLevel(levelName(level));
    Tesk::UString text;
    // The first criterion that is not negative wins, in the order balls, time, moves; a negative
    // number means that it is not set, while 0 counts as set. With ocdBalls -1, ocdTime 90 and
    // ocdMoves 10 the time text is shown with 90. A level without an entry gets the text for no
    // criteria.
    if (entry != nullptr && entry->ocdBalls >= 0) {
        text = formatText("OCD_CRITERIA_BALLS", "%d", 1, entry->ocdBalls);
    } else if (entry != nullptr && entry->ocdTime >= 0) {
        text = formatText("OCD_CRITERIA_TIME", "%d", 1, entry->ocdTime);
    } else if (entry != nullptr && entry->ocdMoves >= 0) {
        text = formatText("OCD_CRITERIA_MOVES", "%d", 1, entry->ocdMoves);
    } else {
        text = lookUp("OCD_CRITERIA_NONE");
    }
    // Reuses the skip-level dialog with a single button. Its message, "hideocdcriteria", closes
    // the dialog and turns the input on again.
    mFlow->showSkipLevelDialog("OCD_CRITERIA_TITLE", text, "hideocdcriteria", "", "");
    mFlow->closeGameMenu();
    // Comes after the menu is closed, since the menu holds the input while open; in this order the
    // input stays off until the dialog is dismissed.
    mFlow->disableInput();
}
