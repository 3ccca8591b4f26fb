#pragma once
// Base of the input devices (mice and the keyboard). A controller passes events on to its
// listeners only while it is active: enabled by the game and connected by the environment.
// Main thread only.

namespace Tesk {

class Controller {
public:
    Controller() = default;
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    virtual void setEnabled(bool enabled);
    virtual bool isActive() const;
    virtual void setConnected(bool connected);
    virtual bool isConnected() const;

    bool isEnabled() const { return mEnabled; }

protected:
    bool mEnabled = true;
    bool mConnected = false;
};

} // namespace Tesk
