/*
 * Draws random sine parameters on each call and builds a new function that moves along one axis
 * only.
 */
#include "game/effects/AxialOffsetTemplate.h"

#include "engine/lib/SinFunction2D.h"
#include "game/effects/ParticleRandom.h"

AxialOffsetTemplate::AxialOffsetTemplate(bool yAxis, float amplitudeMin, float amplitudeMax,
                                         float frequencyMin, float frequencyMax, float phaseMin,
                                         float phaseMax)
    : mYAxis(yAxis), mAmplitudeMin(amplitudeMin), mAmplitudeMax(amplitudeMax),
      mFrequencyMin(frequencyMin), mFrequencyMax(frequencyMax), mPhaseMin(phaseMin),
      mPhaseMax(phaseMax) {
}

TeskLib::Function2D* AxialOffsetTemplate::createFunction() const {
    // Separate statements fix the order of the draws; as arguments of one call their evaluation
    // order would be unspecified.
    const float amplitude = ParticleRandom::range(mAmplitudeMin, mAmplitudeMax);
    const float frequency = ParticleRandom::range(mFrequencyMin, mFrequencyMax);
    const float phase = ParticleRandom::range(mPhaseMin, mPhaseMax);
    if (mYAxis) {
        // Zero amplitude on the other axis keeps it still.
        return new TeskLib::SinFunction2D(0.0f, 0.0f, 0.0f, amplitude, frequency, phase);
    }
    return new TeskLib::SinFunction2D(amplitude, frequency, phase, 0.0f, 0.0f, 0.0f);
}
