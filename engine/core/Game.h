#pragma once
// The interface through which the environment drives the game.
//
// Call order (all on the main thread unless noted): init, drawSplash (inside the splash frame),
// initSystems, load (on the loader thread, side by side with the main loop; it must return and
// should ask Environment::isQuitting between its steps), loadComplete (first main-loop pass after
// load returned, never after an early quit), then update per fixed tick and frameUpdate and draw
// per drawn frame, and quit after the main loop and the loader thread have ended. resize,
// fullScreenToggled and the mouse notices may come at any time on the main thread, the mouse
// notices even before init. The environment never deletes the game.
namespace Tesk {

class Graphics;

class Game {
public:
    virtual ~Game() = default;
    virtual void init() {}
    virtual void drawSplash(Graphics*) {}
    virtual void initSystems() {}
    virtual void load() {}
    virtual void loadComplete() {}
    // One fixed simulation tick.
    virtual void update() = 0;
    // `elapsed`: 2 x the milliseconds since the previous frame update / the tick length.
    virtual void frameUpdate(float) {}
    // Must leave the renderer's transform stack as deep as it found it.
    virtual void draw(Graphics* graphics) = 0;
    virtual void resize(int oldWidth, int oldHeight, int newWidth, int newHeight) = 0;
    virtual void fullScreenToggled(bool windowed) = 0;
    virtual void quit() {}
    virtual void mouseConnected(int mouseId) = 0;
    virtual void mouseDisconnected(int mouseId) = 0;
    virtual void mute() = 0;
    virtual void unmute() = 0;
};

} // namespace Tesk
