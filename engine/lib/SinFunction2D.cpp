/*
 * Evaluates both axes through one shared helper, each with its own amplitude, frequency and phase.
 */
#include "engine/lib/SinFunction2D.h"

#include <cmath>

namespace TeskLib {

namespace {
const float kTwoPi = 6.2831855f;

float wave(float amplitude, float frequency, float phase, float t) {
    // The phase is added before the multiplication, so its share of the angle scales with the
    // frequency: a stored phase of 1.5 at frequency 2 contributes 3 radians.
    float arg = (t + phase) * frequency;
    return static_cast<float>(amplitude * std::sin(static_cast<double>(arg)));
}
} // namespace

SinFunction2D::SinFunction2D(float amplitudeX, float frequencyX, float phaseX, float amplitudeY,
                             float frequencyY, float phaseY)
    : mAmplitude(amplitudeX, amplitudeY), mFrequency(frequencyX, frequencyY),
      mPhase(phaseX * kTwoPi, phaseY * kTwoPi) {
}

float SinFunction2D::getX(float t) const {
    return wave(mAmplitude.x, mFrequency.x, mPhase.x, t);
}

float SinFunction2D::getY(float t) const {
    return wave(mAmplitude.y, mFrequency.y, mPhase.y, t);
}

SinFunction2D* SinFunction2D::clone() const {
    return new SinFunction2D(*this);
}

} // namespace TeskLib
