#pragma once
// MoviePlayer: the script step that plays one cut-scene. The game appends it to its script
// queue; on its first tick it loads the movie by name (unless it was handed one) with the
// game clock paused, registers with the game model's movie-player list (GameServices) so the
// game's renderer draws it, and, when skippable, listens to the controlling mouse. The movie's
// clock starts at the first draw.
//
// It finishes when the movie time passes the length (seen by the next tick), when loading
// failed (a looping one waits for its cancel all the same, showing nothing), when a skippable
// player sees a press of the controlling mouse, or when cancelled. A
// finished, cancelled or deleted player is unregistered from the model and its mouse.
//
// Rules of use:
// - The player owns its movie, handed in or loaded.
// - With no controlling mouse (-1) at the first tick a skippable player is not skippable.
// - A looping movie never ends by itself; a movie of length 0 only stays at time 0 when
//   looping, otherwise it ends at its first draw. Main thread only.
#include "engine/core/MouseListener.h"
#include "engine/lib/Tickable.h"

#include <memory>
#include <string>

namespace Tesk {
class Graphics;
class Mouse;
} // namespace Tesk
class Movie;

class MoviePlayer : public TeskLib::Tickable, public Tesk::MouseListener {
public:
    MoviePlayer(const std::string& name, std::unique_ptr<Movie> movie, bool useRealClock,
                bool deleteWhenFinished, bool skippable);
    ~MoviePlayer() override;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void setLoop(bool loop) { mLoop = loop; }
    bool tick() override;
    void cancel() override;

    void mouseMove(Tesk::Mouse*) override {}
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) override;
    void mouseButtonUp(Tesk::Mouse*, int) override {}
    void mouseWheel(Tesk::Mouse*, int) override {}
    void mouseEnter(Tesk::Mouse*) override {}
    void mouseLeave(Tesk::Mouse*) override {}

    // Called by the game's renderer for every registered player, with the real clock when
    // usesRealClock() and the game clock otherwise, and the mapping of the design area.
    void draw(Tesk::Graphics* graphics, float now, float scale, float x, float y);
    float getMovieTime(float now) const;

    bool isFirstTick() const { return mFirstTick; }
    bool usesRealClock() const { return mUseRealClock; }
    bool isSkippable() const { return mSkippable; }
    bool hasEnded() const { return mEnded; }
    bool isStopped() const { return mStopped; }
    bool isCancelled() const { return mCancelled; }
    Movie* getMovie() const { return mMovie.get(); }
    const std::string& getName() const { return mName; }

private:
    // Off the model's list and the mouse, once.
    void unregister();

    std::unique_ptr<Movie> mMovie;
    std::string mName;
    bool mFirstTick = true;
    float mStartTime = -1.0f;
    float mLastTime = -1.0f;
    bool mLoop = false;
    bool mStopped = false;
    bool mEnded = false;
    bool mCancelled = false;
    bool mUseRealClock;
    bool mSkippable;
    bool mRegistered = false;
    Tesk::Mouse* mControllingMouse = nullptr;
};
