/*
 * Turns each LevelFlow request into a call on the object that can answer it: the game model, the
 * Zav instance, the environment, the profile factory or the island factory. Nothing is kept
 * between requests; the target is looked up afresh, and a missing Zav, model or environment ends
 * in a neutral answer such as null, false, 0 or an empty string. Steps passed in as raw pointers
 * are either handed to the model or deleted here, so the caller gives them up in both cases.
 * Showing the MomGizmo takes more care, since it ties Zav's gizmo to the current level's scene and
 * to a ticker.
 */
#include "game/flow/ZavLevelFlow.h"

#include "engine/core/Environment.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Tickable.h"
#include "engine/scene/Scene.h"
#include "game/flow/EolTankFiller.h"
#include "game/flow/EolTankFlusher.h"
#include "game/flow/Model.h"
#include "game/flow/MomGizmo.h"
#include "game/flow/MomTicker.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/TankGizmo.h"
#include "game/meta/DialogArt.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfileFactory.h"

// Null both before Zav exists and while Zav has no model. Callers ask again on each use and do not
// store the pointer, so a model that goes away between two requests is noticed.
Model* ZavLevelFlow::model() {
    return Zav::exists() ? Zav::instance()->getModel() : nullptr;
}

// Stays silent without an environment. The operation text is only an argument to the format
// string, so a percent sign in a popup id does no harm.
void ZavLevelFlow::missing(const char* operation) {
    if (Tesk::Environment::exists()) {
        TeskLib::logLine("WARNING: level flow: %s is not available\n", operation);
    }
}

// --- game model ---

LevelModel* ZavLevelFlow::getLevel() {
    // Null also when the model exists but has no current level, so the exit and tank requests
    // below test this result and need no model test of their own.
    return model() != nullptr ? model()->getCurrentLevelModel() : nullptr;
}

Tesk::Camera* ZavLevelFlow::getCamera() {
    return model() != nullptr ? model()->getCamera() : nullptr;
}

Tesk::SceneObject* ZavLevelFlow::objectAt(const TeskLib::Vector2& point) {
    return model() != nullptr ? model()->objectAt(point) : nullptr;
}

// Takes the step over from the caller. Without a model there is no script to run it, and deleting
// it here keeps it from leaking.
void ZavLevelFlow::enqueue(TeskLib::Tickable* step) {
    if (model() != nullptr) {
        model()->enqueue(step);
    } else {
        delete step;
    }
}

void ZavLevelFlow::clearScript() {
    if (model() != nullptr) {
        model()->clearScript();
    }
}

void ZavLevelFlow::clearUndoPoints() {
    if (model() != nullptr) {
        model()->clearUndoPoints();
    }
}

int ZavLevelFlow::getMoveCounter() {
    return model() != nullptr ? model()->getMoveCounter() : 0;
}

bool ZavLevelFlow::isUndoEffectRunning() {
    return model() != nullptr && model()->isUndoEffectRunning();
}

void ZavLevelFlow::addUndoEffect() {
    // The overlay without a time bug: only its look, the flash and the clock's dip.
    if (Zav::exists()) {
        Zav::instance()->startUndoEffect(nullptr);
    } else {
        missing("addUndoEffect");
    }
}

bool ZavLevelFlow::isGameMenuShown() {
    return model() != nullptr && model()->isGameMenuShown();
}

void ZavLevelFlow::openGameMenu() {
    if (model() != nullptr) {
        model()->openGameMenu();
    }
}

void ZavLevelFlow::closeGameMenu() {
    if (model() != nullptr) {
        model()->closeGameMenu();
    }
}

void ZavLevelFlow::setGameMenuAllowed(bool allowed) {
    if (model() != nullptr) {
        model()->setGameMenuAllowed(allowed);
    }
}

bool ZavLevelFlow::wasEnteredFromIsland() {
    return model() != nullptr && model()->wasEnteredFromIsland();
}

void ZavLevelFlow::setEnteredFromIsland(bool entered) {
    if (model() != nullptr) {
        model()->setEnteredFromIsland(entered);
    }
}

// --- the level's exit, tank and nuke ---

void ZavLevelFlow::setExitOpen(bool open, bool latch) {
    if (LevelModel* level = getLevel()) {
        level->setExitOpen(open, latch);
    }
}

void ZavLevelFlow::moveAllPipeBallsToTank() {
    if (LevelModel* level = getLevel()) {
        level->moveAllPipeBallsToTank();
    }
}

// Both the level and its tank gizmo may be absent; either case leaves nothing to hide.
void ZavLevelFlow::hideTank() {
    LevelModel* level = getLevel();
    if (TankGizmo* tank = level != nullptr ? level->getTankGizmo() : nullptr) {
        tank->hide();
    }
}

void ZavLevelFlow::openNukeCover() {
    if (Zav::exists()) {
        Zav::instance()->openNukeCover();
    }
}

void ZavLevelFlow::closeNukeCover() {
    if (Zav::exists()) {
        Zav::instance()->closeNukeCover();
    }
}

// --- screen scripts ---

// A movie with a step beside it loops until the step ends (the tank filling, the wait for the
// flush click).
void ZavLevelFlow::enqueueMovie(const std::string& name, const TextTable& texts,
                                TeskLib::Tickable* with) {
    // The step is deleted before anything else is tried, as in enqueue; it may be null, which
    // delete accepts.
    if (model() == nullptr) {
        delete with;
    } else if (with != nullptr) {
        // The true asks for looping and the final false for the game clock instead of the real
        // one.
        model()->enqueueMovieWith(name, &texts, true, with, false);
    } else {
        // The three false values are realClock, lazy and skippable, in the order Zav::enqueueMovie
        // passes them.
        model()->enqueueMovie(name, &texts, false, false, false);
    }
}

void ZavLevelFlow::goToWorld(bool fade, bool fromLevel) {
    if (model() != nullptr) {
        model()->goToWorld(fade, fromLevel);
    }
}

void ZavLevelFlow::goToIslandMap(bool fade) {
    if (model() != nullptr) {
        model()->goToIslandMap(fade);
    }
}

void ZavLevelFlow::returnToIslandMap(const std::string& level, bool fade) {
    if (model() != nullptr) {
        model()->returnToIslandMap(level, fade);
    }
}

void ZavLevelFlow::playLevel(const std::string& level, bool restart) {
    if (model() != nullptr) {
        model()->playLevel(level, restart);
    }
}

void ZavLevelFlow::enqueueChapterEnd(const std::string& leadIn, const std::string& chapterEnd,
                                     const std::string& leadOut, int nextState, bool credits) {
    if (model() != nullptr) {
        model()->enqueueChapterEnd(leadIn, chapterEnd, leadOut, nextState, credits);
    }
}

void ZavLevelFlow::enqueueState(int state) {
    if (model() != nullptr) {
        model()->enqueueState(state);
    }
}

void ZavLevelFlow::enqueueIslandUnlock(const std::string& level) {
    if (model() != nullptr) {
        model()->enqueueIslandUnlock(level);
    }
}

void ZavLevelFlow::enqueueLevelUnlock(const std::string& level, bool skipped, bool newOcd) {
    if (model() != nullptr) {
        model()->enqueueLevelUnlock(level, skipped, newOcd);
    }
}

// Builds the step even when there is no model. The caller owns the result until it hands it to
// enqueue or enqueueMovie, which both take it over.
TeskLib::Tickable* ZavLevelFlow::makeEolTankFiller() {
    return new EolTankFiller();
}

// Ownership is as for makeEolTankFiller: a new step on each call, to be handed on exactly once.
TeskLib::Tickable* ZavLevelFlow::makeEolTankFlusher() {
    return new EolTankFlusher();
}

// --- dialogs and popups ---

void ZavLevelFlow::showSkipLevelDialog(const std::string& title, const Tesk::UString& text,
                                       const std::string& ok, const std::string& cancel,
                                       const std::string& skip) {
    if (model() == nullptr) {
        missing("showSkipLevelDialog");
        return;
    }
    // An empty title is turned into an empty text directly, so DialogArt is asked only for real
    // title ids. The text argument arrives ready made and is passed on as it is.
    model()->getDialogs()->showLevelDialog(title.empty() ? Tesk::UString("")
                                                         : DialogArt::text(title),
                                           text, ok, cancel, skip, nullptr);
}

void ZavLevelFlow::closeSkipLevelDialog() {
    if (model() != nullptr) {
        model()->getDialogs()->closeSkipLevelDialog();
    }
}

bool ZavLevelFlow::isUndeleteDialogShown() {
    return model() != nullptr && model()->getDialogs()->isUndeleteDialogShown();
}

void ZavLevelFlow::showUndeleteDialog() {
    if (model() == nullptr) {
        missing("showUndeleteDialog");
        return;
    }
    model()->getDialogs()->showUndeleteDialog();
}

void ZavLevelFlow::closeUndeleteDialog() {
    if (model() != nullptr) {
        model()->getDialogs()->closeUndeleteDialog();
    }
}

// Both directions can be repeated: showing a gizmo that is already in a scene, or hiding one that
// is in none, changes nothing.
void ZavLevelFlow::showMom(bool shown) {
    Model* flow = model();
    LevelModel* level = flow != nullptr ? flow->getCurrentLevelModel() : nullptr;
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    // Hiding comes before the test for a scene because it needs no current level. The gizmo is
    // taken out of whichever scene holds it, which need not be the current level's.
    if (!shown) {
        if (Zav::exists() && Zav::instance()->hasMom()) {
            MomGizmo* mom = Zav::instance()->getMom();
            if (mom->getScene() != nullptr) {
                mom->getScene()->removeObject(mom);
            }
        }
        return;
    }
    // A scene here proves that Zav, the model and the level all exist, so the lines below use
    // Zav::instance() and flow without testing them again.
    if (scene == nullptr) {
        missing("showMom without a level");
        return;
    }
    MomGizmo* mom = Zav::instance()->getMom();
    // Only a gizmo outside any scene is added. Without this test a second call would add the
    // object twice and start another MomTicker for the same gizmo.
    if (mom->getScene() == nullptr) {
        scene->addObject(mom);
        flow->addParallel(new MomTicker(mom));
    }
}

// hasMom is asked first, so a request made before there is a gizmo ends here and getMom is not
// called.
void ZavLevelFlow::askMom() {
    if (Zav::exists() && Zav::instance()->hasMom()) {
        Zav::instance()->getMom()->ask();
    }
}

void ZavLevelFlow::resetMom(bool full) {
    if (Zav::exists() && Zav::instance()->hasMom()) {
        Zav::instance()->getMom()->reset(full);
    }
}

void ZavLevelFlow::showPopup(const std::string& id, const std::string& title,
                             const std::string& body, const std::string& button1,
                             const std::string& message1, const std::string& button2,
                             const std::string& message2) {
    if (model() == nullptr) {
        // The joined string is a temporary that lives until the end of this statement, long enough
        // for missing to log it through c_str().
        missing(("showPopup " + id).c_str());
        return;
    }
    model()->getDialogs()->showPopup(id, title, body, button1, message1, button2, message2);
}

void ZavLevelFlow::removePopup(const std::string& id) {
    if (model() != nullptr) {
        model()->getDialogs()->removePopup(id);
    }
}

// --- input front end ---

bool ZavLevelFlow::isInputDisabled() {
    return Zav::exists() && Zav::instance()->isInputDisabled();
}

// A request that cannot be met is logged here, while enableInput passes over the same case in
// silence.
void ZavLevelFlow::disableInput() {
    if (!Zav::exists()) {
        missing("disableInput");
        return;
    }
    Zav::instance()->disableInput();
}

void ZavLevelFlow::enableInput() {
    if (Zav::exists()) {
        Zav::instance()->enableInput();
    }
}

// --- main game object ---

const char* ZavLevelFlow::getStartLevel() {
    // May be null, so test the pointer before building a std::string from it.
    return Zav::exists() ? Zav::instance()->getStartLevel() : nullptr;
}

void ZavLevelFlow::endStartLevelRun() {
    if (Zav::exists()) {
        Zav::instance()->endStartLevelRun();
    }
}

void ZavLevelFlow::quit() {
    if (Tesk::Environment::exists()) {
        Tesk::Environment::instance()->quit();
    }
}

// The same clock that movies marked for real time are drawn with in ZavRenderer; it reads 0
// without Zav.
float ZavLevelFlow::getRealTime() {
    return Zav::exists() ? Zav::instance()->getRealTime() : 0.0f;
}

void ZavLevelFlow::setMiceEnabled(bool enabled, bool buttonsOnly) {
    if (Zav::exists()) {
        Zav::instance()->setMiceEnabled(enabled, buttonsOnly);
    }
}

// Mice belong to the environment and not to Zav, so this works before Zav exists.
Tesk::Mouse* ZavLevelFlow::getMouse(int index) {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getMouse(index) : nullptr;
}

// The last value is in seconds here; the header calls it time.
void ZavLevelFlow::submitLevelStats(const std::string& levelId, int balls, int moves, int seconds) {
    if (Zav::exists()) {
        Zav::instance()->submitLevelStats(levelId, balls, moves, seconds);
    }
}

bool ZavLevelFlow::isTowerLevel() {
    return Zav::exists() && Zav::instance()->isTolvLevel();
}

void ZavLevelFlow::saveTower() {
    if (Zav::exists()) {
        Zav::instance()->saveTower();
    }
}

void ZavLevelFlow::submitTowerStat(bool force) {
    if (Zav::exists()) {
        Zav::instance()->submitTowerStat(force);
    }
}

void ZavLevelFlow::nukeTower() {
    if (Zav::exists()) {
        Zav::instance()->nukeTower();
    }
}

bool ZavLevelFlow::isFreeCameraMode() {
    return Tesk::Environment::exists() && Tesk::Environment::instance()->isFreeCameraMode();
}

// --- chapters and profile ---

PlayerProfile* ZavLevelFlow::getProfile() {
    // Same lookup as Zav::getCurrentProfile, but it does not need Zav to exist.
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

IslandLevelMarker* ZavLevelFlow::getIslandLevel(const std::string& level) {
    // Every island, not only the one shown: a level started from the command line has no
    // island loaded behind it, and its entry (goal, cut-scenes, end sequence) is still its own.
    return Zav::exists() ? Zav::instance()->getIslandLevel(level) : nullptr;
}

// Asks the island factory's current model, not the game model. An empty string stands for no
// current island, an island without levels and a null last entry alike, so callers cannot tell
// these apart.
std::string ZavLevelFlow::getLastIslandLevel() {
    if (!IslandFactory::exists() || IslandFactory::instance()->getCurrentModel() == nullptr) {
        return std::string();
    }
    // Only a reference to the model's list is taken; the id is returned as a copy and stays valid
    // after the island changes.
    const auto& levels = IslandFactory::instance()->getCurrentModel()->getLevels();
    return levels.empty() || levels.back() == nullptr ? std::string() : levels.back()->id;
}

void ZavLevelFlow::saveStore() {
    // The environment can exist without a persistence layer, in which case there is nothing to
    // save to.
    if (Tesk::Environment::exists() && Tesk::Environment::instance()->getPersistenceLayer()) {
        Tesk::Environment::instance()->getPersistenceLayer()->save();
    }
}
