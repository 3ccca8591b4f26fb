/*
 * Checks three shapes that answer whether a point lies inside them. A rectangle and a circle count
 * their own outline as inside, while the height shape counts its surface but not its floor. Many
 * of the points sit exactly on an edge or just beyond it, since that is where a changed comparison
 * would show. Copies come from clone() and are owned by the caller.
 */
#include "engine/lib/Circle.h"
#include "engine/lib/HeightBoundary.h"
#include "engine/lib/Rect.h"
#include "support/TestAssert.h"

#include <cmath>
#include <limits>
#include <memory>

using TeskLib::Boundary;
using TeskLib::Circle;
using TeskLib::HeightBoundary;
using TeskLib::Rect;
using TeskLib::Vector2;

namespace {
void expectEdges(const Rect& r, float l, float t, float rr, float b) {
    EXPECT_FLOAT_EQ(l, r.left);
    EXPECT_FLOAT_EQ(t, r.top);
    EXPECT_FLOAT_EQ(rr, r.right);
    EXPECT_FLOAT_EQ(b, r.bottom);
}
} // namespace

TEST(Rect, CentredAndCornerConstruction) {
    // With true the point is the centre: 10 wide and 4 high around (0, 0) gives -5..5 and -2..2.
    // With false it is the left top corner, so (1, 2) with 10 by 4 ends at (11, 6).
    expectEdges(Rect(true, 0, 0, 10, 4), -5, -2, 5, 2);
    expectEdges(Rect(false, 1, 2, 10, 4), 1, 2, 11, 6);
    expectEdges(Rect(), 0, 0, 0, 0);
    Rect r;
    r.set(true, 10, 10, 2, 2);
    expectEdges(r, 9, 9, 11, 11);
}

TEST(Rect, EdgesAndCornersAreInside) {
    Rect r(false, 0, 0, 10, 10);
    const Vector2 inside[] = {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 0}, {10, 5}, {5, 5}};
    for (const Vector2& p : inside) {
        EXPECT_TRUE(r.contains(p)) << p.x << "," << p.y;
    }
    const Vector2 outside[] = {{-0.01f, 5}, {10.01f, 5}, {5, -0.01f}, {5, 10.01f}};
    for (const Vector2& p : outside) {
        EXPECT_FALSE(r.contains(p)) << p.x << "," << p.y;
    }
}

TEST(Rect, NegativeSizeContainsNothing) {
    // The size is not normalised: left is 0 and right is -10, and no x is both at least 0 and at
    // most -10, so even a point on the left edge is outside.
    Rect r(false, 0, 0, -10, 10);
    EXPECT_FALSE(r.contains(Vector2(-5, 5)));
    EXPECT_FALSE(r.contains(Vector2(0, 5)));
}

TEST(Rect, TouchingRectanglesDoNotIntersectButIntersectionIsNotReset) {
    Rect a(false, 0, 0, 10, 10);
    Rect b(false, 10, 2, 5, 5);
    EXPECT_FALSE(a.intersects(b));
    EXPECT_FALSE(b.intersects(a));
    // The shared edge comes back as a rectangle of no width, x 10..10 and y 2..7, so a false
    // intersects() does not imply an all-zero intersection.
    expectEdges(a.getIntersection(b), 10, 2, 10, 7);

    Rect corner(false, 10, 10, 5, 5);
    EXPECT_FALSE(a.intersects(corner));
    expectEdges(a.getIntersection(corner), 10, 10, 10, 10);
}

TEST(Rect, OverlapDisjointAndUnion) {
    Rect a(false, 0, 0, 10, 10);
    Rect b(false, 5, -5, 10, 10);
    EXPECT_TRUE(a.intersects(b));
    expectEdges(a.getIntersection(b), 5, 0, 10, 5);
    expectEdges(a.getUnion(b), 0, -5, 15, 10);

    Rect far(false, 20, 20, 1, 1);
    EXPECT_FALSE(a.intersects(far));
    // A gap between the two, unlike a touch, gives all zeros.
    expectEdges(a.getIntersection(far), 0, 0, 0, 0);
    expectEdges(a.getUnion(a), 0, 0, 10, 10);
}

TEST(Rect, CloneAndAssignCopyTheEdges) {
    Rect a(false, 1, 2, 3, 4);
    std::unique_ptr<Boundary> c(a.clone());
    EXPECT_TRUE(c->contains(Vector2(4, 6)));
    EXPECT_FALSE(c->contains(Vector2(4.1f, 6)));
    Rect b;
    Rect& ret = (b = a);
    EXPECT_EQ(&b, &ret);
    expectEdges(b, 1, 2, 4, 6);
}

TEST(Circle, PointOnCircleIsInside) {
    Circle c(1, 1, 2);
    EXPECT_TRUE(c.contains(Vector2(3, 1)));
    EXPECT_TRUE(c.contains(Vector2(1, -1)));
    EXPECT_TRUE(c.contains(Vector2(1, 1)));
    EXPECT_FALSE(c.contains(Vector2(3.001f, 1)));
    std::unique_ptr<Boundary> copy(c.clone());
    EXPECT_TRUE(copy->contains(Vector2(3, 1)));
    EXPECT_FALSE(copy->contains(Vector2(3.001f, 1)));
}

TEST(HeightBoundary, SamplePositionsAndIndices) {
    HeightBoundary h(4, 10, -50, 0, 100);
    ASSERT_EQ(5, h.getNumHeights());
    const float xs[] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(xs[i], h.getX(i));
        EXPECT_FLOAT_EQ(10.0f, h.getHeight(i));
    }
    // The index is that of the sample at or left of x, held to 0..4: 60 / 25 = 2.4 gives 2, -10
    // gives 0 and 150 gives 4. NaN fails every ordered comparison, so its answer of 0 is pinned
    // separately.
    EXPECT_EQ(0, h.getIndex(-10));
    EXPECT_EQ(2, h.getIndex(60));
    EXPECT_EQ(4, h.getIndex(150));
    EXPECT_EQ(4, h.getIndex(100));
    EXPECT_EQ(0, h.getIndex(std::numeric_limits<float>::quiet_NaN()));
}

TEST(HeightBoundary, ContainsTable) {
    // Surface 0..100 in four segments, floor at -50; segment 1 (25..50) rises from 10 to 30.
    HeightBoundary h(4, 10, -50, 0, 100);
    h.setHeight(2, 30);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {100, 0, true},     // right edge uses the last segment
        {0, 0, true},       // left edge
        {-0.01f, 0, false}, // left of the surface whatever the y
        {-0.01f, -40, false}, {100.01f, 0, false}, {10, -50, false}, // exactly on the floor
        {10, -49.9f, true},   {10, 10, true}, // exactly on both heights of a flat segment
        {10, 10.01f, false},                  // above both ends
        {30, 15, true},                       // between the ends, below the mid height 20
        {30, 25, false},                      // between the ends, above the mid height
        {30, -60, false},                     // below the floor
    };
    // A sloped segment is judged by its mid height, not by the line between its ends: at x = 30
    // that line is at 10 + 20 * 5 / 25 = 14, yet y = 15 is inside because the mid height is (10 +
    // 30) / 2 = 20.
    for (const Case& c : cases) {
        EXPECT_EQ(c.inside, h.contains(Vector2(c.x, c.y))) << c.x << "," << c.y;
    }
}

TEST(HeightBoundary, CloneOwnsItsSamples) {
    HeightBoundary h(2, 5, 0, 0, 10);
    std::unique_ptr<HeightBoundary> c(h.clone());
    // The source changes after the copy was made, so shared storage would show 100 in the copy.
    h.setHeight(1, 100);
    EXPECT_FLOAT_EQ(5.0f, c->getHeight(1));
    EXPECT_FLOAT_EQ(100.0f, h.getHeight(1));
    EXPECT_EQ(3, c->getNumHeights());
    EXPECT_FLOAT_EQ(10.0f, c->getX(2));
}

TEST(HeightBoundary, RegressionDegenerateSurfaceContainsNothing) {
    // Level data may give no segments or crossed edges: no division by zero, no read outside
    // the samples, and no point inside.
    struct Case {
        int n;
        float x0, x1;
    } cases[] = {{0, 0, 100}, {-3, 0, 100}, {4, 100, 100}, {4, 100, 0}};
    // The cases are no segments, a negative count, a width of zero and a right edge left of the
    // left one. At least one sample must exist even then, so that index 0 stays readable.
    for (const Case& c : cases) {
        HeightBoundary h(c.n, 10, -50, c.x0, c.x1);
        EXPECT_GE(h.getNumHeights(), 1);
        EXPECT_EQ(0, h.getIndex(50));
        for (float x : {0.0f, 50.0f, 100.0f}) {
            EXPECT_FALSE(h.contains(Vector2(x, 0))) << c.n << " " << c.x0 << ".." << c.x1;
        }
        std::unique_ptr<HeightBoundary> copy(h.clone());
        EXPECT_FALSE(copy->contains(Vector2(50, 0)));
    }
    HeightBoundary none(0, 10, -50, 0, 100);
    EXPECT_EQ(1, none.getNumHeights());
    EXPECT_FLOAT_EQ(0.0f, none.getX(0));
}

TEST(HeightBoundaryDeathTest, SampleIndexOutOfRangeAsserts) {
    HeightBoundary h(4, 10, -50, 0, 100);
    // Samples run from 0 to 4, so 5 is the first index past the end.
    ZV_EXPECT_ASSERT(h.getHeight(5));
    ZV_EXPECT_ASSERT(h.setHeight(-1, 0));
}
