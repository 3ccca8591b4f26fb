/*
 * Moves an object along two eases, one per axis, evaluated at a count of ticks rather than at
 * elapsed time. The eases come from the constructor that is given a start, or else from the first
 * tick that moves the object.
 */
#include "game/core/Mover.h"

#include "engine/lib/Positionable.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "game/core/Pause.h"

Mover::Mover(TeskLib::Positionable* object, float targetX, float targetY, float seconds)
    : TeskLib::Tickable(true), mObject(object), mTarget(targetX, targetY),
      mFrameCount(Pause::updatesIn(seconds)), mFrameIndex(0) {
}

Mover::Mover(TeskLib::Positionable* object, float startX, float startY, float targetX,
             float targetY, float seconds)
    : Mover(object, targetX, targetY, seconds) {
    makeFunctions(TeskLib::Vector2(startX, startY));
}

Mover::~Mover() = default;

void Mover::makeFunctions(const TeskLib::Vector2& start) {
    const float frames = static_cast<float>(mFrameCount);
    mX = std::make_unique<TeskLib::SmoothTransitionFunction>(0.0f, frames, start.x, mTarget.x);
    mY = std::make_unique<TeskLib::SmoothTransitionFunction>(0.0f, frames, start.y, mTarget.y);
}

bool Mover::tick() {
    if (mObject == nullptr) {
        return true;
    }
    // Zero frames would leave the ease an empty range, so the target is set directly.
    if (mFrameCount == 0) {
        mObject->setPosition(mTarget);
        return true;
    }
    if (mFrameIndex >= mFrameCount) {
        return true;
    }
    // Reading the start this late lets earlier script steps still move the object. With 50 frames,
    // ticks 1 to 50 use indices 0 to 49 and tick 51 finishes.
    if (!mX) {
        makeFunctions(mObject->getPosition());
    }
    const float x = static_cast<float>(mFrameIndex);
    mObject->setPosition(mX->evaluate(x), mY->evaluate(x));
    ++mFrameIndex;
    return false;
}
