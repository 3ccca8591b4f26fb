#pragma once
// SinVarianceTemplate: the random spread of frequency, amplitude and phase shared by a group of
// sine animations. Each new ball redraws the offsets; the animations it then makes add them.
// Owned by the ball factory (not by a type), deleted after every type.
class SinVarianceTemplate {
public:
    SinVarianceTemplate(float freqSpread, float ampSpread, float shiftSpread);
    virtual ~SinVarianceTemplate() = default;

    // Three looks draws (ParticleRandom) in the order freq, amp, shift; each offset lies in
    // [-spread, spread).
    void randomize();

    float freqSpread;
    float ampSpread;
    float shiftSpread;
    float freqOffset = 0.0f;
    float ampOffset = 0.0f;
    float shiftOffset = 0.0f;
};
