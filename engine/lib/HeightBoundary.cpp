/*
 * Finds the segment under a point by scaling x to a sample index, then compares y with the heights
 * at its two ends.
 */
#include "engine/lib/HeightBoundary.h"

#include "engine/lib/TeskAssert.h"

namespace TeskLib {

HeightBoundary::HeightBoundary(int n, float height, float bottom, float x0, float x1)
    : mNumHeights(n >= 1 ? n + 1 : 1), mX0(x0), mX1(x1), mBottom(bottom) {
    mHeights.assign(mNumHeights, height);
    mX.resize(mNumHeights);
    mX[0] = x0;
    // With n below 1 there is a single sample and the loop never runs, so n is never a zero
    // divisor.
    for (int i = 1; i < mNumHeights; i++) {
        mX[i] = (x1 - x0) / static_cast<float>(n) * static_cast<float>(i) + x0;
    }
}

float HeightBoundary::getX(int i) const {
    TESK_ASSERT(i >= 0 && i < mNumHeights);
    return mX[i];
}

int HeightBoundary::sampleIndex(float x, int maxIndex) const {
    if (!hasSegments()) {
        return 0;
    }
    float f = (x - mX0) / (mX1 - mX0) * static_cast<float>(mNumHeights - 1);
    // Negated because NaN fails every comparison and must land here too.
    if (!(f >= 0.0f)) {
        return 0;
    }
    if (f >= static_cast<float>(maxIndex)) {
        return maxIndex;
    }
    return static_cast<int>(f);
}

int HeightBoundary::getIndex(float x) const {
    return sampleIndex(x, mNumHeights - 1);
}

void HeightBoundary::setHeight(int i, float h) {
    TESK_ASSERT(i >= 0 && i < mNumHeights);
    mHeights[i] = h;
}

float HeightBoundary::getHeight(int i) const {
    TESK_ASSERT(i >= 0 && i < mNumHeights);
    return mHeights[i];
}

bool HeightBoundary::contains(const Vector2& p) const {
    if (!hasSegments()) {
        return false;
    }
    if (p.x < mX0 || p.x > mX1) {
        return false;
    }
    // A point on the right edge uses the last segment.
    int i = sampleIndex(p.x, mNumHeights - 2);
    // Four segments over 0 to 8: x = 8 gives f = 4, capped at 3, so i + 1 is still a sample.
    float h0 = mHeights[i];
    float h1 = mHeights[i + 1];
    // With heights 2 and 6, y = 2 is decided by the floor and y = 3 by the mid height (3 < 4,
    // inside). On a flat segment this test comes first, so a point on the surface counts as below
    // it.
    if (p.y <= h0 && p.y <= h1) {
        return p.y > mBottom;
    }
    if (p.y >= h0 && p.y >= h1) {
        return false;
    }
    // Between the two ends: a coarse test against the segment's mid height, floor ignored.
    return p.y < (h0 + h1) * 0.5f;
}

HeightBoundary* HeightBoundary::clone() const {
    return new HeightBoundary(*this);
}

} // namespace TeskLib
