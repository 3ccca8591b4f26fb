/*
 * Checks a cosine ease between two values and a pair of sine waves, one for each axis, against
 * values worked out by hand, and checks that a copy answers the same.
 */
#include "engine/lib/SinFunction2D.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "support/TestAssert.h"

#include <memory>

using TeskLib::Function;
using TeskLib::Function2D;
using TeskLib::SinFunction2D;
using TeskLib::SmoothTransitionFunction;

TEST(SmoothTransitionFunction, EasesBetweenTheEnds) {
    SmoothTransitionFunction f(0, 2, 10, 20);
    EXPECT_FLOAT_EQ(10.0f, f.evaluate(0));
    EXPECT_FLOAT_EQ(15.0f, f.evaluate(1));
    EXPECT_FLOAT_EQ(20.0f, f.evaluate(2));
    EXPECT_FLOAT_EQ(20.0f, f.getEndValue());
    EXPECT_TRUE(f.isDefined(0));
    EXPECT_TRUE(f.isDefined(2));
    EXPECT_FALSE(f.isDefined(2.0001f));
    EXPECT_FALSE(f.isDefined(-0.0001f));
    // Not clamped: one full domain width beyond the end the cosine is back at the start.
    EXPECT_NEAR(10.0f, f.evaluate(4), 1e-4f);
}

TEST(SmoothTransitionFunction, EmptyDomainGivesEndValueEverywhere) {
    // Start and end are both 5, so the width is 0 and x cannot be scaled by it; the end value 7
    // stands for every x.
    SmoothTransitionFunction f(5, 5, 1, 7);
    for (float x : {5.0f, -1000.0f, 1e6f}) {
        EXPECT_FLOAT_EQ(7.0f, f.evaluate(x));
    }
}

TEST(SmoothTransitionFunctionDeathTest, ReversedDomainAsserts) {
    ZV_EXPECT_ASSERT(SmoothTransitionFunction(2, 1, 0, 1));
}

TEST(SinFunction2D, PhaseInTurnsAndIndependentAxes) {
    // The arguments are amplitude, frequency and phase for x, then the same for y. A phase of 0.25
    // is a quarter turn, so x starts at 3 * sin(pi / 2) = 3.
    SinFunction2D f(3, 1, 0.25f, 0, 1, 0);
    EXPECT_FLOAT_EQ(3.0f, f.getX(0));
    for (float t : {0.0f, 0.3f, 7.0f}) {
        EXPECT_FLOAT_EQ(0.0f, f.getY(t));
        EXPECT_TRUE(f.isDefined(t));
    }
    // The phase is added before the frequency multiplies: sin((t + 2 pi * 0.25) * 2) at t = 0.
    SinFunction2D g(1, 2, 0.25f, 2, 0.5f, 0);
    // sin(pi / 2 * 2) is 0; adding the phase after the frequency would give sin(pi / 2) = 1.
    EXPECT_NEAR(0.0f, g.getX(0), 1e-6f);
    EXPECT_NEAR(2.0f, g.getY(3.1415927f), 1e-6f);
}

TEST(SinFunction2D, CloneAnswersLikeTheSource) {
    SinFunction2D f(2, 3, 0.1f, 4, 0.5f, 0.7f);
    std::unique_ptr<Function2D> c(f.clone());
    for (float t = -5; t < 5; t += 0.37f) {
        EXPECT_EQ(f.getX(t), c->getX(t));
        EXPECT_EQ(f.getY(t), c->getY(t));
    }
}
