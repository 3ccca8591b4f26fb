/*
 * Steers the eyes of a ball and times their opening and flashing. The eye mode is the shared
 * state: setEyeMode and lookAt choose it, and updateLook turns it into pupil directions from the
 * velocity, the nearest cursor or a stored point. Random glances borrow mode 0 for a moment and
 * then hand back the mode they interrupted. Openness and flash times run on their own, independent
 * of the mode.
 */
#include "game/balls/NolpBall.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallPartTemplate.h"
#include "game/balls/BallTemplate.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/ParticleRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Eyes of a ball: eye modes, where the parts look, how far the eyes are open and when they flash.

namespace {

float uniform() {
    return static_cast<float>(ParticleRandom::next()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

} // namespace

void NolpBall::setEyeMode(int mode) {
    // Such a type is held in mode 3 whatever is asked, so lookAt stores its point here without the
    // eyes turning to it.
    if (mType->alwayslookatmouse) {
        mEyeMode = 3;
        return;
    }
    mEyeMode = mode;
    if (mode == 0) {
        // One glance for both eyes: x is drawn before y.
        float x = uniform() * 1.8f - 0.9f;
        // Both components lie between -0.9 and 0.9: a draw of 0.25 gives -0.45.
        float y = uniform() * 1.8f - 0.9f;
        for (BallPart* part : mParts) {
            if (part->partTemplate->eye) {
                part->setPupilDirection(TeskLib::Vector2(x, y));
            }
        }
    }
}

void NolpBall::lookAt(const TeskLib::Vector2& point) {
    setEyeMode(4);
    mLookPoint = point;
    // The eyes open wide, then close slowly (updateEyeOpenness).
    mEyeOpenness = 5.0f + uniform() * 5.0f;
}

void NolpBall::updateEyeOpenness() {
    if (!mType->hideeyes) {
        mEyeOpenness = 1.0f;
        return;
    }
    // About one call in a thousand opens the eyes again, even while they are still closing.
    if (uniform() < 0.001f) {
        mEyeOpenness = 5.0f + uniform() * 5.0f;
    }
    // Exactly 1 must take this branch, since 1 raised to a power stays 1 and the eye would never
    // close. From 6 the way down to 1 takes about 100 calls; from 0.95 the power then needs about
    // 23 more to pass below 0.05.
    if (mEyeOpenness >= 1.0f) {
        mEyeOpenness -= 0.05f;
    } else {
        // Below 1 the openness shrinks towards 0 ever faster; draw hides the eye below 0.05.
        mEyeOpenness = std::pow(mEyeOpenness, 1.2f);
    }
}

void NolpBall::updateLook() {
    const float now = GameServices::instance()->getGameTime();
    const TeskLib::Vector2 position = getPosition();
    TeskLib::Vector2 look = getLinearVelocity();
    const float speed = look.length();
    if (speed > 0.0f) {
        // Dividing by the larger of the two keeps the look no longer than 1. With a variance of
        // 0.5 and a climb speed of 2 the reference is 3: speed 1.5 gives length 0.5, speed 6 gives
        // 1.
        const float reference = (1.0f + mType->speedvariance) * mType->climbspeed;
        const float divisor = std::max(speed, reference);
        look = TeskLib::Vector2(look.x / divisor, look.y / divisor);
    } else {
        look = TeskLib::Vector2(0.0f, 0.0f);
    }
    // A dragged or attached ball looks against its motion.
    if (mState == DRAGGING || mState == ATTACHED) {
        look = TeskLib::Vector2(-look.x, -look.y);
    }
    // Read once, and only when an eye follows the cursor.
    bool cursorRead = false;
    TeskLib::Vector2 cursor;
    const float nearRadius =
        0.5f * static_cast<float>(std::max(mType->shapeWidth, mType->shapeHeight));

    for (BallPart* part : mParts) {
        const bool eye = part->partTemplate->eye;
        // A movable part closes a fifth of its remaining gap per call, so a gap of 10 becomes 8,
        // then 6.4.
        if (part->movable) {
            part->drawPosition =
                part->drawPosition + (part->lookTarget - part->drawPosition) * 0.2f;
        } else {
            part->drawPosition = part->offset;
        }
        if (eye && mEyeMode == 0) {
            // A glance ends at the first look update after its end time; the eyes after this one
            // then look by the restored mode.
            if (now > mGlanceEnd) {
                setEyeMode(mPreviousEyeMode);
            }
        } else {
            part->setLookDirection(look);
            if (!eye) {
                continue;
            }
            switch (mEyeMode) {
            case 1:
                part->setPupilDirection(look);
                break;
            case 2:
                part->setPupilDirection(TeskLib::Vector2(0.0f, 0.0f));
                part->setLookDirection(TeskLib::Vector2(0.0f, 0.0f));
                break;
            case 3: {
                if (!cursorRead) {
                    cursor = findNearestCursor();
                    cursorRead = true;
                }
                const TeskLib::Vector2 toCursor = cursor - position;
                // With the cursor over the ball the eyes look straight ahead. A 40 by 60 shape has
                // a near radius of 30.
                if (toCursor.length() < nearRadius) {
                    part->setPupilDirection(TeskLib::Vector2(0.0f, 0.0f));
                    part->setLookDirection(TeskLib::Vector2(0.0f, 0.0f));
                } else {
                    part->setPupilDirection(toCursor.normalized());
                }
                break;
            }
            case 4:
                part->setPupilDirection((mLookPoint - position).normalized());
                break;
            default:
                break;
            }
        }
        // Now and then a walking, climbing or attached ball glances somewhere at random.
        if ((mState == WALKING || mState == CLIMBING || mState == ATTACHED) &&
            (mEyeMode == 1 || mEyeMode == 2) && uniform() > 0.9925f) {
            // Saved before setEyeMode overwrites it; the test above admits only modes 1 and 2, so
            // a glance never returns to another glance. Only eyes get this far, and each makes its
            // own draw.
            mPreviousEyeMode = mEyeMode;
            // The end equals the current time, so the strict comparison above lets the remaining
            // eyes of this update keep the glance.
            mGlanceEnd = now;
            setEyeMode(0);
        }
    }
}

void NolpBall::updateBlink() {
    if (mType->blinkcolor == 0 || ParticleRandom::next() % 200 != 0) {
        return;
    }
    const float now = GameServices::instance()->getGameTime();
    // Each eye slot gets its own window, replacing one still running. At time 10, two draws of 0.5
    // give 10.075 to 10.175.
    for (int i = 0; i < 3; ++i) {
        mBlinkStarts[i] = now + uniform() * 0.15f;
        mBlinkEnds[i] = mBlinkStarts[i] + 0.05f + uniform() * 0.1f;
    }
}

bool NolpBall::isEyeFlashing(int eyeIndex) const {
    if (eyeIndex < 0 || eyeIndex >= 3) {
        return false;
    }
    const float now = GameServices::instance()->getGameTime();
    return now > mBlinkStarts[eyeIndex] && now < mBlinkEnds[eyeIndex];
}

Tesk::Scene* NolpBall::getViewScene() const {
    LevelServices* level = GameServices::instance()->getCurrentLevelModel();
    // A ball in the tank is shown by the tank's scene, even if it has a level scene of its own.
    if (mState == TANK) {
        return level != nullptr ? level->getTankScene() : nullptr;
    }
    if (mLevelScene != nullptr) {
        return mLevelScene;
    }
    return level != nullptr ? level->getScene() : nullptr;
}

TeskLib::Vector2 NolpBall::findNearestCursor() const {
    // The origin is also the answer when no camera or usable mouse is found.
    TeskLib::Vector2 nearest(0.0f, 0.0f);
    if (!Tesk::Environment::exists()) {
        return nearest;
    }
    Tesk::Scene* scene = getViewScene();
    Tesk::Camera* camera = scene != nullptr ? scene->getCamera() : nullptr;
    // Screen positions mean nothing in the world without the camera that shows the ball.
    if (camera == nullptr) {
        return nearest;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    // getPosition is not const on the body; the position is only read.
    const TeskLib::Vector2 position = const_cast<NolpBall*>(this)->getPosition();
    // Negative means no mouse has been measured yet; squared distances are never below 0 and order
    // the same as real ones.
    float best = -1.0f;
    const int mice = std::min(env->getNumMice(), static_cast<int>(Tesk::Environment::NUM_MICE));
    for (int i = 0; i < mice; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        if (mouse == nullptr || !mouse->isActive() || !mouse->isConnected()) {
            continue;
        }
        const TeskLib::Vector2 world = camera->screenToWorld(mouse->getPosition(), 0.0f);
        const TeskLib::Vector2 d = world - position;
        const float distance = d.lengthSquared();
        if (best < 0.0f || distance < best) {
            best = distance;
            nearest = world;
        }
    }
    return nearest;
}
