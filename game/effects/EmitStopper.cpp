/*
 * Turns the effect's emission off; a null effect does nothing.
 */
#include "game/effects/EmitStopper.h"

#include "game/effects/SimpleParticleEffect.h"

void EmitStopper::apply() {
    if (mEffect != nullptr) {
        mEffect->setEmitting(false);
    }
}
