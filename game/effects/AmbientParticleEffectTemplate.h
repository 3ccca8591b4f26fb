#pragma once
// AmbientParticleEffectTemplate: an `ambientparticleeffect` entry; makes AmbientParticleEffects
// that keep the screen and a band of `margin` screen pixels around it full of particles.
#include "game/effects/AbstractParticleEffectTemplate.h"

class AmbientParticleEffectTemplate : public AbstractParticleEffectTemplate {
public:
    AmbientParticleEffectTemplate(const std::string& name, int maxParticles, float margin)
        : AbstractParticleEffectTemplate(name, maxParticles), mMargin(margin) {}

    Effect* createEffect(const std::string& id, float depth) const override;
    float getMargin() const { return mMargin; }

private:
    float mMargin;
};
