#pragma once
// Model: where the game is. It holds the current state (one of the seven GameState values), the
// queue of pending states, the level models that can be alive at once (world map, island map,
// level being played, level being loaded), the script (a queue of steps every subsystem appends
// to) with the set of steps that run beside it, the registry of cut-scene players on screen, the
// in-game menu flags, the controlling mouse and the undo points.
//
// Rules of use:
// - Owned by the main game object (Zav); main thread only, except setWorldLevel, which the
//   loader thread calls before the main thread reads the world level.
// - The constructor touches neither the environment nor the messenger's instance: it runs before
//   they exist. It registers with the messenger only when one exists; its overlay scene is made
//   on first use.
// - A state changes only inside the script: a builder pushes the state (enqueueState), and the
//   StateAdvancer queued with it makes the model take it (advanceState). Entering LEVEL needs a
//   loaded next level; without one the transition is refused with a log line.
// - Steps handed to enqueue and addParallel belong to those containers, which delete the
//   steps flagged delete-when-finished. Cancelling the script (clearScript) applies its pending
//   one-shot effects, state changes included, in order. Destroying the model drops its steps
//   without applying them: nothing moves to a screen whose level was never loaded.
// - The model owns its level models, its undo points and the overlay scene. Movie players are
//   owned by the scripts that run them; the registry only points at them.
// - Undo points and the main game object's saved-clock stack are cleared together.
#include "engine/lib/MessageListener.h"
#include "engine/lib/Tickable.h"
#include "game/core/GameState.h"
#include "game/effects/Actor.h"
#include "game/flow/NoScreenDialogs.h"
#include "game/levels/LevelModelDeleter.h"
#include "game/meta/IslandModel.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class Camera;
class Scene;
class SceneObject;
} // namespace Tesk
namespace TeskLib {
class TickableQueue;
class TickableSet;
class Vector2;
} // namespace TeskLib

class LevelModel;
class MoviePlayer;
class NolpCursor;
class NolpBall;
class TimeBug;
class PlayerProfile;
class TickableCanceller;
namespace Tesk {
class ButtonGizmo;
}

class Model : public TeskLib::Tickable, public TeskLib::MessageListener, public GameState {
public:
    // Key texts to values, handed to the movie factory.
    using Substitutions = MovieSubstitutions;

    // What the main game object does around the model's transitions and menus. Each may be empty.
    struct Hooks {
        // Called last in every transition, before the display scale is recomputed.
        std::function<void()> stateChanged;
        // Entering LEVEL with a tower level (Story::isTower), in place of the retry button.
        std::function<void()> towerLevelEntered;
        // The controller's input switch (off while the in-game menu is open).
        std::function<void(bool enabled)> setInputEnabled;
    };

    static const int MAX_UNDO_POINTS = 5;

    Model();
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void setHooks(const Hooks& hooks) { mHooks = hooks; }

    // --- state and script ---
    int getState() const { return mState; }
    void enqueue(TeskLib::Tickable* step);
    // Pushes the state, then queues the optional movie before, a StateAdvancer and the optional
    // movie after (names may be null; substitutions may be null).
    void enqueueState(int state, const char* before = nullptr,
                      const Substitutions* beforeSubstitutions = nullptr,
                      const char* after = nullptr,
                      const Substitutions* afterSubstitutions = nullptr);
    // Takes the front pending state and enters it; nothing without one. Only StateAdvancer
    // calls it.
    void advanceState();
    // Performs the transition.
    void setState(int state);
    int getPendingStateCount() const { return static_cast<int>(mPendingStates.size()); }
    const std::deque<int>& getPendingStates() const { return mPendingStates; }
    // The script's steps, front first.
    const TeskLib::TickableQueue& getScript() const { return *mScript; }
    // Queues a cut-scene player. Lazy players load their movie on their first tick (without the
    // substitutions); others fetch it now from the movie factory.
    MoviePlayer* enqueueMovie(const std::string& name, const Substitutions* substitutions,
                              bool realClock, bool lazy, bool skippable);
    // Queues a movie that runs beside a step: a looping movie ends when the step ends.
    void enqueueMovieWith(const std::string& name, const Substitutions* substitutions, bool loop,
                          TeskLib::Tickable* step, bool realClock);
    // Cancels the script; the parallel set is untouched.
    virtual void clearScript();
    bool isScriptEmpty() const;
    // Appends to the steps that run beside the script.
    void addParallel(TeskLib::Tickable* step);

    // Every fixed update, also while input is disabled: letterbox, the tank's slide, cursors,
    // script, parallel set.
    virtual void update();
    // Every fixed update while input is enabled: the current level and the overlay scene.
    bool tick() override;

    // --- levels and cameras ---
    // WORLD: the world level; LEVEL: the level; the island map states: the island level; else
    // null.
    LevelModel* getCurrentLevelModel() const;
    // The model takes the level; a previous one goes (LevelModelPtr).
    void setWorldLevel(LevelModelPtr level);
    void setIslandLevel(LevelModelPtr level);
    void setNextLevel(LevelModelPtr level);
    // The current profile's tower text read into the next level (LevelModel::fromString) with
    // the type "Drained", or "DrainedIsh" in chapter 4. Nothing without a profile or a level.
    void restoreTower();
    LevelModel* getWorldLevel() const { return mWorldLevel.get(); }
    LevelModel* getIslandLevel() const { return mIslandLevel.get(); }
    LevelModel* getLevel() const { return mLevel.get(); }
    LevelModel* getNextLevel() const { return mNextLevel.get(); }
    // The camera of the current level's scene, or null.
    virtual Tesk::Camera* getCamera() const;
    // The object under a screen point: the island interface when shown, else the game menu when
    // shown, else the current level's tank scene, then its scene.
    virtual Tesk::SceneObject* objectAt(const TeskLib::Vector2& point) const;
    // Screen height / 600 when there is a renderer; handed to every level camera as base zoom.
    void setDisplayScale();
    float getDisplayScale() const { return mDisplayScale; }
    // Lent menu scenes (their owner keeps them alive past the model); null until set.
    void setMenuScenes(Tesk::Scene* gameMenu, Tesk::Scene* islandUi);
    // On the main thread once loading is complete: takes the game menu and island interface
    // scenes from the scene factory (the model releases them) and makes the four cursors.
    // A scene that fails to load stays null; the screens then go without it.
    void initScenes();
    // Made on first use: the scene of effects drawn over the game.
    Tesk::Scene* getOverlayScene();

    // --- movie players ---
    // No duplicate check.
    void addMoviePlayer(MoviePlayer* player);
    // Erases the first occurrence; a player not in the registry is a programming error.
    void removeMoviePlayer(MoviePlayer* player);
    int getMoviePlayerCount() const { return static_cast<int>(mMoviePlayers.size()); }
    MoviePlayer* getMoviePlayer(int index) const;
    const std::vector<MoviePlayer*>& getMoviePlayers() const { return mMoviePlayers; }
    // Cancels every registered player, last to first.
    void cancelMoviePlayers();

    // --- menus, flags, input ---
    void openGameMenu();
    void closeGameMenu();
    // Stores the flag, then closes the menu.
    void setGameMenuAllowed(bool allowed);
    bool isGameMenuAllowed() const { return mGameMenuAllowed; }
    bool isGameMenuShown() const { return mGameMenuShown; }
    void showIslandUi();
    void hideIslandUi() { mIslandUiShown = false; }
    bool isIslandUiShown() const { return mIslandUiShown; }
    int getControllingMouse() const { return mControllingMouse; }
    void setControllingMouse(int mouse) { mControllingMouse = mouse; }
    // The cursor-visible flag of each of the environment's mice.
    void setMiceActive(bool active);
    void setEnteredFromIsland(bool entered) { mEnteredFromIsland = entered; }
    bool wasEnteredFromIsland() const { return mEnteredFromIsland; }
    int getMoveCounter() const { return mMoveCounter; }
    void addMove() { ++mMoveCounter; }

    // --- undo points ---
    // A move of the controlling mouse: capture copies the level (and pushes the game clock)
    // when the move starts; keep makes the copy the newest undo point (the oldest of five goes)
    // and may release a time bug for the ball; discard deletes it (and drops the clock). Keep
    // and discard for another mouse than the capturing one are ignored; tower levels never
    // capture.
    void captureUndoPoint(int mouse);
    void discardUndoPoint(int mouse);
    void keepUndoPoint(int mouse, NolpBall* ball);
    bool hasCapturedUndoPoint() const { return mCapturedCopy != nullptr; }
    // An undo point exists, the state is LEVEL, the level makes time bugs and is not won.
    bool canUndo() const;
    // The newest undo point replaces the level (its time bugs take the places of the level's,
    // leaving out the clicked bug); the script is cancelled and the game clock restored.
    void undo(TimeBug* clickedBug);
    // Deletes every undo point and empties the main game object's saved-clock stack with them.
    // The captured copy is not touched.
    void clearUndoPoints();
    int getUndoPointCount() const { return static_cast<int>(mUndoPoints.size()); }
    // The counter of running overlays (undo, nuke): never below 0; running means above 0.
    void beginUndoEffect();
    void endUndoEffect();
    bool isUndoEffectRunning() const { return mUndoEffectCounter > 0; }
    int getUndoEffectCounter() const { return mUndoEffectCounter; }

    // --- messages ---
    virtual void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                 void* data);
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        messageReceived(message, source, data);
    }
    // The running island name display, forgotten on "islandnamedone".
    void setIslandNameDisplay(TeskLib::TickableSet* loop, TeskLib::TickableQueue* script) {
        mIslandNameLoop = loop;
        mIslandNameScript = script;
    }
    TeskLib::TickableSet* getIslandNameLoop() const { return mIslandNameLoop; }

    // --- cursors ---
    // Makes the four cursors, one per mouse (their image is in "common"); again replaces them.
    void createCursors();
    // Null before createCursors or for an index outside 0 to 3.
    NolpCursor* getCursor(int index) const;
    // The lent menu scenes (null until set).
    Tesk::Scene* getGameMenuScene() const { return mGameMenuScene; }
    Tesk::Scene* getIslandUiScene() const { return mIslandUiScene; }
    // The overlay scene when it has been made, else null (drawing must not make it: its physics
    // world would be made on the main thread while the loader thread makes level worlds).
    Tesk::Scene* findOverlayScene() const { return mOverlayScene.get(); }
    // --- screen scripts, world map and island maps ---
    // Each builder only appends steps (and changes the fields its comment names at once); the
    // screen changes when the script reaches the state's StateAdvancer.
    void goToWorld(bool transitionIn, bool transitionOut);
    void goToIslandMap(bool transitions);
    // Remembers the level just left (the island camera centres on its button), then
    // goToIslandMap.
    void returnToIslandMap(const std::string& levelId, bool transitions);
    // "cotm" becomes "cotmd" once the moon's centre is destroyed. Mice are disabled at once;
    // the script re-enables them ("enablemouse").
    void playLevel(const std::string& levelId, bool restart = false);
    // An index outside the five islands loads no island (its season text is left out).
    void changeChapter(int islandIndex, bool transitionIn, bool transitionOut, bool showSeason);
    // The chapter-end movie is not skippable the first time it is queued in a run, and the
    // last chapter's never.
    void enqueueChapterEnd(const std::string& leadIn, const std::string& chapterEnd,
                           const std::string& leadOut, int nextState, bool withCredits);
    void playCredits();
    void endCredits();
    // The burst on the world map's button of the island after the level's island.
    void enqueueIslandUnlock(const std::string& levelId);
    // Fuses and bursts on the island map from the completed level to each level it unlocks.
    // Must be built before the profile records the completion.
    void enqueueLevelUnlock(const std::string& levelId, bool noBurst, bool newOcd);
    // One fuse-and-burst sequence; the caller owns the queue (delete-when-finished).
    TeskLib::TickableQueue* makeLevelUnlockScript(const std::string& from, const std::string& to,
                                                  bool withSounds, float depth);
    // The chapter-end movies seen in this run, in order.
    const std::vector<std::string>& getChapterEndsSeen() const { return mChapterEndsSeen; }
    const std::string& getLevelJustLeft() const { return mLevelJustLeft; }
    const std::string& getLastRequestedLevel() const { return mLastRequestedLevel; }
    // The island shown on the island map (empty before the first chapter change).
    IslandModel* getIslandModel() const { return mIslandModel.get(); }

    // Index of the last island whose first level is unlocked; with apply the world map's
    // island and corporation buttons follow the profile. "island6" is always hidden.
    int updateWorldButtons(bool apply);
    void disableWorldButtons();
    void setMainButtonsEnabled(bool on);
    void updateWorldBadges();
    void updateIslandUiBadges();
    // The tick's badges: the new-ball count of the world map or the island interface pulses,
    // and the chapter 4 tower screen shows MOM's mail while the terms are unread.
    void pulseBadges();
    void layoutIslandUi();
    // After the window's size changed: the display scale, the current level's heads-up display
    // and letterbox, the island interface and an open in-game menu. Each layout reads the
    // renderer's new size itself.
    void relayout();
    // Centres the game menu on the screen: its scene file lays it out round the middle of an 800
    // by 600 screen.
    void layoutGameMenu();
    // "lb_" + id in the island level's scene, or null.
    Tesk::ButtonGizmo* getLevelButton(const std::string& levelId) const;
    // The animated title display: a new one replaces a running one at once.
    void showIslandName(const std::string& titleId, const std::string& descriptionId);
    void showChapterName(int chapter);
    void endIslandNameLoop();
    void frameIslandCamera();

    // The dialogs of the world and island maps; never null (without an installed set, none open).
    ScreenDialogs* getDialogs() const { return mDialogs.get(); }
    // Null installs the set that opens nothing.
    void setDialogs(std::unique_ptr<ScreenDialogs> dialogs);

private:
    void enterLevel();
    void enterIslandMap(int oldState);
    static void placeCamera(LevelModel* level, const TeskLib::Vector2& position);
    static void playMusic(const std::string& id);
    static void fadeInLoop(LevelModel* level);
    bool isTowerLevelNow() const;

    Hooks mHooks;
    int mState;
    std::deque<int> mPendingStates;
    float mLastTransitionTime;
    std::unique_ptr<Tesk::Scene> mOverlayScene;
    Tesk::Scene* mGameMenuScene;
    Tesk::Scene* mIslandUiScene;
    // The menu scenes came from initScenes and go back to the scene factory.
    bool mOwnsMenuScenes;
    bool mGameMenuShown;
    bool mGameMenuAllowed;
    bool mIslandUiShown;
    // The four level slots own their levels: replacing or emptying one lets its level go
    // through the registry (LevelModelPtr); nothing outside the model holds their addresses.
    LevelModelPtr mWorldLevel;
    LevelModelPtr mIslandLevel;
    LevelModelPtr mLevel;
    LevelModelPtr mNextLevel;
    std::unique_ptr<TeskLib::TickableQueue> mScript;
    std::unique_ptr<TeskLib::TickableSet> mParallel;
    std::vector<MoviePlayer*> mMoviePlayers;
    TeskLib::TickableSet* mIslandNameLoop;
    TeskLib::TickableQueue* mIslandNameScript;
    // Oldest first; each owns its copy like the slots above.
    std::vector<LevelModelPtr> mUndoPoints;
    LevelModelPtr mCapturedCopy;
    int mCapturingMouse = -1;
    int mUndoEffectCounter;
    int mMoveCounter;
    bool mEnteredFromIsland;
    float mDisplayScale;
    int mControllingMouse;
    std::unique_ptr<NolpCursor> mCursors[4];
    // --- state of the screen scripts and maps ---
    static PlayerProfile* currentProfile();
    std::unique_ptr<IslandModel> mIslandModel = std::make_unique<IslandModel>();
    std::unique_ptr<ScreenDialogs> mDialogs = std::make_unique<NoScreenDialogs>();
    std::vector<std::string> mChapterEndsSeen;
    std::string mLevelJustLeft;
    std::string mLastRequestedLevel;
    // The level a play request asked for whose files could not be loaded, until the player has
    // been taken back from it.
    std::string mFailedLevel;
    // The credits player is in the script but not deleted by it; the canceller listens to the
    // primary mouse until endCredits.
    std::unique_ptr<MoviePlayer> mCreditsPlayer;
    std::unique_ptr<TickableCanceller> mCreditsCanceller;
    void dropCredits();
};
