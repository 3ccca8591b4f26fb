/*
 * Runs the game's screens as a state machine fed by a script of steps. A requested state waits in
 * a list while a StateAdvancer travels through the script; when update ticks that step, the state
 * is taken from the list and setState enters the screen, moving in the level that was loaded
 * beforehand for play. The world, island, current and next levels are held here, and the state
 * decides which one counts as current for cameras, picking and ticking. Steps in the parallel set
 * run beside the script. The same object keeps the in-game menu, the island interface, the movie
 * players' registry, the cursors and the level copies that undo returns to.
 */
#include "game/flow/Model.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Mouse.h"
#include "engine/core/SoundPlayer.h"
#include "engine/core/UString.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TeskAssert.h"
#include "engine/lib/TickableQueue.h"
#include "engine/lib/TickableSet.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameMenuEnabler.h"
#include "game/core/GameServices.h"
#include "game/core/MessageSender.h"
#include "game/core/PanningEnabler.h"
#include "game/core/Story.h"
#include "game/core/TickableCanceller.h"
#include "game/core/ZoomEnabler.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/effects/ParticleRandom.h"
#include "game/flow/NolpCursor.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/StateAdvancer.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/TankGizmo.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"

#include <algorithm>
#include <cstdlib>

namespace {
// A scene's camera, or null for a missing level or scene.
Tesk::Camera* cameraOf(const LevelServices* level) {
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    return scene != nullptr ? scene->getCamera() : nullptr;
}

// Asked before playing a sound by id, so that the model also works with no environment or resource
// manager, just silently.
bool hasResources() {
    return Tesk::Environment::exists() &&
           Tesk::Environment::instance()->getResourceManager() != nullptr;
}
} // namespace

// The menu scenes start as not owned, so setMenuScenes releases nothing until initScenes has
// fetched them. A controlling mouse of -1 matches no mouse index, so captureUndoPoint takes no
// copies until one is set.
Model::Model()
    : TeskLib::Tickable(true), mState(INIT), mLastTransitionTime(0.0f), mGameMenuScene(nullptr),
      mIslandUiScene(nullptr), mOwnsMenuScenes(false), mGameMenuShown(false),
      mGameMenuAllowed(true), mIslandUiShown(false), mWorldLevel(nullptr), mIslandLevel(nullptr),
      mLevel(nullptr), mNextLevel(nullptr), mScript(new TeskLib::TickableQueue(true)),
      mParallel(new TeskLib::TickableSet()), mIslandNameLoop(nullptr), mIslandNameScript(nullptr),
      mUndoEffectCounter(0), mMoveCounter(0), mEnteredFromIsland(false), mDisplayScale(1.0f),
      mControllingMouse(-1) {
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
    }
}

Model::~Model() {
    // The steps are dropped, not cancelled: cancelling would apply their state changes and
    // messages on the way out, and enter screens whose levels were never loaded. Players in
    // the script leave the registry as they are deleted; the registry never owned any.
    mScript.reset();
    mParallel.reset();
    dropCredits();
    mIslandNameLoop = nullptr;
    mIslandNameScript = nullptr;
    clearUndoPoints();
    mCapturedCopy.reset();
    mMoviePlayers.clear();
    // Must come before the levels are released: closing an open menu takes the letterbox off the
    // current level and turns input back on through the hook.
    closeGameMenu();
    mIslandUiShown = false;
    setMenuScenes(nullptr, nullptr);
    mOverlayScene.reset();
    for (LevelModelPtr* level : {&mWorldLevel, &mIslandLevel, &mLevel, &mNextLevel}) {
        level->reset();
    }
}

// --- state and script ---

void Model::enqueue(TeskLib::Tickable* step) {
    mScript->add(step);
}

// The advancer carries no state number; each one takes the front of mPendingStates, so the two
// queues must stay in step. Asking for LEVEL and then ISLAND_MAP queues two advancers, and the
// first to run gets LEVEL. The movies, when given, play on either side of the change.
void Model::enqueueState(int state, const char* before, const Substitutions* beforeSubstitutions,
                         const char* after, const Substitutions* afterSubstitutions) {
    mPendingStates.push_back(state);
    if (before != nullptr) {
        enqueueMovie(before, beforeSubstitutions, false, false, false);
    }
    enqueue(new StateAdvancer(this));
    if (after != nullptr) {
        enqueueMovie(after, afterSubstitutions, false, false, false);
    }
}

// An advancer that finds no pending state does nothing. The number leaves the list before setState
// runs, so a nested call would take the following state and not this one again.
void Model::advanceState() {
    if (mPendingStates.empty()) {
        return;
    }
    const int state = mPendingStates.front();
    mPendingStates.pop_front();
    setState(state);
}

// Changes screen at once, without going through the script. A request for LEVEL without a loaded
// level leaves mState as it is; the other states are entered even when their level is missing, and
// each branch copes with that itself.
void Model::setState(int state) {
    TESK_ASSERT(state >= 0 && state < NUM_STATES);
    Tesk::Environment* env = Tesk::Environment::instance();
    if (state == LEVEL && mNextLevel == nullptr && !mFailedLevel.empty()) {
        // The level's files are missing or damaged: the player goes back where the request
        // came from and is told why (the popup opens once the island map is shown).
        TeskLib::logLine("ERROR: level \"%s\" cannot be played: its files are missing or "
                         "damaged; back to the map\n",
                         mFailedLevel.c_str());
        // Cleared once logged, so that one failed load sends the player back and opens the popup
        // only once.
        mFailedLevel.clear();
        if (mIslandLevel != nullptr) {
            goToIslandMap(false);
        } else {
            goToWorld(false, false);
        }
        enqueue(new MessageSender("showlevelfailedpopup"));
        return;
    }
    // enterLevel dereferences the loaded level without a check, so this must return before
    // anything has changed.
    if (state == LEVEL && mNextLevel == nullptr) {
        // A cancelled script can reach its StateAdvancer before its level loader ran.
        TeskLib::logLine("ERROR: Model::setState: no level was loaded to play; staying in %s\n",
                         getName(mState));
        return;
    }
    const int old = mState;
    const float now = env->getTime();
    TeskLib::logLine("STATE TRANSITION: %s --> %s (after %0.0f sec)\n", getName(old),
                     getName(state), now - mLastTransitionTime);
    mLastTransitionTime = now;

    // Sounds stop before the level is entered, because enterLevel starts the new music and loop;
    // stopping them afterwards would silence those too.
    if (state == LEVEL) {
        if (Tesk::SoundPlayer* player = env->getSoundPlayer()) {
            player->stopAll();
        }
    }
    // Only crossing between the two groups of states touches the cursors: LOADING to WORLD shows
    // them, WORLD to LOADING hides them, and WORLD to LEVEL leaves them alone.
    const bool wasHidden = old == INIT || old == LOADING;
    const bool isHidden = state == INIT || state == LOADING;
    if (wasHidden && !isHidden) {
        setMiceActive(true);
    } else if (!wasHidden && isHidden) {
        setMiceActive(false);
    }
    // Set before the screen is entered, so that whatever asks getCurrentLevelModel from here on,
    // such as setDisplayScale below, gets the new screen's level.
    mState = state;

    switch (state) {
    case WORLD:
        if (mWorldLevel != nullptr) {
            placeCamera(mWorldLevel.get(), mWorldLevel->getCameraStart());
            updateWorldButtons(true);
            mDialogs->updateProfileGizmo();
            updateWorldBadges();
            if (!mWorldLevel->getMusicId().empty()) {
                playMusic(mWorldLevel->getMusicId());
            }
        }
        break;
    case LEVEL:
        enterLevel();
        break;
    case ISLAND_MAP:
        updateIslandUiBadges();
        // The enablers go through the script, so zooming and panning come back only after the
        // steps already queued. ISLAND_MAP_UNLOCKING shows the same map without queueing them.
        enqueue(new ZoomEnabler(true));
        enqueue(new PanningEnabler(true));
        enterIslandMap(old);
        break;
    case ISLAND_MAP_UNLOCKING:
        enterIslandMap(old);
        break;
    default:
        break;
    }

    if (mHooks.stateChanged) {
        mHooks.stateChanged();
    }
    // Last, because entering LEVEL has just put a different level in place and its camera needs
    // the base zoom for the present screen height.
    setDisplayScale();
}

// Needs a loaded level in mNextLevel, which setState has checked. The move lets go of the level
// played before and empties mNextLevel, so playing again, even the same level, takes a new
// setNextLevel.
void Model::enterLevel() {
    mLevel = std::move(mNextLevel);
    mMoveCounter = 0;
    mUndoEffectCounter = 0;
    const std::string name = mLevel->getLevelName();
    TeskLib::logLine("playing level '%s'\n", name.c_str());
    placeCamera(mLevel.get(), mLevel->getCameraStart());
    if (TeskLib::Tickable* intro = mLevel->takeIntroCamera()) {
        // The level reads it as its own (not deleted when finished); the script owns it now.
        intro->setDeleteWhenFinished(true);
        enqueue(intro);
    }
    // Queued behind the intro camera, so its flight does not count towards the level's time, and
    // zooming and the game menu are enabled only when it is over.
    enqueue(new MessageSender("setlevelstarttime"));
    enqueue(new ZoomEnabler(true));
    enqueue(new GameMenuEnabler(true));
    if (!mLevel->getMusicId().empty()) {
        playMusic(mLevel->getMusicId());
    }
    fadeInLoop(mLevel.get());
    // A tower gets no retry button; entering it is reported through the hook instead.
    if (Story::isTower(name)) {
        if (mHooks.towerLevelEntered) {
            mHooks.towerLevelEntered();
        }
    } else {
        mLevel->createRetryButton();
    }
}

void Model::enterIslandMap(int oldState) {
    if (mIslandLevel == nullptr) {
        TeskLib::logLine("ERROR: Model::setState: no island level for the island map; quitting\n");
        Tesk::Environment::instance()->quit();
        return;
    }
    // Coming from ISLAND_MAP_UNLOCKING the same map is already on screen with its loop started, so
    // it is not faded in a second time.
    if (oldState != ISLAND_MAP_UNLOCKING) {
        fadeInLoop(mIslandLevel.get());
    }
    // The level factory gives every level but the world map and the towers a menu button, the
    // island maps too; but the in-game menu serves a level being played (start over, back to the
    // island) and the island map's messages go to the island's own controller. The map's way
    // out is the island interface's zoom-out button (and Escape); its corner belongs to the
    // corporation's button. So the map shows none.
    mIslandLevel->getHud().hideMenuButton();
    // The interface first: the map is framed clear of it.
    layoutIslandUi();
    frameIslandCamera();
    // The click that opened the map (on the world map's island, the tank's button) leaves the
    // pointer where it was, often in the band along an edge that pans: the map opened there
    // slid off the level it was framed on.
    mIslandLevel->getHand().restPointer();
}

void Model::placeCamera(LevelModel* level, const TeskLib::Vector2& position) {
    if (Tesk::Camera* camera = cameraOf(level)) {
        camera->setPosition(position);
    }
}

void Model::playMusic(const std::string& id) {
    if (hasResources()) {
        Tesk::Environment::playSound(id, true, 1.0f);
    }
}

// The level must not be null; both callers have checked theirs by then. A level without a loop
// sound, or a game without a sound player, stays quiet.
void Model::fadeInLoop(LevelModel* level) {
    Tesk::Sound* loop = level->getLoopSound();
    Tesk::SoundPlayer* player = Tesk::Environment::instance()->getSoundPlayer();
    if (loop != nullptr && player != nullptr) {
        player->fadeIn(loop, true, 1.0f);
    }
}

// Unless lazy, the movie is built now with the substitutions. A lazy player receives only the
// name, and the substitutions are not passed on to it. The returned player already belongs to the
// script, so the caller must not delete it.
MoviePlayer* Model::enqueueMovie(const std::string& name, const Substitutions* substitutions,
                                 bool realClock, bool lazy, bool skippable) {
    std::unique_ptr<Movie> movie;
    if (!lazy && MovieFactory::exists()) {
        movie = MovieFactory::instance()->getMovie(name, substitutions);
    }
    auto* player = new MoviePlayer(name, std::move(movie), realClock, true, skippable);
    enqueue(player);
    return player;
}

void Model::enqueueMovieWith(const std::string& name, const Substitutions* substitutions, bool loop,
                             TeskLib::Tickable* step, bool realClock) {
    std::unique_ptr<Movie> movie;
    if (MovieFactory::exists()) {
        movie = MovieFactory::instance()->getMovie(name, substitutions);
    }
    auto* player = new MoviePlayer(name, std::move(movie), realClock, true, false);
    player->setLoop(loop);
    auto* set = new TeskLib::TickableSet();
    set->add(player);
    // A looping movie has no end of its own, so the step goes into a queue with a canceller behind
    // it: when the step is done, the player is cancelled. Without a loop the movie and the step
    // simply run side by side.
    if (loop) {
        auto* queue = new TeskLib::TickableQueue(true);
        queue->add(step);
        queue->add(new TickableCanceller(player));
        set->add(queue);
    } else {
        set->add(step);
    }
    enqueue(set);
}

// Cancels the steps where the destructor drops them: a cancelled step may still apply its effect,
// so a StateAdvancer in the script can reach setState from here. That is why setState must cope
// with LEVEL being requested before a level was loaded.
void Model::clearScript() {
    mScript->cancel();
}

bool Model::isScriptEmpty() const {
    return mScript->isEmpty();
}

// For steps that must not wait their turn in the script; update ticks this set right after it, and
// undo cancels it.
void Model::addParallel(TeskLib::Tickable* step) {
    mParallel->add(step);
}

// The part of the frame that goes on while the level is held; the level itself and the island
// interface advance in tick.
void Model::update() {
    if (LevelModel* level = getCurrentLevelModel()) {
        level->updateLetterbox(false);
        // The tank's slide runs on the real clock and its lift field follows the fill: both
        // move here, every update, also while the in-game menu or a dialog holds the level.
        if (TankGizmo* tank = level->getTankGizmo()) {
            tank->updateSlide();
        }
    }
    // The menu moves here and at a fixed scale of 1, since it must stay alive while the level
    // stands still and must not follow the game's time scale.
    if (mGameMenuScene != nullptr) {
        mGameMenuScene->tick(false, 1.0f);
    }
    for (int i = 0; i < Tesk::Environment::NUM_MICE && Tesk::Environment::exists(); ++i) {
        Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i);
        if (mouse != nullptr && mouse->isActive() && mCursors[i]) {
            mCursors[i]->update(mouse->getPosition());
        }
    }
    // A step may change the state or replace the current level, so a level pointer taken above
    // must not be used after this point.
    mScript->tick();
    mParallel->tick();
}

bool Model::tick() {
    if (LevelModel* level = getCurrentLevelModel()) {
        level->tick();
    }
    // The overlay and the island interface follow Zav's time scale, or run at 1 when there is no
    // Zav.
    const float timeScale = Zav::exists() ? Zav::instance()->getTimeScale() : 1.0f;
    if (mOverlayScene) {
        mOverlayScene->tick(false, timeScale);
    }
    if (mIslandUiScene != nullptr) {
        mIslandUiScene->tick(false, timeScale);
    }
    pulseBadges();
    return false;
}

// --- levels and cameras ---

LevelModel* Model::getCurrentLevelModel() const {
    // Null in states without a level, and also when the state's own level has not been set, so
    // callers must check the result.
    switch (mState) {
    case WORLD:
        return mWorldLevel.get();
    case LEVEL:
        return mLevel.get();
    case ISLAND_MAP:
    case ISLAND_MAP_UNLOCKING:
        return mIslandLevel.get();
    default:
        return nullptr;
    }
}

void Model::setWorldLevel(LevelModelPtr level) {
    mWorldLevel = std::move(level);
}

void Model::setIslandLevel(LevelModelPtr level) {
    mIslandLevel = std::move(level);
}

// The level waits here until setState enters LEVEL; setDisplayScale already includes it, so its
// zoom follows a resize meanwhile.
void Model::setNextLevel(LevelModelPtr level) {
    mNextLevel = std::move(level);
}

// Fills the waiting level from the profile's saved tower text, so it has to run after setNextLevel
// and before LEVEL is entered, which empties mNextLevel. Chapter 4 passes a different type name
// from the other chapters. Without a waiting level or a profile nothing happens.
void Model::restoreTower() {
    Zav* zav = Zav::exists() ? Zav::instance() : nullptr;
    PlayerProfile* profile = zav != nullptr ? zav->getCurrentProfile() : nullptr;
    if (mNextLevel == nullptr || profile == nullptr) {
        return;
    }
    mNextLevel->fromString(profile->getTowerText(),
                           zav->getChapter() == 4 ? "DrainedIsh" : "Drained");
}

Tesk::Camera* Model::getCamera() const {
    return cameraOf(getCurrentLevelModel());
}

Tesk::SceneObject* Model::objectAt(const TeskLib::Vector2& point) const {
    Tesk::SceneObject* object = nullptr;
    if (mGameMenuShown && mGameMenuScene != nullptr) {
        object = mGameMenuScene->pick(point);
    }
    if (mIslandUiShown) {
        object = mIslandUiScene != nullptr ? mIslandUiScene->pick(point) : nullptr;
    }
    // The level is asked only when the interfaces gave no hit. Its tank scene comes before its
    // main scene, so an object on the tank wins over one at the same point in the level.
    LevelModel* level = getCurrentLevelModel();
    if (level != nullptr && object == nullptr) {
        if (Tesk::Scene* tank = level->getTankScene()) {
            object = tank->pick(point);
        }
        if (object == nullptr && level->getScene() != nullptr) {
            object = level->getScene()->pick(point);
        }
    }
    return object;
}

void Model::setDisplayScale() {
    Tesk::Graphics* graphics = Tesk::Environment::instance()->getGraphics();
    if (graphics != nullptr) {
        // Both heights are cast because an integer division would truncate: a screen half the
        // virtual height must give 0.5, not 0, and one of twice the height gives 2.
        mDisplayScale = static_cast<float>(graphics->getHeight()) /
                        static_cast<float>(Tesk::Graphics::VIRTUAL_HEIGHT);
    }
    // The current level may also be the world or island level and then appears twice; that does no
    // harm, as the zoom is set and not multiplied.
    for (LevelModel* level :
         {mWorldLevel.get(), mIslandLevel.get(), getCurrentLevelModel(), mNextLevel.get()}) {
        if (Tesk::Camera* camera = cameraOf(level)) {
            camera->setBaseZoom(mDisplayScale);
        }
    }
}

// Old scenes go back to the factory only when initScenes fetched them; scenes passed in by another
// caller are borrowed and merely forgotten. Passing two nulls therefore lets go of everything.
void Model::setMenuScenes(Tesk::Scene* gameMenu, Tesk::Scene* islandUi) {
    if (mOwnsMenuScenes && SceneFactory::exists()) {
        for (Tesk::Scene* scene : {mGameMenuScene, mIslandUiScene}) {
            if (scene != nullptr) {
                SceneFactory::instance()->releaseScene(scene);
            }
        }
    }
    mOwnsMenuScenes = false;
    mGameMenuScene = gameMenu;
    mIslandUiScene = islandUi;
}

void Model::initScenes() {
    // The shown flags refer to the scenes about to be replaced, so both interfaces must be closed
    // first.
    TESK_ASSERT(!mGameMenuShown && !mIslandUiShown);
    SceneFactory* factory = SceneFactory::instance();
    Tesk::Scene* gameMenu = factory->getScene("GameMenu", "res/scenes");
    Tesk::Scene* islandUi = factory->getScene("IslandUi", "res/levels/IslandUi");
    setMenuScenes(gameMenu, islandUi);
    // Set after setMenuScenes, which clears the flag; the other way round these scenes would never
    // be released.
    mOwnsMenuScenes = true;
    createCursors();
}

// Created at the first request; until then tick has no overlay to move. The model keeps ownership.
Tesk::Scene* Model::getOverlayScene() {
    if (!mOverlayScene) {
        mOverlayScene = std::make_unique<Tesk::Scene>("_overlayScene", true);
    }
    return mOverlayScene.get();
}

// --- movie players ---

void Model::addMoviePlayer(MoviePlayer* player) {
    mMoviePlayers.push_back(player);
}

void Model::removeMoviePlayer(MoviePlayer* player) {
    auto it = std::find(mMoviePlayers.begin(), mMoviePlayers.end(), player);
    TESK_ASSERT(it != mMoviePlayers.end());
    if (it != mMoviePlayers.end()) {
        mMoviePlayers.erase(it);
    }
}

MoviePlayer* Model::getMoviePlayer(int index) const {
    TESK_ASSERT(index >= 0 && index < getMoviePlayerCount());
    return index >= 0 && index < getMoviePlayerCount() ? mMoviePlayers[index] : nullptr;
}

void Model::cancelMoviePlayers() {
    // A cancelled player leaves the registry: walk a copy, last to first.
    const std::vector<MoviePlayer*> players = mMoviePlayers;
    for (auto it = players.rbegin(); it != players.rend(); ++it) {
        (*it)->cancel();
    }
}

// --- menus, flags, input ---

void Model::openGameMenu() {
    if (!mGameMenuAllowed || !Tesk::Environment::exists()) {
        return;
    }
    // With no active mouse the menu stays closed, and neither the input nor the letterbox is
    // touched.
    bool anyActive = false;
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i);
        anyActive = anyActive || (mouse != nullptr && mouse->isActive());
    }
    if (!anyActive) {
        return;
    }
    // Turning input off and letterboxing the level are both undone by closeGameMenu.
    if (mHooks.setInputEnabled) {
        mHooks.setInputEnabled(false);
    }
    if (LevelModel* level = getCurrentLevelModel()) {
        level->setLetterboxed(true, false);
    }
    layoutGameMenu();
    mGameMenuShown = true;
}

void Model::layoutGameMenu() {
    Tesk::Graphics* graphics =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getGraphics() : nullptr;
    Tesk::SceneObject* panel =
        mGameMenuScene != nullptr ? mGameMenuScene->find("menupanel") : nullptr;
    if (graphics == nullptr || panel == nullptr) {
        return;
    }
    // The whole menu moves with its panel, so a second layout at the same size moves nothing.
    const TeskLib::Vector2 centre(static_cast<float>(graphics->getWidth() / 2),
                                  static_cast<float>(graphics->getHeight() / 2));
    // On an 800 by 600 screen the centre is (400, 300); a panel at (300, 300) gives a shift of
    // (100, 0).
    const TeskLib::Vector2 shift = centre - panel->getPosition();
    for (Tesk::SceneObject* object : mGameMenuScene->getObjects()) {
        // Only objects without a parent are shifted; attached ones move along with their parent
        // and would otherwise be shifted twice.
        if (object->getParent() == nullptr) {
            object->setPosition(object->getPosition() + shift);
        }
    }
}

void Model::closeGameMenu() {
    // Makes closing harmless at any time: the input hook is not called for a menu that was not
    // open.
    if (!mGameMenuShown) {
        return;
    }
    mGameMenuShown = false;
    if (LevelModel* level = getCurrentLevelModel()) {
        level->setLetterboxed(false, false);
    }
    if (mHooks.setInputEnabled) {
        mHooks.setInputEnabled(true);
    }
}

// Either value closes an open menu; true only permits the next openGameMenu and does not open
// anything.
void Model::setGameMenuAllowed(bool allowed) {
    mGameMenuAllowed = allowed;
    closeGameMenu();
}

void Model::showIslandUi() {
    mIslandUiShown = true;
    if (mIslandUiScene != nullptr) {
        if (auto* zoomOut = dynamic_cast<Tesk::ButtonGizmo*>(mIslandUiScene->find("zoomout"))) {
            zoomOut->setEnabled(true);
        }
    }
}

// Changes only whether the cursors are visible; the mice themselves stay as active as they were.
void Model::setMiceActive(bool active) {
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
            mouse->setCursorVisible(active);
        }
    }
}

// --- undo points ---

void Model::clearUndoPoints() {
    mUndoPoints.clear();
    // Zav keeps a game time for the undo copies: a capture pushes one, a discard drops it and an
    // undo pops it. Clearing the copies must therefore clear the times too.
    if (Zav::exists()) {
        Zav::instance()->clearGameTimes();
    }
}

void Model::beginUndoEffect() {
    ++mUndoEffectCounter;
    TeskLib::logLine("mUndoEffectCounter = %d\n", mUndoEffectCounter);
}

void Model::endUndoEffect() {
    // Entering LEVEL zeroes the counter under a running overlay, whose end must not take it
    // below 0.
    mUndoEffectCounter = std::max(0, mUndoEffectCounter - 1);
    TeskLib::logLine("mUndoEffectCounter = %d\n", mUndoEffectCounter);
}

bool Model::isTowerLevelNow() const {
    return mLevel != nullptr && Story::isTower(mLevel->getLevelName());
}

// First half of an undo point: the level is cloned as it stands, so this must run before the move
// changes it. The copy then waits for keepUndoPoint or discardUndoPoint from the same mouse, and
// no second capture starts meanwhile.
void Model::captureUndoPoint(int mouse) {
    if (mouse != mControllingMouse || mCapturedCopy != nullptr || mLevel == nullptr) {
        return;
    }
    // canUndo demands a probability above 0, so a copy taken in such a level could not be used.
    if (mState == LEVEL && !(mLevel->getTimeBugProbability() > 0.0f)) {
        return;
    }
    // Towers have no undo, and the factory is asked to clone only a level it has registered.
    if (isTowerLevelNow() || !LevelFactory::exists() ||
        !LevelFactory::instance()->isRegistered(mLevel.get())) {
        return;
    }
    TeskLib::logLine("++++++++ capturing undo point\n");
    mCapturedCopy = LevelFactory::instance()->cloneLevel(mLevel.get());
    mCapturingMouse = mouse;
    if (Zav::exists()) {
        Zav::instance()->pushGameTime();
    }
}

void Model::discardUndoPoint(int mouse) {
    if (mCapturedCopy == nullptr || mouse != mCapturingMouse) {
        return;
    }
    TeskLib::logLine("-------- discarding undo point\n");
    mCapturedCopy.reset();
    mCapturingMouse = -1;
    if (Zav::exists()) {
        Zav::instance()->dropGameTime();
    }
}

// Second half: the captured copy becomes the newest undo point, whether or not a time bug appears.
// A call from a mouse other than the capturing one is ignored.
void Model::keepUndoPoint(int mouse, NolpBall* ball) {
    if (mCapturedCopy == nullptr || mouse != mCapturingMouse) {
        return;
    }
    TeskLib::logLine(">>>>>>>> keeping undo point\n");
    // The oldest copy makes room before the new one is added, so the count never passes
    // MAX_UNDO_POINTS through this method.
    if (getUndoPointCount() >= MAX_UNDO_POINTS) {
        mUndoPoints.erase(mUndoPoints.begin());
    }
    if (ball != nullptr && ball->getTimeBugAllowance() > 0 && mLevel != nullptr &&
        mLevel->canAddTimeBug()) {
        const float r = GameServices::random().unit();
        // With a probability of 0.25 a draw of 0.1 adds a bug and a draw of 0.25 does not. The bug
        // goes into the live level, so the copy kept below, taken earlier, does not contain it.
        if (mLevel->getTimeBugProbability() > r) {
            mLevel->addTimeBug(ball->getPosition());
            // The variant is picked by the lowest bit of a particle draw, 5 giving SPAWN2 and 4
            // giving SPAWN1, so the choice of sound uses up no number of the game's own generator.
            const char* sound = (ParticleRandom::next() & 1) != 0 ? "SOUND_GLOBAL_TIMEBUG_SPAWN2"
                                                                  : "SOUND_GLOBAL_TIMEBUG_SPAWN1";
            if (hasResources()) {
                Tesk::Environment::playSound(sound, false, 1.0f);
            }
            ball->setTimeBugAllowance(ball->getTimeBugAllowance() - 1);
        }
    }
    // The move empties mCapturedCopy, which allows the next capture. The stale mCapturingMouse
    // does no harm, because the copy is tested first.
    mUndoPoints.push_back(std::move(mCapturedCopy));
}

// undo itself checks only for a tower and an empty list; the state, the probability and the
// reached goal are tested here alone.
bool Model::canUndo() const {
    return !mUndoPoints.empty() && mState == LEVEL && mLevel != nullptr &&
           mLevel->getTimeBugProbability() > 0.0f && !mLevel->isGoalReached();
}

void Model::undo(TimeBug* clickedBug) {
    if (isTowerLevelNow()) {
        return;
    }
    TeskLib::logLine("--- undo ---\n");
    if (mUndoPoints.empty()) {
        return;
    }
    // The replaced level stays alive until the end of the undo: its camera position is still
    // copied, notifyUndo reads it, and steps that may refer to it are cancelled before it is
    // released.
    LevelModelPtr old = std::move(mLevel);
    if (old != nullptr) {
        old->stopAllWhistles();
    }
    mLevel = std::move(mUndoPoints.back());
    mUndoPoints.pop_back();
    Tesk::Camera* oldCamera = cameraOf(old.get());
    Tesk::Camera* newCamera = cameraOf(mLevel.get());
    if (oldCamera != nullptr && newCamera != nullptr) {
        // The view stays where the player had it. The position is taken without the camera's
        // offset, so a passing offset does not become part of the new position.
        newCamera->setPosition(oldCamera->getPositionWithoutOffset());
    }
    mLevel->notifyUndo(old.get(), clickedBug, mDisplayScale);
    clearScript();
    mParallel->cancel();
    old.reset();
    if (Zav::exists()) {
        Zav::instance()->popGameTime();
    }
}

// --- messages ---

void Model::messageReceived(const std::string& message, TeskLib::MessageSource*, void*) {
    // The island name's steps are over, so both pointers are forgotten before anything can use
    // them again; nothing is deleted here.
    if (message == "islandnamedone") {
        mIslandNameLoop = nullptr;
        mIslandNameScript = nullptr;
    }
}

// --- cursors ---

static_assert(Tesk::Environment::NUM_MICE == 4, "one cursor per mouse");

// Called from initScenes; until then the slots are empty and update skips them. A repeated call
// replaces the cursors, so pointers from getCursor must not be kept across it.
void Model::createCursors() {
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        mCursors[i].reset(new NolpCursor(i));
    }
}

// Null for an index outside the mice, and also before createCursors has run.
NolpCursor* Model::getCursor(int index) const {
    return index >= 0 && index < Tesk::Environment::NUM_MICE ? mCursors[index].get() : nullptr;
}
