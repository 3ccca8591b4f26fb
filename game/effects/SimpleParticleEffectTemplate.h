#pragma once
// SimpleParticleEffectTemplate: a `particleeffect` entry; makes SimpleParticleEffects that emit
// `rate` particles per tick.
#include "game/effects/AbstractParticleEffectTemplate.h"

class SimpleParticleEffectTemplate : public AbstractParticleEffectTemplate {
public:
    SimpleParticleEffectTemplate(const std::string& name, int maxParticles, float rate)
        : AbstractParticleEffectTemplate(name, maxParticles), mRate(rate) {}

    Effect* createEffect(const std::string& id, float depth) const override;
    float getRate() const { return mRate; }

private:
    float mRate;
};
