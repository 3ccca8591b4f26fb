/*
 * Sums the template's numbers and the variance's current offsets into a new SinAnim, so animations
 * made between two redraws share the same offsets.
 */
#include "game/balls/SinAnimTemplate.h"

#include "game/balls/SinAnim.h"
#include "game/balls/SinVarianceTemplate.h"

Animation* SinAnimTemplate::createAnimation() const {
    float f = freq, a = amp, s = shift;
    if (variance != nullptr) {
        f += variance->freqOffset;
        a += variance->ampOffset;
        s += variance->shiftOffset;
    }
    return new SinAnim(this, type, axisY, f, a, s);
}

// The redraw also reaches other templates pointing at the same variance.
void SinAnimTemplate::randomizeVariance() const {
    if (variance != nullptr) {
        variance->randomize();
    }
}
