#pragma once
// LevelFlow: what the level controller asks of the game around a level: the game model's
// script, screens, dialogs and menu, the input front end, the main game object, the current
// island and the current profile. The controller reaches the game only through it, so that
// tests can watch every request.
//
// Rules of use: main thread only. Every operation is safe to call in any state: one the game
// cannot honour (no dialog of that kind yet, no island, no profile) logs a WARNING naming
// itself, or answers null / false / empty, and does nothing. Steps handed to enqueue or
// enqueueMovie belong to the flow from then on (a flow that cannot take one deletes it).
#include "engine/core/UString.h"
#include "engine/lib/Vector2.h"

#include <map>
#include <string>

namespace TeskLib {
class Tickable;
}
namespace Tesk {
class Camera;
class Mouse;
class SceneObject;
} // namespace Tesk
class IslandLevelMarker;
class LevelModel;
class PlayerProfile;

class LevelFlow {
public:
    // Texts the end-of-level movies show, by key ("STAT_TIME", ...).
    typedef std::map<std::string, Tesk::UString> TextTable;

    virtual ~LevelFlow() = default;

    // --- game model ---
    virtual LevelModel* getLevel() = 0;
    virtual Tesk::Camera* getCamera() = 0;
    virtual Tesk::SceneObject* objectAt(const TeskLib::Vector2& point) = 0;
    virtual void enqueue(TeskLib::Tickable* step) = 0;
    virtual void clearScript() = 0;
    virtual void clearUndoPoints() = 0;
    virtual int getMoveCounter() = 0;
    virtual bool isUndoEffectRunning() = 0;
    virtual void addUndoEffect() = 0;
    virtual bool isGameMenuShown() = 0;
    virtual void openGameMenu() = 0;
    virtual void closeGameMenu() = 0;
    virtual void setGameMenuAllowed(bool allowed) = 0;
    virtual bool wasEnteredFromIsland() = 0;
    virtual void setEnteredFromIsland(bool entered) = 0;

    // --- the level's exit, tank and nuke ---
    virtual void setExitOpen(bool open, bool latch) = 0;
    virtual void moveAllPipeBallsToTank() = 0;
    virtual void hideTank() = 0;
    // The level scene's nuke cover ("nukegizmo"); nothing when the scene has none.
    virtual void openNukeCover() = 0;
    virtual void closeNukeCover() = 0;

    // --- screen scripts ---
    // A movie with the texts; `with` (may be null) runs beside it.
    virtual void enqueueMovie(const std::string& name, const TextTable& texts,
                              TeskLib::Tickable* with) = 0;
    virtual void goToWorld(bool fade, bool fromLevel) = 0;
    virtual void goToIslandMap(bool fade) = 0;
    virtual void returnToIslandMap(const std::string& level, bool fade) = 0;
    virtual void playLevel(const std::string& level, bool restart) = 0;
    virtual void enqueueChapterEnd(const std::string& leadIn, const std::string& chapterEnd,
                                   const std::string& leadOut, int nextState, bool credits) = 0;
    virtual void enqueueState(int state) = 0;
    virtual void enqueueIslandUnlock(const std::string& level) = 0;
    virtual void enqueueLevelUnlock(const std::string& level, bool skipped, bool newOcd) = 0;
    // The end-of-level tank's fill and flush steps; null when the game has none.
    virtual TeskLib::Tickable* makeEolTankFiller() = 0;
    virtual TeskLib::Tickable* makeEolTankFlusher() = 0;

    // --- dialogs and popups (an empty message hides that button) ---
    // The title is a string-table id (empty: none); the text is shown as it is.
    virtual void showSkipLevelDialog(const std::string& title, const Tesk::UString& text,
                                     const std::string& ok, const std::string& cancel,
                                     const std::string& skip) = 0;
    virtual void closeSkipLevelDialog() = 0;
    virtual bool isUndeleteDialogShown() = 0;
    virtual void showUndeleteDialog() = 0;
    virtual void closeUndeleteDialog() = 0;
    virtual void showMom(bool shown) = 0;
    virtual void askMom() = 0;
    virtual void resetMom(bool full) = 0;
    // A modal popup in the level scene; texts are string-table ids; no second button when its
    // message is empty.
    virtual void showPopup(const std::string& id, const std::string& title, const std::string& body,
                           const std::string& button1, const std::string& message1,
                           const std::string& button2, const std::string& message2) = 0;
    // Takes the popup out of the level scene and deletes it; nothing when it is missing.
    virtual void removePopup(const std::string& id) = 0;

    // --- input front end ---
    virtual bool isInputDisabled() = 0;
    virtual void disableInput() = 0;
    virtual void enableInput() = 0;

    // --- main game object ---
    // The level named on the command line, or null.
    virtual const char* getStartLevel() = 0;
    // Ends a command-line run through the normal shutdown (exit status 0).
    virtual void endStartLevelRun() = 0;
    virtual void quit() = 0;
    virtual float getRealTime() = 0;
    virtual void setMiceEnabled(bool enabled, bool buttonsOnly) = 0;
    virtual Tesk::Mouse* getMouse(int index) = 0;
    virtual void submitLevelStats(const std::string& level, int balls, int moves, int time) = 0;
    virtual bool isTowerLevel() = 0;
    virtual void saveTower() = 0;
    virtual void submitTowerStat(bool force) = 0;
    virtual void nukeTower() = 0;
    virtual bool isFreeCameraMode() = 0;

    // --- chapters and profile ---
    virtual PlayerProfile* getProfile() = 0;
    // The level's entry in the first island that lists it; null when none does.
    virtual IslandLevelMarker* getIslandLevel(const std::string& level) = 0;
    // The id of the current island's last level; empty on no island.
    virtual std::string getLastIslandLevel() = 0;
    // Writes the save store to disk.
    virtual void saveStore() = 0;
};
