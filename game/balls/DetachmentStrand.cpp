/*
 * Pulls a held ball towards a moving point, with no second body at the other end. setPullPoint
 * stores the point and steps the fling sound; applyForce and the length tests work from the stored
 * point, which starts at the ball's own position, so a new strand pulls nothing. The ball's state
 * and type are asked again on each call rather than remembered.
 */
#include "game/balls/DetachmentStrand.h"

#include "engine/core/Environment.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float STRETCH_CONSTANT = 0.0002f;
constexpr float COMPRESS_CONSTANT = 1.0f;
constexpr float MAX_FORCE = 99999.0f;

} // namespace

DetachmentStrand::DetachmentStrand(NolpBall* ball)
    : Spring("", ball, nullptr, 0.0f, 0.0f, STRETCH_CONSTANT, COMPRESS_CONSTANT, MAX_FORCE),
      mImage(nullptr), mBall(ball), mPullPoint(ball->getPosition()), mFlingStep(0) {
    const std::string& image = ball->getType()->getDetachStrandImage();
    if (!image.empty() && Tesk::Environment::exists()) {
        mImage = Tesk::Environment::getImage(image);
    }
}

void DetachmentStrand::addedToWorld(PhysTesk::World* world) {
    setWorldOnly(world);
}

void DetachmentStrand::removedFromWorld() {
    setWorldOnly(nullptr);
}

DetachmentStrand* DetachmentStrand::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new DetachmentStrand(*this));
}

void DetachmentStrand::remap(const TeskLib::CloneMap& map) {
    Spring::remap(map);
    mBall = remapped(map, mBall);
}

float DetachmentStrand::getLength() {
    return (mBall->getPosition() - mPullPoint).length();
}

float DetachmentStrand::applyForce() {
    const BallTemplate* type = mBall->getType();
    if (type->thrust != 0.0f || type->isFlingable()) {
        return 0.0f;
    }
    const TeskLib::Vector2 d = mBall->getPosition() - mPullPoint;
    const float length = d.length();
    // The minus sign turns d, which runs from the point to the ball, into a pull back to the
    // point. With rest length and damping at 0, 100 units give 0.0002 x 100 x 100 = 2, and 200
    // units give 8.
    const float scale = -getStretchConstant() * (length - getRestLength()) * (1.0f - getDamping());
    const float fx = scale * d.x;
    const float fy = scale * d.y;
    // A pull point far beyond any screen (or not a number) must not reach ODE.
    if (std::isfinite(fx) && std::isfinite(fy)) {
        mBall->addForce(fx, fy);
    }
    return 0.0f;
}

void DetachmentStrand::setPullPoint(const TeskLib::Vector2& point, float maxLength) {
    mPullPoint = point;
    if (!(maxLength > 0.0f)) {
        return;
    }
    // Clamped as a float first: a huge ratio does not fit an int, and NaN says nothing.
    const float ratio = std::floor(10.0f * getLength() / maxLength);
    if (std::isnan(ratio)) {
        return;
    }
    // With a maximum of 100, a distance of 45 gives step 4, and from 90 on the target stays at 9.
    const int target = ratio >= static_cast<float>(MAX_FLING_STEP)
                           ? MAX_FLING_STEP
                           : (ratio <= 0.0f ? 0 : static_cast<int>(ratio));
    if (target == mFlingStep) {
        return;
    }
    // One step per call, up or down: a target of 7 from step 0 takes seven calls, each with its
    // own sound.
    mFlingStep += target > mFlingStep ? 1 : -1;
    if (Tesk::Environment::exists()) {
        char id[32];
        std::snprintf(id, sizeof(id), "SOUND_GLOBAL_FLING%d", mFlingStep);
        Tesk::Environment::playSound(id, false, 1.0f);
    }
}

bool DetachmentStrand::isActive() const {
    const int state = mBall->getState();
    return state != NolpBall::DETACHING && state != NolpBall::DETACHED &&
           state != NolpBall::STUCK_DETACHING && !mBall->isHeldForFling();
}

bool DetachmentStrand::isOverstretched() {
    return getLength() > static_cast<float>(mBall->getType()->getDetachStrandMaxLength());
}
