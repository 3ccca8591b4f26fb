#pragma once
// AbstractParticleEffectTemplate: a table entry of particle effects: the ring capacity of the
// effects it makes and its particle templates (owned; every effect copies them).
#include "game/effects/EffectTemplate.h"

#include <vector>

class ParticleTemplate;

class AbstractParticleEffectTemplate : public EffectTemplate {
public:
    AbstractParticleEffectTemplate(const std::string& name, int maxParticles)
        : EffectTemplate(name), mMaxParticles(maxParticles) {}
    ~AbstractParticleEffectTemplate() override;

    int getMaxParticles() const { return mMaxParticles; }
    // Takes ownership.
    void addParticleTemplate(ParticleTemplate* particle) { mParticles.push_back(particle); }
    const std::vector<ParticleTemplate*>& getParticleTemplates() const { return mParticles; }

private:
    int mMaxParticles;
    std::vector<ParticleTemplate*> mParticles;
};
