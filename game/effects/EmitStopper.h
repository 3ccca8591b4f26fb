#pragma once
// EmitStopper: a one-shot script step that switches a particle effect's emission off; the
// particles already out live on. The effect is not owned: it belongs to a scene that outlives
// the script or sees it cancelled first.
#include "game/core/OneShotStep.h"

class SimpleParticleEffect;

class EmitStopper : public OneShotStep {
public:
    explicit EmitStopper(SimpleParticleEffect* effect) : mEffect(effect) {}

protected:
    void apply() override;

private:
    SimpleParticleEffect* mEffect;
};
