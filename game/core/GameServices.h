#pragma once
// GameServices: what the game flow offers the layers below it (effects, balls and the level
// objects): the game's clocks, the hovered-ball test, and the game model's script queue,
// movie-player list, controlling mouse, current level and state, and the in-game menu's permission.
//
// The main game object (Zav, in game/flow) implements it and is the instance for as long as it
// exists (TeskLib::Singleton); the layers below reach it only through instance(), which asserts
// that one lives. A test makes a fake (tests/support/FakeGameServices.h) on its stack the same
// way. Every operation runs on the main thread.
//
// The operations keep the names of the main game object (the clocks, isBallHovered) and of its
// game model (getCurrentLevelModel, getControllingMouse, enqueue and the movie-player list), so
// that the flow layer implements them by forwarding.

#include "engine/core/UString.h"
#include "engine/lib/Singleton.h"
#include "engine/lib/Tickable.h"
#include "game/core/GameRandom.h"

#include <map>
#include <string>

namespace TeskLib {
class Vector2;
} // namespace TeskLib
namespace Tesk {
class Camera;
class SceneObject;
} // namespace Tesk

class EndCriteria;
class LevelServices;
class MoviePlayer;
class NolpBall;
class TimeBug;

class GameServices : public TeskLib::Singleton<GameServices> {
public:
    GameServices() = default;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;
    virtual ~GameServices() = default;

    // The generator of the gameplay draws, reseeded at every level load (LevelFactory). Looks
    // (particles, sounds, eyes, clouds) draw from ParticleRandom instead.
    GameRandom& getRandom() { return mRandom; }
    // The installed services' generator, the one every gameplay draw takes. A draw without
    // services is a programming error: nothing would have seeded it, so a level would play
    // differently after whatever drew before. Code that draws outside a game is handed a
    // GameRandom of its own.
    static GameRandom& random() { return instance()->getRandom(); }

    // Game seconds: the stored game time plus the ticks pending since it was stored, divided by
    // the updates per second, times the time scale. Stands still at time scale 0.
    virtual float getGameTime() const = 0;
    // The environment's unpaused clock in seconds, not scaled.
    virtual float getRealTime() const = 0;
    // 1 in normal play, 0 while input is disabled by a menu or dialog.
    virtual float getTimeScale() const = 0;
    // The ball is the hovered ball of one of the current level's four cursor slots.
    virtual bool isBallHovered(const NolpBall* ball) const = 0;

    // The level of the current screen (world map, level, island map), or null.
    virtual LevelServices* getCurrentLevelModel() const = 0;
    // The game's debug drawing (the exit marker and the physics overlay) at 1, none at 0. Every
    // level load sets it from its level file, on the loader thread too.
    virtual void setDebugDrawLevel(int /*level*/) {}
    // Index 0 to 3 of the mouse that controls menus, undo and skipping; -1 when none.
    virtual int getControllingMouse() const = 0;
    // Appends a step to the script queue, which deletes steps flagged delete-when-finished.
    virtual void enqueue(TeskLib::Tickable* step) = 0;
    // The players the game draws over everything else, in list order. No duplicate check on add;
    // removing a player that is not in the list is a programming error.
    virtual void addMoviePlayer(MoviePlayer* player) = 0;
    virtual void removeMoviePlayer(MoviePlayer* player) = 0;
    // Rebuilds the current profile's saved tower into a tower level that was just loaded (the
    // game model's restoreTower). The default has no profile and so no tower to restore.
    virtual void restoreTower(LevelServices* /*level*/) {}
    // The game model's state (a GameState::State value).
    virtual int getState() const = 0;
    // Allows or forbids the in-game menu; forbidding closes it when it is open.
    virtual void setGameMenuAllowed(bool allowed) = 0;

    // --- what the level's rules ask of the game (defaults: no game around the level) ---
    // Builds the end-of-level tank into the current level once its goal is reached.
    virtual void buildEolTank() {}
    // The level controller's ending by an end criterion; reports after the first are ignored.
    virtual void finishLevelByCriteria(EndCriteria* /*criteria*/, const std::string& /*levelName*/,
                                       bool /*noCutscene*/) {}
    // Submits the tower's height to the statistics service; limits itself unless forced.
    virtual void submitTowerStat(bool /*force*/) {}
    // The OCD balls goal of the level of that name on the current island, or -1 when there is
    // none (no island, no such level, no balls goal).
    virtual int getOcdBallsGoal(const std::string& /*levelName*/) const { return -1; }
    // Cursor 0 is drawn white whatever its level colour: the first island is shown and more than
    // one mouse is connected.
    virtual bool isFirstCursorShared() const { return false; }
    // Rebuilds the three-ball base of a tower level whose restored text held balls and no
    // strand (the main game object picks the ball type by the level's name).
    virtual void seedTowerBase(LevelServices* /*level*/) {}

    // --- what the level tells the game's input controller ---
    // The object left a scene of the current level: no mouse may keep it as its hover object.
    virtual void forgetObject(Tesk::SceneObject* /*object*/) {}

    // --- what the player's hand asks of the game (defaults: no game model around the level) ---
    // Fixed updates since start (the main game object's tick count); spreads per-cursor work.
    virtual int getUpdateCount() const { return 0; }
    // Input is held by the in-game menu or the MOM window.
    virtual bool isInputDisabled() const { return false; }
    // A modal popup holds the game's input while it is shown: every disable needs its enable.
    virtual void disableInput() {}
    virtual void enableInput() {}
    // The skip-level or the undelete dialog is shown: nothing is hovered meanwhile.
    virtual bool isHoverBlockedByDialog() const { return false; }
    // The object under a screen point with its drawing layer: true when one lies there and is
    // drawn in the first top layer or above depth 0 (a press there is not for a ball).
    virtual bool isScreenObjectOverBall(const TeskLib::Vector2& /*screenPoint*/) const {
        return false;
    }
    // The game model's move counter grows by one.
    virtual void countMove() {}
    // Undo points of a move: a copy of the level is taken before the move, kept when the move
    // is completed (for the ball that made it) and dropped when it is not. Never called while
    // the level's physics world is stepping.
    virtual void captureUndoPoint(int /*cursor*/) {}
    virtual void keepUndoPoint(int /*cursor*/, NolpBall* /*ball*/) {}
    virtual void discardUndoPoint(int /*cursor*/) {}
    // Refreshes the tower height display of a tower level.
    virtual void updateTowerHud() {}
    // The game clock's time scale (1 in play, 0 while input is held).
    virtual void setTimeScale(float /*scale*/) {}
    // The base zoom the game hands every level camera (screen height / 600).
    virtual float getBaseZoom() const { return 1.0f; }

    // --- undo (defaults: no game model, so nothing to undo) ---
    // The game model has an undo point it may restore now (Model::canUndo).
    virtual bool canUndo() const { return false; }
    // An undo or nuke overlay runs (the game model's undo-effect counter is above 0).
    virtual bool isUndoEffectRunning() const { return false; }
    // Adds the undo overlay for the clicked bug to the game model's overlay scene.
    virtual void startUndoEffect(TimeBug* /*bug*/) {}
    // Brackets an overlay effect (the nuke's flash) with the game model's undo-effect counter.
    virtual void beginUndoEffect() {}
    virtual void endUndoEffect() {}
    // The chapter the current profile is in (1-based); 1 without a profile.
    virtual int getChapter() const { return 1; }
    // The current profile has unlocked the whistle; false without a profile.
    virtual bool isWhistleUnlocked() const { return false; }
    // The game model's camera, which an earthquake shakes; null when there is none.
    virtual Tesk::Camera* getGameCamera() const { return nullptr; }

    // --- sign posts (defaults: no game around the level, so no dialog) ---
    // A click on a sign is taken now: the in-game menu is allowed, no undo overlay runs and the
    // level controller has not begun ending the level. (Whether it then opens the dialog also
    // asks the level's ending and isInputDisabled.)
    virtual bool canOpenSignPost() const { return false; }
    // The level's sign dialogs use the alternative style ("signpostDlgIsh" movies).
    virtual bool useAlternateSignStyle(const std::string& /*levelName*/) const { return false; }
    // The game model's cut-scene queueing (substitutions may be null). The step handed to
    // enqueueMovieWith belongs to the callee, which deletes it when it cannot run it.
    virtual void enqueueMovie(const std::string& /*name*/,
                              const std::map<std::string, Tesk::UString>* /*substitutions*/,
                              bool /*realClock*/, bool /*lazy*/, bool /*skippable*/) {}
    virtual void enqueueMovieWith(const std::string& /*name*/,
                                  const std::map<std::string, Tesk::UString>* /*substitutions*/,
                                  bool /*loop*/, TeskLib::Tickable* step, bool /*realClock*/) {
        delete step;
    }

private:
    GameRandom mRandom;
};
