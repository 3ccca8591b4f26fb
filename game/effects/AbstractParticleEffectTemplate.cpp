/*
 * Deletes the particle templates handed over earlier, so each may be added only once.
 */
#include "game/effects/AbstractParticleEffectTemplate.h"

#include "game/effects/ParticleTemplate.h"

AbstractParticleEffectTemplate::~AbstractParticleEffectTemplate() {
    for (ParticleTemplate* particle : mParticles) {
        delete particle;
    }
}
