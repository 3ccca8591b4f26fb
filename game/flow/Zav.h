#pragma once
// Zav: the main game object. The environment drives it through Tesk::Game; the layers below
// reach it through GameServices, which it installs for its lifetime. It keeps the game clock
// and owns the game model (Model).
//
// The game clock: game seconds = the stored clock + the ticks pending since the last fold /
// updates per second x time scale. Every update adds one pending tick; every change of the time
// scale folds the pending ticks into the stored clock first, so each stretch of ticks counts
// with the scale in force while it ran. At time scale 0 the clock stands still.
//
// Rules of use: create once, destroy once, main thread only. The start-up, loading, drawing and
// input parts of the game arrive with the rest of the game flow.
#include "engine/core/Game.h"
#include "game/core/GameServices.h"

#include <vector>

class Model;
class LevelModel;

class Zav : public Tesk::Game, public GameServices {
public:
    static void create();
    static void destroy();
    static Zav* instance();
    static bool exists();

    ~Zav() override;

    // --- GameServices ---
    float getGameTime() const override;
    float getRealTime() const override;
    float getTimeScale() const override { return mTimeScale; }
    bool isBallHovered(const NolpBall* ball) const override;
    LevelServices* getCurrentLevelModel() const override;
    int getControllingMouse() const override;
    void enqueue(TeskLib::Tickable* step) override;
    void addMoviePlayer(MoviePlayer* player) override;
    void removeMoviePlayer(MoviePlayer* player) override;
    int getState() const override;
    void setGameMenuAllowed(bool allowed) override;

    // --- the clock ---
    // Folds, then stores the scale.
    void setTimeScale(float scale);
    // Folds, then saves the clock (one entry per undo point).
    void pushGameTime();
    // Takes the last saved clock back; pending ticks are left as they are.
    void popGameTime();
    void dropGameTime();
    void clearGameTimes();
    int getSavedGameTimeCount() const { return static_cast<int>(mSavedClocks.size()); }
    // Updates since start; never reset.
    int getTickCount() const { return mTickCount; }

    Model* getModel() const { return mModel; }

    // --- Tesk::Game ---
    void update() override;
    void draw(Tesk::Graphics* graphics) override;
    void resize(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
    void fullScreenToggled(bool windowed) override;
    void mouseConnected(int mouseId) override;
    void mouseDisconnected(int mouseId) override;
    void mute() override;
    void unmute() override;

private:
    Zav();
    Zav(const Zav&) = delete;
    Zav& operator=(const Zav&) = delete;

    void fold();

    float mGameClock;
    float mPendingTicks;
    float mTimeScale;
    std::vector<float> mSavedClocks;
    int mTickCount;
    Model* mModel;
};
