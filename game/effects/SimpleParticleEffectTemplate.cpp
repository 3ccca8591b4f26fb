/*
 * Turns this template into an effect on the heap, passing itself as the source.
 */
#include "game/effects/SimpleParticleEffectTemplate.h"

#include "game/effects/SimpleParticleEffect.h"

Effect* SimpleParticleEffectTemplate::createEffect(const std::string& id, float depth) const {
    return new SimpleParticleEffect(id, *this, depth);
}
