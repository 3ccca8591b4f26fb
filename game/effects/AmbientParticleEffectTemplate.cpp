/*
 * Passes itself to the new effect, which reads its margin from this entry.
 */
#include "game/effects/AmbientParticleEffectTemplate.h"

#include "game/effects/AmbientParticleEffect.h"

Effect* AmbientParticleEffectTemplate::createEffect(const std::string& id, float depth) const {
    return new AmbientParticleEffect(id, *this, depth);
}
