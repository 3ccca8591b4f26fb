#pragma once
// EffectLauncher: a one-shot script step that adds a particle effect to the current level's
// scene, which then owns it. The step owns the effect until then: without a current level (or
// when its script is deleted before the step ran) the effect is deleted with the step.
#include "game/core/OneShotStep.h"

class Effect;

class EffectLauncher : public OneShotStep {
public:
    explicit EffectLauncher(Effect* effect) : mEffect(effect) {}
    ~EffectLauncher() override;
    EffectLauncher(const EffectLauncher&) = delete;
    EffectLauncher& operator=(const EffectLauncher&) = delete;

protected:
    void apply() override;

private:
    Effect* mEffect; // owned until it is in the scene
};
