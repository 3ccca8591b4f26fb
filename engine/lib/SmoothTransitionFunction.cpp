/*
 * Eases between two values along half a cosine period.
 */
#include "engine/lib/SmoothTransitionFunction.h"

#include "engine/lib/TeskAssert.h"

#include <cmath>

namespace TeskLib {

SmoothTransitionFunction::SmoothTransitionFunction(float x0, float x1, float y0, float y1)
    : mX0(x0), mX1(x1), mY0(y0), mY1(y1) {
    TESK_ASSERT(x0 <= x1);
}

float SmoothTransitionFunction::evaluate(float x) const {
    // Returning early avoids dividing by a zero width.
    if (mX0 == mX1) {
        return mY1;
    }
    // The angle runs from 0 at x0 to pi at x1; halfway the cosine is about 0, giving the mean of
    // y0 and y1.
    float r = (x - mX0) / (mX1 - mX0) * 3.1415927f;
    return static_cast<float>(mY0 + (1.0 - std::cos(static_cast<double>(r))) * 0.5 * (mY1 - mY0));
}

} // namespace TeskLib
