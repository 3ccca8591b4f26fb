/*
 * Checks the float vector's default value, length, normalising, arithmetic and rotation.
 */
#include "engine/lib/Vector2.h"

#include <gtest/gtest.h>

using TeskLib::Vector2;

TEST(Vector2, DefaultIsZero) {
    Vector2 v;
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(0.0f, v.y);
}

TEST(Vector2, LengthNormalizedAndDivision) {
    Vector2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(5.0f, v.length());
    Vector2 n = v.normalized();
    EXPECT_FLOAT_EQ(0.6f, n.x);
    EXPECT_FLOAT_EQ(0.8f, n.y);
    Vector2 h = v / 2.0f;
    EXPECT_FLOAT_EQ(1.5f, h.x);
    EXPECT_FLOAT_EQ(2.0f, h.y);
}

// Dividing by a length of zero would give NaN, so normalising a zero vector must return zero.
TEST(Vector2, ZeroVectorNormalizesToItself) {
    Vector2 n = Vector2().normalized();
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
}

TEST(Vector2, ComponentwiseOperators) {
    Vector2 a(1.0f, 2.0f);
    Vector2 b(3.0f, -1.0f);
    EXPECT_EQ(Vector2(4.0f, 1.0f), a + b);
    EXPECT_EQ(Vector2(-2.0f, 3.0f), a - b);
    EXPECT_EQ(Vector2(2.0f, 4.0f), 2.0f * a);
    EXPECT_FLOAT_EQ(1.0f, a.dot(b));
    // A quarter turn in radians takes the x axis to the y axis; the angle is rounded, hence the
    // tolerance.
    Vector2 r = Vector2(1.0f, 0.0f).rotated(1.5707964f);
    EXPECT_NEAR(0.0f, r.x, 1e-6f);
    EXPECT_NEAR(1.0f, r.y, 1e-6f);
}
