/*
 * Declares the adapter through which level code reaches the rest of the game without including Zav
 * or Model itself. The groups of overrides follow where a request ends up: model and level, screen
 * scripts, dialogs, input, the main game object, and last chapters and profile. Each request
 * stands alone and finds its target at the moment of the call.
 */
#pragma once
// ZavLevelFlow: the level controller's view of the running game: the main game object, its game
// model, the environment, the current island and the current profile. Requests the game has no
// part for log "WARNING: level flow: <operation> is not available" and do nothing (a step handed
// over is deleted).
//
// Rules of use: main thread only; needs Zav created for everything but the WARNING lines.
#include "game/flow/LevelFlow.h"

// A forward declaration is enough, as this header only names a pointer to Model; users of the
// header are not tied to the model's own header.
class Model;

// Has no data members of its own, so two instances behave the same and making or dropping one does
// not disturb the game.
class ZavLevelFlow : public LevelFlow {
public:
    LevelModel* getLevel() override;
    Tesk::Camera* getCamera() override;
    Tesk::SceneObject* objectAt(const TeskLib::Vector2& point) override;
    // Takes ownership of the step in every case; do not touch or delete it after the call.
    void enqueue(TeskLib::Tickable* step) override;
    void clearScript() override;
    void clearUndoPoints() override;
    int getMoveCounter() override;
    bool isUndoEffectRunning() override;
    void addUndoEffect() override;
    bool isGameMenuShown() override;
    void openGameMenu() override;
    void closeGameMenu() override;
    void setGameMenuAllowed(bool allowed) override;
    bool wasEnteredFromIsland() override;
    void setEnteredFromIsland(bool entered) override;

    void setExitOpen(bool open, bool latch) override;
    void moveAllPipeBallsToTank() override;
    void hideTank() override;
    void openNukeCover() override;
    void closeNukeCover() override;

    // The step may be null for a movie that plays by itself. A step that is given is owned by the
    // callee from here on.
    void enqueueMovie(const std::string& name, const TextTable& texts,
                      TeskLib::Tickable* with) override;
    void goToWorld(bool fade, bool fromLevel) override;
    void goToIslandMap(bool fade) override;
    void returnToIslandMap(const std::string& level, bool fade) override;
    void playLevel(const std::string& level, bool restart) override;
    void enqueueChapterEnd(const std::string& leadIn, const std::string& chapterEnd,
                           const std::string& leadOut, int nextState, bool credits) override;
    void enqueueState(int state) override;
    void enqueueIslandUnlock(const std::string& level) override;
    void enqueueLevelUnlock(const std::string& level, bool skipped, bool newOcd) override;
    // Returns a new object that the caller must hand on or delete.
    TeskLib::Tickable* makeEolTankFiller() override;
    TeskLib::Tickable* makeEolTankFlusher() override;

    void showSkipLevelDialog(const std::string& title, const Tesk::UString& text,
                             const std::string& ok, const std::string& cancel,
                             const std::string& skip) override;
    void closeSkipLevelDialog() override;
    bool isUndeleteDialogShown() override;
    void showUndeleteDialog() override;
    void closeUndeleteDialog() override;
    // Showing needs a current level with a scene; hiding does not.
    void showMom(bool shown) override;
    void askMom() override;
    void resetMom(bool full) override;
    void showPopup(const std::string& id, const std::string& title, const std::string& body,
                   const std::string& button1, const std::string& message1,
                   const std::string& button2, const std::string& message2) override;
    void removePopup(const std::string& id) override;

    bool isInputDisabled() override;
    void disableInput() override;
    void enableInput() override;

    // Null when Zav does not exist.
    const char* getStartLevel() override;
    void endStartLevelRun() override;
    void quit() override;
    float getRealTime() override;
    void setMiceEnabled(bool enabled, bool buttonsOnly) override;
    Tesk::Mouse* getMouse(int index) override;
    void submitLevelStats(const std::string& level, int balls, int moves, int time) override;
    bool isTowerLevel() override;
    void saveTower() override;
    void submitTowerStat(bool force) override;
    void nukeTower() override;
    bool isFreeCameraMode() override;

    PlayerProfile* getProfile() override;
    IslandLevelMarker* getIslandLevel(const std::string& level) override;
    // Gives an empty string when there is no last level to name.
    std::string getLastIslandLevel() override;
    void saveStore() override;

private:
    // Static, since the lookup depends on Zav alone and not on this object.
    static Model* model();
    static void missing(const char* operation);
};
