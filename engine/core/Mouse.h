#pragma once
// One of the four mice. The environment feeds it events in virtual-viewport pixels (x to the
// right, y downwards) and it keeps its own state (position, held buttons, inside the window,
// cursor shown) before passing each event on.
//
// Dispatch: the ordinary listeners hear an event only while the mouse is active (enabled and
// connected) and, for presses, releases and the wheel, only while its buttons are enabled; the
// low-level listeners hear every event. Each walk covers the listeners registered when it
// began and skips any removed during it. Connecting or disconnecting tells the game through
// the environment (Game::mouseConnected, Game::mouseDisconnected): that is the state change
// the game hears of. Enabling and disabling is the game's own choice (it disables the mice to
// hide the cursors, for instance) and tells nothing: a disabled mouse is still connected, and
// the game's disconnection handling would otherwise drop what its cursor holds. Main thread
// only.
#include "engine/core/Controller.h"
#include "engine/lib/Vector2.h"
#include "engine/lib/WalkSafeList.h"

namespace Tesk {

class MouseListener;

class Mouse : public Controller {
public:
    enum Button { BUTTON_LEFT = 0, BUTTON_MIDDLE = 1, BUTTON_RIGHT = 2, BUTTON_OTHER = 255 };

    explicit Mouse(int index);

    void setEnabled(bool enabled) override;
    void setConnected(bool connected) override;

    void addListener(MouseListener* listener);
    void removeListener(MouseListener* listener);
    void addLowLevelListener(MouseListener* listener);
    void removeLowLevelListener(MouseListener* listener);

    int getIndex() const { return mIndex; }
    const TeskLib::Vector2& getPosition() const { return mPosition; }
    bool isInWindow() const { return mInWindow; }
    bool areButtonsEnabled() const { return mButtonsEnabled; }
    void setButtonsEnabled(bool enabled) { mButtonsEnabled = enabled; }
    bool isCursorVisible() const { return mCursorVisible; }
    void setCursorVisible(bool visible) { mCursorVisible = visible; }
    bool isButtonDown(int button) const;

    // Event entry points, called by the environment.
    void move(int x, int y);
    void buttonDown(int button, int clickCount);
    void buttonUp(int button);
    void wheel(int delta);
    void enter();
    void leave();

private:
    enum EventKind { EVENT_MOVE, EVENT_DOWN, EVENT_UP, EVENT_WHEEL, EVENT_ENTER, EVENT_LEAVE };
    void dispatch(EventKind kind, int a, int b);
    void walk(TeskLib::WalkSafeList<MouseListener*>& listeners, EventKind kind, int a, int b);

    TeskLib::WalkSafeList<MouseListener*> mListeners;
    TeskLib::WalkSafeList<MouseListener*> mLowLevelListeners;
    TeskLib::Vector2 mPosition;
    bool mCursorVisible = true;
    int mIndex;
    bool mButtonsEnabled = true;
    bool mInWindow = false;
    bool mButtonHeld[3] = {false, false, false};
};

} // namespace Tesk
