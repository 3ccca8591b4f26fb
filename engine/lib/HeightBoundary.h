#pragma once
// HeightBoundary: the region below a surface given by evenly spaced height samples between x0
// and x1, and above a floor (the level's water). n segments have n + 1 samples; sample i lies
// at x0 + i * (x1 - x0) / n. Both side edges belong to the region, the floor does not.
//
// The segment count and the edges come from level data, so a degenerate surface is not a
// programming error: fewer than one segment keeps a single sample at x0, and such a surface,
// or one with x1 <= x0, contains no point. Sample indices passed to the accessors are the
// caller's responsibility (assertions).
#include "engine/lib/Boundary.h"

#include <vector>

namespace TeskLib {

class HeightBoundary : public Boundary {
public:
    HeightBoundary(int n, float height, float bottom, float x0, float x1);
    ~HeightBoundary() override = default;

    int getNumHeights() const { return mNumHeights; }
    float getX(int i) const;
    // The sample at or left of x, clamped to 0 .. getNumHeights() - 1.
    int getIndex(float x) const;
    void setHeight(int i, float h);
    float getHeight(int i) const;
    float getX0() const { return mX0; }
    float getBottom() const { return mBottom; }

    bool contains(const Vector2& point) const override;
    HeightBoundary* clone() const override;

private:
    // True when there is at least one segment of positive width to test against.
    bool hasSegments() const { return mNumHeights >= 2 && mX1 > mX0; }
    // (x - x0) / (x1 - x0) * (mNumHeights - 1), truncated and clamped to 0 .. maxIndex; also
    // safe for NaN and huge values, which a float-to-int conversion would not be.
    int sampleIndex(float x, int maxIndex) const;

    std::vector<float> mHeights;
    std::vector<float> mX;
    int mNumHeights;
    float mX0;
    float mX1;
    float mBottom;
};

} // namespace TeskLib
