#pragma once
// Controller: the game's one input controller, the input front end (NolpController) plus the
// routing of events and messages to the screen handler of the current game state:
//   LEVEL       the level handler;
//   ISLAND_MAP  the level handler (its answer ignored), then the island handler;
//   WORLD       the level handler (its answer ignored), then the world handler;
//   other       no handler.
// The default hover-and-click handling runs when the deciding handler answers true, or when
// there is none. Every key press then reaches the game-wide hotkeys (onKeyDown), whatever the
// state. Messages go to the current handler first, then to the few game-wide ones handled here.
//
// Also: input disabling is coupled with the current level's continue button and time scale;
// every state change resets the input (resetInput); a press in state INIT skips the cut-scenes
// playing before the first screen.
//
// Rules of use:
// - Owned by the main game object and built by its constructor, before the environment exists:
//   the constructor reaches only the messenger (when there is one). Main thread only.
// - The handlers are owned here and may be null (ControllerHandlers.h); every use tolerates
//   that.
#include "engine/lib/MessageListener.h"
#include "game/flow/NolpController.h"

#include <memory>
#include <string>

namespace Tesk {
class ButtonGizmo;
}
class ControllerBuddy;

class Controller : public NolpController, public TeskLib::MessageListener {
public:
    // The popups that tell the player the game's own files failed: a level that cannot be
    // loaded ("showlevelfailedpopup", closed by "hidelevelfailedpopup") and saves that cannot be
    // kept (shown by Zav, closed by "hidesaveproblempopup"). Any state's controller closes them.
    static constexpr const char* LEVEL_FAILED_POPUP = "levelfailedpopup";
    static constexpr const char* SAVE_PROBLEM_POPUP = "saveproblempopup";
    // The save problem popup's answer to saved data offered whole (a save put back by hand): the
    // world map's controller takes the file as found and reloads the profiles.
    static constexpr const char* USE_SAVE_AS_FOUND = "usesaveasfound";
    // Its other answer: only what the digests proved is kept, and the question is closed.
    static constexpr const char* DECLINE_SAVE_AS_FOUND = "declinesaveasfound";

    // The handlers come from ControllerHandlers.
    explicit Controller(Model* model);
    // The given handlers (each may be null) in place of the factory's.
    Controller(Model* model, std::unique_ptr<ControllerBuddy> level,
               std::unique_ptr<ControllerBuddy> island, std::unique_ptr<ControllerBuddy> world);
    ~Controller() override;

    // The handler of the current state, or null.
    ControllerBuddy* getBuddy() const;
    ControllerBuddy* getLevelHandler() const { return mLevelHandler.get(); }

    bool handleEvent(InputEvent& event) override;
    void disableInput() override;
    // When this enable ends a disabled period, every cursor whose mouse's left button is up
    // drops its ball where the mouse is.
    void enableInput() override;
    // The base's update, then the world or island handler's tick in those states.
    void tick() override;
    // On every change of state: each cursor drops its ball (and its detachment strand), every
    // hover object gets a leave, the level handler is reset.
    void resetInput();
    // The game-wide hotkeys: Ctrl+M (exactly ctrl) mute; with another modifier nothing; Escape
    // the back key.
    void onKeyDown(unsigned int character, int keyCode, int modifiers);

    virtual void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                 void* data);
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override {
        messageReceived(message, source, data);
    }

protected:
    void onMouseDown(InputEvent& event) override;

private:
    // The level handler's release: the cursor's ball is dropped (not attached) at the screen
    // point taken into the level's world; nothing without a current level.
    void releaseCursorBall(int cursor, const TeskLib::Vector2& screen);
    // The button that sent a tooltip message, or null (logged) when the source is none or no
    // button.
    static Tesk::ButtonGizmo* tooltipButton(const std::string& message,
                                            TeskLib::MessageSource* source);

    std::unique_ptr<ControllerBuddy> mLevelHandler;
    std::unique_ptr<ControllerBuddy> mIslandHandler;
    std::unique_ptr<ControllerBuddy> mWorldHandler;
};
