/*
 * Moves a particle by blending its start and target with a progress value that grows by a rising
 * speed.
 */
#include "game/effects/SuckEffectParticle.h"

SuckEffectParticle::SuckEffectParticle(const ParticleTemplate& source, float startX, float startY,
                                       const TeskLib::Vector2& target, float acceleration)
    : Particle(source, 0.0f), mStart(startX, startY), mTarget(target), mProgress(0.0f),
      mSpeed(0.0f), mLineAcceleration(acceleration), mAlpha(0.0f) {
}

bool SuckEffectParticle::tick() {
    mAlpha += 0.01f;
    if (mAlpha > 1.0f) {
        mAlpha = 1.0f;
    }
    // Speed grows before progress, so after n ticks progress is acceleration * n(n+1)/2: at 0.0005
    // it passes 1 on tick 63, at 0.006 on tick 18.
    mSpeed += mLineAcceleration;
    mProgress += mSpeed;
    if (mProgress > 1.0f) {
        return true;
    }
    moveTo(mStart + (mTarget - mStart) * mProgress);
    return false;
}
