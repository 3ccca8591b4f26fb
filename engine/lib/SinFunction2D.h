#pragma once
// SinFunction2D: an independent sine wave on each axis, amplitude * sin((t + phase) * frequency)
// with the frequency in radians per unit of t. The constructor takes phases in turns; they are
// kept multiplied by 2 pi. Defined for every t.
#include "engine/lib/Function2D.h"
#include "engine/lib/Vector2.h"

namespace TeskLib {

class SinFunction2D : public Function2D {
public:
    SinFunction2D(float amplitudeX, float frequencyX, float phaseX, float amplitudeY,
                  float frequencyY, float phaseY);

    float getX(float t) const override;
    float getY(float t) const override;
    bool isDefined(float) const override { return true; }
    SinFunction2D* clone() const override;

private:
    Vector2 mAmplitude;
    Vector2 mFrequency;
    Vector2 mPhase;
};

} // namespace TeskLib
