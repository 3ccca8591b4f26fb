#pragma once
// AttenuationFunc: a ball's size curve, a piecewise-linear function of time. `count` values lie
// evenly spaced over [0, duration], the first at 0 and the last at the duration. A ball runs
// one while a selection, deselection, drag or drop swells or shrinks it: inside the domain it
// takes evaluate(t), afterwards getEndValue().
//
// Rules of use:
// - At least two values: the factory refuses shorter curve texts before constructing one
//   (asserted here).
// - Beyond the duration evaluate() continues the last segment; callers test isDefined() first.
#include "engine/lib/Function.h"

#include <vector>

class AttenuationFunc : public TeskLib::Function {
public:
    // Copies `count` values.
    AttenuationFunc(int count, const float* values, float duration);
    ~AttenuationFunc() override;

    float evaluate(float x) const override;
    // x >= 0 and x < duration.
    bool isDefined(float x) const override;
    float getEndValue() const override;

    float getDuration() const { return mDuration; }
    int getCount() const { return static_cast<int>(mValues.size()); }
    float getValue(int i) const;

private:
    float mDuration;
    std::vector<float> mValues;
};
