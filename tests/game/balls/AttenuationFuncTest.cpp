// Size curves: the built-in ones, evaluation inside and beyond the domain, and reading.
#include "BallTypeTestKit.h"

#include "game/balls/AttenuationFunc.h"

#include <cmath>

namespace {

TEST_F(BallTypeTest, BuiltInCurvesGiveTheirValues) {
    BallTemplate t;
    const AttenuationFunc& drop = *t.attenuationDrop;
    EXPECT_FLOAT_EQ(drop.evaluate(0.0f), 1.5f);
    EXPECT_NEAR(drop.evaluate(0.05f), 1.35f, 1e-5);
    EXPECT_NEAR(drop.evaluate(0.15f), 1.15f, 1e-5);
    // The domain is half open: the start at 0 belongs to it, while 0.3 already lies outside, as
    // does anything negative.
    EXPECT_FALSE(drop.isDefined(0.3f));
    EXPECT_TRUE(drop.isDefined(0.0f));
    EXPECT_FALSE(drop.isDefined(-0.01f));
    EXPECT_FLOAT_EQ(drop.getEndValue(), 1.0f);
    EXPECT_NEAR(t.attenuationSelect->evaluate(0.1f), 1.475f, 1e-5);
    EXPECT_FLOAT_EQ(t.attenuationDeselect->getEndValue(), 1.0f);
    EXPECT_FLOAT_EQ(t.attenuationDrag->evaluate(0.0f), 1.85f);
}

TEST_F(BallTypeTest, CurveTextAndTheLastSegmentBeyondTheDuration) {
    // The first number is the duration and the rest are the values, spread evenly over it. Here
    // the curve falls from 2 to 1 within 0.5, so 0.25 is halfway and gives 1.5. At 1.0 the same
    // slope of -2 per unit has taken it down to 2 - 2 = 0.
    auto curve = BallFactory::parseAttenuation("0.5, 2,1");
    ASSERT_NE(curve, nullptr);
    EXPECT_FLOAT_EQ(curve->getDuration(), 0.5f);
    EXPECT_EQ(curve->getCount(), 2);
    EXPECT_FLOAT_EQ(curve->evaluate(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(curve->evaluate(1.0f), 0.0f); // the last segment continues
    EXPECT_TRUE(std::isfinite(curve->evaluate(1e30f)));
    EXPECT_TRUE(std::isfinite(curve->evaluate(-1e30f)));

    // A single value makes no segment, so there is nothing to interpolate.
    EXPECT_EQ(BallFactory::parseAttenuation("0.5, 2"), nullptr);
    EXPECT_EQ(BallFactory::parseAttenuation(""), nullptr);
    for (const char* refused : {"0, 1, 2", "-1, 1, 2", "nan, 1, 2", "0.5, 0, 1", "0.5, 1, -2",
                                "0.5, 1, 1e30", "0.5, 1, nan"}) {
        EXPECT_EQ(BallFactory::parseAttenuation(refused), nullptr) << refused;
    }

    auto t = parse("<b name=\"A\" shape=\"circle,20\" mass=\"1\" attenuationdrop=\"1,3,2,1\" "
                   "attenuationselect=\"0.3\"/>");
    ASSERT_NE(t, nullptr);
    // Three values over a duration of 1 put the middle one exactly at 0.5, hence 2.
    EXPECT_FLOAT_EQ(t->attenuationDrop->evaluate(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(t->attenuationSelect->getDuration(), 0.2f); // refused: built-in stays
    EXPECT_TRUE(
        env.logContains("attenuationselect needs a duration above 0 and at least two values"));
}

TEST_F(BallTypeTest, ZeroDurationCurveNeverDividesByZero) {
    const float values[] = {1.0f, 2.0f};
    AttenuationFunc curve(2, values, 0.0f);
    // With a duration of 0 the half-open domain is empty, so not even 0 is inside, yet evaluating
    // there must still give a finite number.
    EXPECT_FALSE(curve.isDefined(0.0f));
    EXPECT_TRUE(std::isfinite(curve.evaluate(0.0f)));
}

} // namespace
