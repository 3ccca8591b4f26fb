#pragma once
// AxialOffsetTemplate: a sine wobble along x or y: amplitude x sin((t + 2 pi x phase) x
// frequency) at game time t, with amplitude, frequency and phase (in turns) drawn, in that
// order, from their ranges for each particle.
#include "game/effects/OffsetFunctionTemplate.h"

class AxialOffsetTemplate : public OffsetFunctionTemplate {
public:
    AxialOffsetTemplate(bool yAxis, float amplitudeMin, float amplitudeMax, float frequencyMin,
                        float frequencyMax, float phaseMin, float phaseMax);

    TeskLib::Function2D* createFunction() const override;
    AxialOffsetTemplate* clone() const override { return new AxialOffsetTemplate(*this); }

private:
    bool mYAxis;
    float mAmplitudeMin, mAmplitudeMax;
    float mFrequencyMin, mFrequencyMax;
    float mPhaseMin, mPhaseMax;
};
