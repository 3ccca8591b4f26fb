#pragma once
// SmoothTransitionFunction: a cosine ease from y0 at x0 to y1 at x1 (x0 <= x1 is required).
// Outside the domain evaluate() does not clamp: the cosine continues, so one full domain width
// beyond x1 gives y0 again. An empty domain (x0 == x1) gives y1 everywhere.
#include "engine/lib/Function.h"

namespace TeskLib {

class SmoothTransitionFunction : public Function {
public:
    SmoothTransitionFunction(float x0, float x1, float y0, float y1);

    float evaluate(float x) const override;
    bool isDefined(float x) const override { return mX0 <= x && x <= mX1; }
    float getEndValue() const override { return mY1; }

private:
    float mX0;
    float mX1;
    float mY0;
    float mY1;
};

} // namespace TeskLib
