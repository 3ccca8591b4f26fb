/*
 * Plays one movie through two separate calls: tick() loads, registers and decides when the step is
 * over, while draw() runs the movie's clock, shows the actors and starts their sounds. They meet
 * in a few flags: draw() sets mEnded when the time runs out, and the next tick() acts on it
 * through cancel(), which also serves a mouse press.
 */
#include "game/effects/MoviePlayer.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "game/core/GameServices.h"
#include "game/core/Story.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"

#include <cmath>

MoviePlayer::MoviePlayer(const std::string& name, std::unique_ptr<Movie> movie, bool useRealClock,
                         bool deleteWhenFinished, bool skippable)
    : TeskLib::Tickable(deleteWhenFinished), mMovie(std::move(movie)), mName(name),
      mUseRealClock(useRealClock), mSkippable(skippable) {
}

MoviePlayer::~MoviePlayer() {
    unregister();
}

// Both cancel() and the destructor come here; each part clears its own marker first or last, so a
// second call does nothing. GameServices may already be gone when a player is deleted.
void MoviePlayer::unregister() {
    if (mRegistered) {
        mRegistered = false;
        if (GameServices::exists()) {
            GameServices::instance()->removeMoviePlayer(this);
        }
    }
    if (mControllingMouse != nullptr) {
        mControllingMouse->removeLowLevelListener(this);
        mControllingMouse = nullptr;
    }
}

bool MoviePlayer::tick() {
    if (mCancelled) {
        return true;
    }
    // With neither a movie nor a name there is nothing to play, so the step is over at once, even
    // when looping.
    if (mMovie == nullptr && mName.empty()) {
        return true;
    }
    if (mFirstTick) {
        Tesk::Environment* env = Tesk::Environment::instance();
        GameServices* game = GameServices::instance();
        if (mMovie == nullptr) {
            env->pauseTime();
            mMovie = MovieFactory::instance()->getMovie(mName, nullptr);
            env->resumeTime();
            if (mName == Story::LAST_CHAPTER_END) {
                // This movie stays loaded for the rest of the run.
                MovieFactory::instance()->addRef(Story::LAST_CHAPTER_END);
            }
            if (mMovie == nullptr) {
                mStopped = true;
            }
        }
        game->addMoviePlayer(this);
        mRegistered = true;
        if (mSkippable) {
            const int index = game->getControllingMouse();
            mControllingMouse =
                index >= 0 && index < env->getNumMice() ? env->getMouse(index) : nullptr;
            if (mControllingMouse != nullptr) {
                mControllingMouse->addLowLevelListener(this);
            } else {
                mSkippable = false; // nobody could skip it
            }
        }
        mFirstTick = false;
    }
    // A loop never ends by itself, not even when its movie could not be loaded (it shows
    // nothing): whoever started it cancels it, and may hold it until then.
    if (mEnded || (mStopped && !mLoop)) {
        cancel();
        return true;
    }
    return false;
}

void MoviePlayer::cancel() {
    if (mCancelled) {
        return;
    }
    unregister();
    mCancelled = true;
}

void MoviePlayer::mouseButtonDown(Tesk::Mouse* mouse, int, int) {
    // The listener was added on the first tick, but the controlling mouse may have changed since,
    // so the index is compared again at the press.
    if (mSkippable && GameServices::exists() &&
        mouse->getIndex() == GameServices::instance()->getControllingMouse()) {
        cancel();
    }
}

float MoviePlayer::getMovieTime(float now) const {
    const float length = mMovie != nullptr ? mMovie->getLength() : 0.0f;
    const float elapsed = now - mStartTime;
    if (!mLoop) {
        return elapsed;
    }
    if (!(length > 0.0f) || !std::isfinite(elapsed)) {
        return 0.0f;
    }
    // With length 4, an elapsed time of 10 gives 10 - 2 * 4 = 2, and -1 gives -1 + 4 = 3, so a
    // clock set back still lands inside the loop. Rounding can leave a tiny negative value, hence
    // the clamp.
    const float t = elapsed - std::floor(elapsed / length) * length;
    return t < 0.0f ? 0.0f : t;
}

void MoviePlayer::draw(Tesk::Graphics* graphics, float now, float scale, float x, float y) {
    if (mMovie == nullptr) {
        return;
    }
    if (mStartTime < 0.0f) {
        mStartTime = now;
        mLastTime = 0.0f;
    }
    float t = getMovieTime(now);
    // Exactly at the length the movie still plays; past it the time is held at the end, so the
    // last draw shows the final state.
    if (t > mMovie->getLength()) {
        mEnded = true;
        t = mMovie->getLength();
    }
    for (int i = 0; i < mMovie->getActorCount(); ++i) {
        Actor* actor = mMovie->getActor(i);
        actor->draw(graphics, t, scale, x, y);
        if (ImageAnimation* animation = actor->getAnimation()) {
            if (const char* sound = animation->getSoundBetween(mLastTime, t, 0.0f)) {
                ImageAnimation::playSoundCue(sound, "MoviePlayer");
            }
        }
    }
    // Updated after the loop so that every actor searches the same stretch of time for sounds.
    mLastTime = t;
}
