#pragma once
// GameServices: what the game flow offers the layers below it (effects, balls and the level
// objects): the game's clocks, the hovered-ball test, and the game model's script queue,
// movie-player list, controlling mouse, current level and state, and the in-game menu's permission.
//
// The main game object (Zav, in game/flow) implements it and installs itself with setInstance for
// as long as it exists; the layers below reach it only through instance(), which asserts that one
// is installed. Tests install a fake. Every operation runs on the main thread.
//
// The operations keep the names of the main game object (the clocks, isBallHovered) and of its
// game model (getCurrentLevelModel, getControllingMouse, enqueue and the movie-player list), so
// that the flow layer implements them by forwarding.

#include "engine/core/UString.h"
#include "engine/lib/Tickable.h"

#include <map>
#include <string>

class EndCriteria;
class LevelServices;
class MoviePlayer;
class NolpBall;

class GameServices {
public:
    virtual ~GameServices() = default;

    // The installed services; a programming error when none is installed.
    static GameServices* instance();
    static bool exists();
    // Installs the services (null uninstalls). Installing over another is a programming error.
    static void setInstance(GameServices* services);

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

    // --- sign posts (defaults: no game around the level, so no dialog) ---
    // A click on a sign may open its dialog now: the in-game menu is allowed, no undo overlay
    // runs and input is not disabled.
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
};
