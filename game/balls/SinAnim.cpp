/*
 * Turns a time into a sine value and applies it to the graphics transform as a scale or a shift on
 * one axis.
 */
#include "game/balls/SinAnim.h"

#include "engine/core/Graphics.h"
#include "game/balls/SinAnimTemplate.h"

#include <cmath>

SinAnim::SinAnim(const AnimTemplate* animTemplate, int aType, bool aAxisY, float aFreq, float aAmp,
                 float aShift)
    : Animation(animTemplate), type(aType), axisY(aAxisY), freq(aFreq), amp(aAmp), shift(aShift) {
}

// The phase is counted in cycles, not radians: time 0.5 at frequency 0.5 is 0.25 cycles, so with
// shift 0 the result is amp.
float SinAnim::value(float time) const {
    // t * freq as t / (1 / freq) in floats; a frequency of 0 leaves only the phase.
    float cycles = 0.0f;
    if (freq != 0.0f) {
        const float period = 1.0f / freq;
        cycles = time / period;
    }
    const double pi = 3.14159265358979323846;
    return static_cast<float>(amp * std::sin(2.0 * pi * (static_cast<double>(cycles) + shift)));
}

void SinAnim::apply(Tesk::Graphics* graphics, float time) {
    const float v = value(time);
    // Scaling swings around 1, so amp 0.1 runs from 0.9 to 1.1; an amp of 1 or more lets the scale
    // reach 0.
    if (type == SinAnimTemplate::SCALE) {
        if (axisY) {
            graphics->preScale(1.0f, 1.0f + v);
        } else {
            graphics->preScale(1.0f + v, 1.0f);
        }
    } else if (type == SinAnimTemplate::TRANSLATE) {
        if (axisY) {
            graphics->preTranslate(0.0f, v);
        } else {
            graphics->preTranslate(v, 0.0f);
        }
    }
}
