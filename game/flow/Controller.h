#pragma once
// Controller: the game's one input controller. It listens to the four mice and the keyboard
// (registered by the main game object once loading is complete) and to the messenger. Device
// callbacks are never acted on where they arrive: each becomes an event in a first-in first-out
// queue, drained at the start of the next fixed update, before the game model is updated.
//
// What it handles itself: the game-wide hotkeys (Ctrl+M mute, Escape the back key) and a press
// while the game is still in its first state (INIT), which skips the cut-scenes playing there.
//
// Rules of use: owned by the main game object and built by its constructor, before the
// environment exists, so the constructor reaches only the messenger; main thread only.
#include "engine/core/KeyboardListener.h"
#include "engine/core/MouseListener.h"
#include "engine/lib/MessageListener.h"

#include <deque>

class Model;

class Controller : public Tesk::KeyboardListener,
                   public Tesk::MouseListener,
                   public TeskLib::MessageListener {
public:
    explicit Controller(Model* model);
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // One fixed update: the queued events, then the model's update, then its tick unless input
    // is disabled.
    void tick();
    void frameUpdate(float elapsed);
    // On every change of state: the queued events are dropped.
    void resetInput();

    // Counted: input stays disabled until every disable has been matched by an enable.
    void disableInput();
    void enableInput();
    bool isInputDisabled() const { return mInputDisabled > 0; }
    int getQueuedEventCount() const { return static_cast<int>(mEvents.size()); }

    // --- Tesk::KeyboardListener ---
    void keyUp(unsigned int character, int keyCode, int modifiers) override;
    void keyDown(unsigned int character, int keyCode, int modifiers) override;
    // --- Tesk::MouseListener ---
    void mouseMove(Tesk::Mouse* mouse) override;
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) override;
    void mouseButtonUp(Tesk::Mouse* mouse, int button) override;
    void mouseWheel(Tesk::Mouse* mouse, int delta) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;
    // --- TeskLib::MessageListener ---
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override;

private:
    enum EventType { MOUSE_MOVE, MOUSE_DOWN, MOUSE_UP, MOUSE_ENTER, MOUSE_LEAVE, WHEEL, KEY_UP,
                     KEY_DOWN };
    struct Event {
        EventType type;
        Tesk::Mouse* mouse;
        int button;
        unsigned int character;
        int keyCode;
        int modifiers;
    };

    void handleEvent(const Event& event);
    void onKeyDown(unsigned int character, int keyCode, int modifiers);

    Model* mModel;
    std::deque<Event> mEvents;
    int mInputDisabled;
};
