#pragma once
// SuckEffectParticle: a dust particle of the suck effect. It travels on a straight line from its
// start into the exit's centre (the target), speeding up by its acceleration every tick and
// fading in over its first 100 ticks; it dies when it passes the target. Image, rotation and
// scale come from its template as for any particle.
#include "game/effects/Particle.h"

class SuckEffectParticle : public Particle {
public:
    SuckEffectParticle(const ParticleTemplate& source, float startX, float startY,
                       const TeskLib::Vector2& target, float acceleration);
    SuckEffectParticle(const SuckEffectParticle& other) = default;

    bool tick() override;
    float getAlpha() override { return mAlpha; }
    Particle* clone() override { return new SuckEffectParticle(*this); }
    using Particle::clone;

    float getProgress() const { return mProgress; }
    float getSpeed() const { return mSpeed; }
    float getLineAcceleration() const { return mLineAcceleration; }
    const TeskLib::Vector2& getStart() const { return mStart; }
    const TeskLib::Vector2& getTarget() const { return mTarget; }

private:
    TeskLib::Vector2 mStart;
    TeskLib::Vector2 mTarget;
    float mProgress;
    float mSpeed;
    float mLineAcceleration;
    float mAlpha;
};
