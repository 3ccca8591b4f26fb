#pragma once
// AmbientParticleEffect: keeps the visible screen and a band of `margin` screen pixels around
// it full of particles for as long as it lives. Every slot of the ring is refilled in the tick
// in which its particle dies or leaves the band: on the first tick the particles are scattered
// over the screen, later ones enter at the margin on the side they come from and cross the
// screen. It never finishes; its owner removes it. It works with the camera of the scene it is
// in, and does nothing outside a scene.
#include "game/effects/BaseParticleEffect.h"

class AmbientParticleEffectTemplate;

class AmbientParticleEffect : public BaseParticleEffect {
public:
    AmbientParticleEffect(const std::string& id, const AmbientParticleEffectTemplate& source,
                          float depth);
    AmbientParticleEffect(const AmbientParticleEffect& other) = default;

    AmbientParticleEffect* clone(TeskLib::CloneMap* map) override;
    bool tick() override;
    // A particle placed at the margin where its path enters the band.
    Particle* newParticle() override;

    float getMargin() const { return mMargin; }
    bool isFirstFill() const { return mFirstFill; }

private:
    bool mFirstFill;
    float mMargin;
};
