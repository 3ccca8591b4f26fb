// Keyframe animation players: time mapping, interpolation of every track, sound cues.
#include "game/effects/ImageAnimation.h"
#include "AnimationTestKit.h"
#include "support/FakeEnvironment.h"
#include "support/RecordingGraphics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace animtest;

std::shared_ptr<const AnimationRecord> record(const std::string& source) {
    CompiledForms forms = compileSource(source);
    EXPECT_TRUE(forms.ok) << source;
    std::string error;
    auto r = parseForm(forms.form(AnimationRecord::nativeOffsetWidth()),
                       AnimationRecord::nativeOffsetWidth(), &error);
    EXPECT_TRUE(r) << error;
    return r;
}

// A translate track from (0, 0) at 0 s to (10, 20) at 2 s.
const char* const kSlide = "<animation><track type='translate'><key time='0' x='0' y='0'/>"
                           "<key time='2' x='10' y='20'/></track></animation>";

// The x and y of the single preTranslate that applyTransforms issues at a time.
std::pair<double, double> translateAt(ImageAnimation& a, float now, float start = 0.0f) {
    RecordingGraphics g;
    a.applyTransforms(&g, now, start);
    auto calls = g.named("preTranslate");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? std::make_pair(-1e9, -1e9)
                         : std::make_pair(calls[0]->args[0], calls[0]->args[1]);
}

TEST(ImageAnimation, TimeMapsWithLoopSpeedAndOffset) {
    ImageAnimation a(record(kSlide));
    EXPECT_FLOAT_EQ(a.mapTime(5.0f, 0.0f), 1.0f); // 2.5 lengths -> half a length
    EXPECT_FLOAT_EQ(a.mapTime(11.0f, 10.0f), 1.0f);
    a.setLoop(false);
    EXPECT_FLOAT_EQ(a.mapTime(5.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(a.mapTime(-1.0f, 0.0f), -1.0f); // before the start: unchanged
    a.setSpeed(2.0f);
    a.setTimeOffset(0.5f);
    EXPECT_FLOAT_EQ(a.mapTime(0.5f, 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(a.getLength(), 4.5f);
    EXPECT_FALSE(a.isFinished(2.0f));
    EXPECT_TRUE(a.isFinished(2.01f));
    a.setLoop(true);
    EXPECT_FALSE(a.isFinished(100.0f));
}

TEST(ImageAnimation, LinearHoldAndExtrapolatedTransforms) {
    ImageAnimation a(record(kSlide));
    EXPECT_EQ(translateAt(a, 1.0f), std::make_pair(5.0, 10.0));
    EXPECT_EQ(translateAt(a, 2.0f), std::make_pair(10.0, 20.0));
    // A negative offset: before the first frame the first segment extrapolates.
    a.setTimeOffset(-1.0f);
    EXPECT_EQ(translateAt(a, 0.0f), std::make_pair(-5.0, -10.0));

    ImageAnimation held(record("<animation><track type='translate'>"
                               "<key time='0' x='3' y='4' interpolation='hold'/>"
                               "<key time='1' x='7' y='8'/></track></animation>"));
    held.setLoop(false);
    EXPECT_EQ(translateAt(held, 0.99f), std::make_pair(3.0, 4.0));
    EXPECT_EQ(translateAt(held, 1.5f), std::make_pair(7.0, 8.0));
}

TEST(ImageAnimation, TransformsApplyInRecordOrderAsPreTransforms) {
    ImageAnimation a(record("<animation>"
                            "<track type='scale'><key time='0' x='2' y='3'/></track>"
                            "<track type='rotate'><key time='0' angle='90'/></track>"
                            "<track type='translate'><key time='0' x='5' y='6'/></track>"
                            "</animation>"));
    RecordingGraphics g;
    g.translate(100.0f, 0.0f); // already on the stack: acts on the object first
    a.applyTransforms(&g, 0.0f, 0.0f);
    EXPECT_EQ(g.texts(), (std::vector<std::string>{"translate(100, 0)", "preScale(2, 3)",
                                                   "preRotateDegrees(90)", "preTranslate(5, 6)"}));
    // Each pre-transform acts in the parent space, after what is on the stack: (1, 0) moved by
    // the stack to (101, 0), scaled to (202, 0), turned to (0, +-202), moved by (5, 6).
    auto p = g.getTransform().apply(1.0f, 0.0f);
    EXPECT_NEAR(p.first, 5.0f, 1e-3);
    EXPECT_NEAR(std::fabs(p.second - 6.0f), 202.0f, 1e-3);
}

TEST(ImageAnimation, AnglesTakeTheShortWay) {
    ImageAnimation a(record("<animation><track type='rotate'><key time='0' angle='350'/>"
                            "<key time='1' angle='10'/></track></animation>"));
    ImageAnimation b(record("<animation><track type='rotate'><key time='0' angle='10'/>"
                            "<key time='1' angle='350'/></track></animation>"));
    for (ImageAnimation* player : {&a, &b}) {
        RecordingGraphics g;
        player->applyTransforms(&g, 0.5f, 0.0f);
        ASSERT_EQ(g.count("preRotateDegrees"), 1);
        EXPECT_FLOAT_EQ(g.named("preRotateDegrees")[0]->args[0], 360.0f);
    }
}

TEST(ImageAnimation, ColourAndAlphaKeys) {
    ImageAnimation full(record(fullAnimationSource()));
    full.setLoop(false);
    // Colour keys start at 0.5: before that the first key is used as stored.
    EXPECT_EQ(full.getColor(0.0f, 0.0f), 0xFF8040u);
    EXPECT_EQ(full.getColor(0.5f, 0.0f), 0xFF8040u);
    // Halfway to black: each channel halved toward zero, top byte 0.
    EXPECT_EQ(full.getColor(0.75f, 0.0f), 0x7F4020u);
    EXPECT_EQ(full.getAlpha(0.5f, 0.0f), 127);
    EXPECT_EQ(full.getAlpha(9.0f, 0.0f), 255);

    ImageAnimation held(record("<animation><track type='color'>"
                               "<key time='0' color='18,52,86' interpolation='hold'/>"
                               "<key time='1' color='0,0,0'/></track></animation>"));
    EXPECT_EQ(held.getColor(0.9f, 0.0f), 0x123456u);

    ImageAnimation none(record(kSlide));
    EXPECT_EQ(none.getColor(1.0f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(none.getAlpha(1.0f, 0.0f), 255);

    // Extrapolation before the first frame stays a byte.
    ImageAnimation fade(record("<animation><track type='alpha'><key time='0' alpha='0'/>"
                               "<key time='1' alpha='255'/></track></animation>"));
    fade.setTimeOffset(-3.0f);
    EXPECT_EQ(fade.getAlpha(0.0f, 0.0f), 0);
}

TEST(ImageAnimation, SoundCuesBetweenTwoTimes) {
    ImageAnimation a(record("<animation><track type='sound'><key time='0' sound='A'/>"
                            "<key time='1' sound='B'/><key time='3' sound='C'/></track>"
                            "<track type='alpha'><key time='4'/></track></animation>"));
    a.setLoop(false);
    EXPECT_EQ(a.getSoundBetween(0.0f, 0.0f, 0.0f), nullptr); // an empty window
    EXPECT_STREQ(a.getSoundBetween(0.0f, 0.02f, 0.0f), "A");
    EXPECT_STREQ(a.getSoundBetween(-0.5f, 0.02f, 0.0f), "A");
    EXPECT_EQ(a.getSoundBetween(0.02f, 0.5f, 0.0f), nullptr);
    EXPECT_STREQ(a.getSoundBetween(0.5f, 3.5f, 0.0f), "B");  // the earliest of two
    EXPECT_STREQ(a.getSoundBetween(1.0f, 3.5f, 0.0f), "B");  // the window includes its start
    EXPECT_STREQ(a.getSoundBetween(1.01f, 3.5f, 0.0f), "C"); // B is behind
    EXPECT_EQ(a.getSoundBetween(3.0f, 3.0f, 0.0f), nullptr);
    EXPECT_EQ(a.getSoundBetween(5.0f, 9.0f, 0.0f), nullptr);
    // A loop that wrapped between the two clock values gives nothing for that interval.
    a.setLoop(true);
    EXPECT_EQ(a.getSoundBetween(3.9f, 4.1f, 0.0f), nullptr);
}

TEST(ImageAnimation, LoopingOverALengthOfZeroStaysAtTimeZero) {
    ImageAnimation a(record("<animation><track type='translate'><key time='0' x='4' y='2'/>"
                            "</track><track type='sound'><key time='0' sound='S'/></track>"
                            "</animation>"));
    for (float now : {0.0f, 0.5f, 1e9f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(a.mapTime(now, 0.0f), 0.0f);
        EXPECT_EQ(translateAt(a, now), std::make_pair(4.0, 2.0));
    }
    EXPECT_EQ(a.getSoundBetween(0.5f, 1.0f, 0.0f), nullptr);
}

TEST(ImageAnimation, TwoFramesAtOneTimeGiveTheEarlierKey) {
    CompiledForms forms = compileSource("<animation><track type='translate'>"
                                        "<key time='0' x='1' y='1'/><key time='0.5' x='9' y='9'/>"
                                        "</track><track type='alpha'><key time='1'/></track>"
                                        "</animation>");
    ASSERT_TRUE(forms.ok);
    const int w = AnimationRecord::nativeOffsetWidth();
    Bytes b = forms.form(w);
    pokeFloat(b, peek(b, animationField(1, w), w) + 4, 0.0f); // frame 1 at 0 s too
    auto r = parseForm(b, w);
    ASSERT_TRUE(r);
    ImageAnimation a(r);
    a.setTimeOffset(-1.0f); // before both frames
    EXPECT_EQ(translateAt(a, 0.0f), std::make_pair(1.0, 1.0));
}

TEST(ImageAnimation, FrameSearchIsCachedAndWalksBothWays) {
    ImageAnimation a(record(fullAnimationSource()));
    EXPECT_EQ(a.findFrame(0.7f), 1);
    EXPECT_EQ(a.getFrameIndex(), 1);
    EXPECT_EQ(a.findFrame(5.0f), 2);
    EXPECT_EQ(a.findFrame(0.0f), 0);
    EXPECT_EQ(a.findFrame(-3.0f), 0);
    // A copy shares the record and starts from the source's settings.
    a.setSpeed(3.0f);
    ImageAnimation copy(a);
    EXPECT_EQ(copy.getRecord(), a.getRecord());
    EXPECT_EQ(copy.getSpeed(), 3.0f);
}

TEST(ImageAnimation, DumpListsTheRecord) {
    FakeEnvironment env;
    ImageAnimation a(record(fullAnimationSource()));
    a.dump();
    const std::string log = env.logText();
    EXPECT_NE(log.find("transforms (3)"), std::string::npos);
    EXPECT_NE(log.find("  ROTATE"), std::string::npos);
    EXPECT_NE(log.find(" [0] 2 . # "), std::string::npos) << log;
    EXPECT_NE(log.find(" [1 R](350.00) (-) (10.00) "), std::string::npos) << log;
    EXPECT_NE(log.find(" sound: . # . "), std::string::npos) << log;
}

} // namespace
