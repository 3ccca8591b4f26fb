#pragma once
// NolpController: the input front end. It listens to the four mice and the keyboard, turns
// every device callback into an InputEvent at the back of a first-in first-out queue, and
// drains that queue once per fixed update (tick), before the game model is updated. Nothing is
// acted on inside a device callback.
//
// Default handling (handleEvent): each mouse 0 to 3 has its own hover object, the scene object
// under it (Model::objectAt). Moving onto an object sends it an enter (its first move comes with
// the next move event), moving off it a leave; presses and releases go to the object under the
// mouse at the moment of handling, with the position converted into the world of that object's
// scene. The position read is always the mouse's own at handling time, not the event's.
//
// Rules of use:
// - Main thread only (the thread that made it): the device callbacks, the drain and the hover
//   slots; every entry to the queue or the slots asserts it.
// - Hover objects are not owned. An object that leaves a scene while hovered must be forgotten
//   (forgetObject) or a later event would reach a deleted object. A level does it through
//   GameServices for every object that leaves its scene or its tank scene, also for each one
//   those scenes delete when the level goes (a retry, a skip, an undo, the next level); the
//   game menu and the island interface live as long as the game model.
// - The input-disable counter is not clamped: every disableInput needs its enableInput.
// - A press of a mouse outside the window is dropped, its release is not: handlers must accept
//   a release without a press.
#include "engine/core/KeyboardListener.h"
#include "engine/core/MouseListener.h"
#include "game/core/InputEventHandler.h"

#include <deque>
#include <memory>
#include <thread>

namespace Tesk {
class Mouse;
class SceneObject;
} // namespace Tesk
namespace TeskLib {
class Vector2;
}
class InputEvent;
class LevelModel;
class Model;

class NolpController : public Tesk::KeyboardListener,
                       public Tesk::MouseListener,
                       public InputEventHandler {
public:
    static const int NUM_MICE = 4;

    explicit NolpController(Model* model);
    ~NolpController() override;
    NolpController(const NolpController&) = delete;
    NolpController& operator=(const NolpController&) = delete;

    // --- Tesk::KeyboardListener (queue only) ---
    void keyUp(unsigned int character, int keyCode, int modifiers) override;
    void keyDown(unsigned int character, int keyCode, int modifiers) override;

    // The default handling of one event; always false (nothing further to do for the caller).
    bool handleEvent(InputEvent& event) override;
    virtual bool isInputDisabled() const { return mInputDisabled > 0; }
    virtual void disableInput();
    virtual void enableInput();
    // One fixed update: the whole queue (events queued meanwhile included), Model::update, then
    // Model::tick unless input is disabled.
    virtual void tick();
    // Once per drawn frame: the current level's edge panning (not on the unlocking island map,
    // nor on a tower level whose saved tower is empty). A pointer resting on a control inside
    // the band (isPointerOnControl) stops the view instead.
    virtual void frameUpdate(float value);

    // --- Tesk::MouseListener (queue only) ---
    void mouseMove(Tesk::Mouse* mouse) override;
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) override;
    void mouseButtonUp(Tesk::Mouse* mouse, int button) override;
    void mouseWheel(Tesk::Mouse* mouse, int delta) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;

    // Hands the oldest event to handleEvent and deletes it; false when the queue is empty.
    bool dispatchNextEvent();
    // The mouse's hover object, if any, gets a leave and is forgotten (a mouse disconnected).
    void clearFocus(Tesk::Mouse* mouse);
    // With sendLeave, every hover object whose mouse the environment still has gets a leave;
    // then every hover object is forgotten.
    void resetFocus(bool sendLeave);
    // Every hover slot holding the object is cleared, without a leave (it left its scene).
    void forgetObject(Tesk::SceneObject* object);
    // Makes the object (may be null) the mouse's hover object: leave to the old, enter to the
    // new; nothing when it already is.
    void setFocus(Tesk::Mouse* mouse, Tesk::SceneObject* object);

    Tesk::SceneObject* getHoverObject(int mouseIndex) const;
    int getQueuedEventCount() const { return static_cast<int>(mEvents.size()); }
    int getInputDisableCount() const { return mInputDisabled; }
    Model* getModel() const { return mModel; }

protected:
    virtual void onMouseMove(InputEvent& event);
    virtual void onMouseUp(InputEvent& event);
    virtual void onMouseDown(InputEvent& event);
    virtual void onMouseEnter(InputEvent& event);
    virtual void onMouseLeave(InputEvent& event);

    Model* mModel;

private:
    void queue(InputEvent* event);
    // The controlling mouse, in the window and carrying no ball of the level, rests on a button,
    // a dialog or popup, a time bug or a sign post.
    bool isPointerOnControl(const LevelModel* level) const;
    // The slot of a mouse, or -1 for a null mouse or an index outside 0 to 3.
    static int slotOf(const Tesk::Mouse* mouse);
    // The point in the world of the object's scene (its camera at depth 0), else the point.
    static TeskLib::Vector2 worldPosition(Tesk::SceneObject* object,
                                          const TeskLib::Vector2& screen);
    // A button's press or release: the mouse's focus moves to the object under it, which is
    // returned with the point in its world; null for a mouse outside the slots or no object.
    Tesk::SceneObject* focusForButton(InputEvent& event, TeskLib::Vector2* world);
    // A programming error when called off the thread that made the controller.
    void assertOwnThread() const;

    Tesk::SceneObject* mHover[NUM_MICE] = {nullptr, nullptr, nullptr, nullptr};
    std::deque<std::unique_ptr<InputEvent>> mEvents;
    int mInputDisabled = 0;
    std::thread::id mThread = std::this_thread::get_id();
};
