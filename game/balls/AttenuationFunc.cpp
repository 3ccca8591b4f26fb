/*
 * Evaluates a size curve by finding the segment that holds x and interpolating between the values
 * at its two ends.
 */
#include "game/balls/AttenuationFunc.h"

#include "engine/lib/TeskAssert.h"

#include <cmath>

AttenuationFunc::AttenuationFunc(int count, const float* values, float duration)
    : mDuration(duration), mValues(values, values + (count > 0 ? count : 0)) {
    TESK_ASSERT(count >= 2);
}

AttenuationFunc::~AttenuationFunc() = default;

// Values 1, 2, 4 over a duration of 1 give a step of 0.5; x = 0.75 falls in segment 1 and yields 2
// + 2 * 0.5 = 3.
float AttenuationFunc::evaluate(float x) const {
    const int count = static_cast<int>(mValues.size());
    if (count < 2) {
        return count == 1 ? mValues[0] : 0.0f;
    }
    const float step = mDuration / static_cast<float>(count - 1);
    int i = 0;
    if (step > 0.0f) {
        const float f = std::floor(x / step);
        // Clamp in float first: a huge or NaN quotient must not reach the int conversion.
        if (f >= 0.0f && f < static_cast<float>(count)) {
            i = static_cast<int>(f);
        } else if (f >= static_cast<float>(count)) {
            i = count;
        }
    }
    // Segment i needs value i + 1, so x at or past the duration uses the last segment.
    if (i + 1 >= count) {
        i = count - 2;
    }
    // A duration of 0 would divide by zero below; i is still 0 here, so the first value is
    // returned.
    if (step <= 0.0f) {
        return mValues[i];
    }
    return mValues[i] + (mValues[i + 1] - mValues[i]) * ((x - static_cast<float>(i) * step) / step);
}

bool AttenuationFunc::isDefined(float x) const {
    return x >= 0.0f && x < mDuration;
}

float AttenuationFunc::getEndValue() const {
    return mValues.empty() ? 0.0f : mValues.back();
}

float AttenuationFunc::getValue(int i) const {
    TESK_ASSERT(i >= 0 && i < static_cast<int>(mValues.size()));
    return mValues[i];
}
