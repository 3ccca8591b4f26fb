/*
 * Keeps three random offsets spread evenly around zero, which stay 0 until the first randomize.
 */
#include "game/balls/SinVarianceTemplate.h"
#include "game/effects/ParticleRandom.h"

#include <cstdlib>

namespace {

// r / 2^31 * (2 * spread) - spread, one looks draw (ParticleRandom) each.
float draw(float spread) {
    const double r = static_cast<double>(ParticleRandom::next()) / 2147483648.0;
    return static_cast<float>(r * (2.0 * spread) - spread);
}

} // namespace

SinVarianceTemplate::SinVarianceTemplate(float freq, float amp, float shift)
    : freqSpread(freq), ampSpread(amp), shiftSpread(shift) {
}

// A spread of 0 still uses up its draw, so each call advances the random sequence by three.
void SinVarianceTemplate::randomize() {
    freqOffset = draw(freqSpread);
    ampOffset = draw(ampSpread);
    shiftOffset = draw(shiftSpread);
}
