#pragma once
// AmbientParticleEffect: keeps the visible screen and a band of `margin` screen pixels around
// it full of particles for as long as it lives. A slot of the ring is refilled in the tick in
// which its particle dies or leaves the band, but one tick makes at most MAX_NEW_PER_TICK
// particles (a ring of short-lived particles would otherwise remake itself whole every tick):
// the empty slots left over wait for the next ticks, which begin where the last one stopped.
// Until the ring has been full once its new particles are scattered over the screen; later ones
// enter at the margin on the side they come from and cross the screen. It never finishes; its
// owner removes it. It works with the camera of the scene it is in, and does nothing outside a
// scene.
#include "game/effects/BaseParticleEffect.h"

class AmbientParticleEffectTemplate;

class AmbientParticleEffect : public BaseParticleEffect {
public:
    // The most particles one tick makes: far above what a screen of drifting motes needs.
    static const int MAX_NEW_PER_TICK = 1000;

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
    // The slot where the next tick's refills begin.
    int mNextRefill;
};
