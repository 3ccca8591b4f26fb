// Ball parts and their sine animations: reading, the per-ball random choices, looking, pupils,
// stretch, animation linking and the variance draws.
#include "BallTypeTestKit.h"

#include "engine/core/ResourceManager.h"
#include "game/balls/Animation.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallPart.h"
#include "game/balls/SinAnim.h"
#include "game/balls/SinVarianceTemplate.h"

#include "tests/support/RecordingGraphics.h"

#include <cstdlib>
#include <set>

namespace {

// Each test writes a small ball type as XML text, has the kit parse it into a BallTemplate, builds
// BallPart objects from its part templates and checks the fields that come out. The template stays
// in a local variable for the whole test, as parts are built from a raw pointer into it. Tests
// about real images first declare and load a resource group, since a part looks its images up
// while it is being constructed. Tests about random choices seed std::rand, so that a failure can
// be repeated.
class BallPartTest : public BallTypeTest {
protected:
    // A type with one part element (and optional siblings), images registered and loaded.
    std::unique_ptr<BallTemplate> withPart(const std::string& partAttributes,
                                           const std::string& siblings = "") {
        // The attributes are pasted in as they are, so callers bring their own quotes. The part
        // under test comes before any siblings and is therefore parts[0].
        return parse("<b name=\"P\" shape=\"circle,20\" mass=\"1\"><part " + partAttributes + "/>" +
                     siblings + "</b>");
    }
    // To be called before a BallPart is built, or the part finds no images. It returns void
    // because the ASSERT macros need that; a failed one leaves only this helper, not the calling
    // test.
    void loadImages() {
        std::filesystem::create_directories("res/balls/P");
        writeEncrypted("res/balls/P/resources.xml.bin", manifest("P"));
        // Parsing only declares the images, and the path is given without the .bin ending of the
        // file on disk. The images can be used once the group is loaded as well.
        ASSERT_TRUE(
            manager()->parseResourceFile("res/balls/P/resources.xml", Tesk::getBuildDataKey()));
        ASSERT_TRUE(manager()->loadResourceGroup("ball_P"));
    }
};

TEST_F(BallPartTest, ReadsEveryAttribute) {
    auto t = withPart("name=\"eye\" image=\"IMG_EYE\" x=\"-4,4\" y=\"3\" xrange=\"-6,10\" "
                      "yrange=\"-2,2\" layer=\"2\" eye=\"true\" pupil=\"IMG_PUPIL,IMG_BODY\" "
                      "pupilinset=\"4\" state=\"walking,sleeping\" rotate=\"true\" "
                      "stretch=\"10,1.5,0.8\" scale=\"0.5\"");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->parts.size(), 1u);
    const BallPartTemplate& p = *t->parts[0];
    EXPECT_EQ(p.name, "eye");
    EXPECT_EQ(p.images, std::vector<std::string>{"IMG_EYE"});
    EXPECT_EQ(p.x[0], -4);
    EXPECT_EQ(p.x[1], 4);
    // A single number fills both ends of the pair: y="3" reads as 3 to 3, which leaves nothing to
    // draw.
    EXPECT_EQ(p.y[0], 3);
    EXPECT_EQ(p.y[1], 3);
    EXPECT_EQ(p.xrange[0], -6);
    EXPECT_EQ(p.xrange[1], 10);
    EXPECT_EQ(p.yrange[0], -2);
    EXPECT_EQ(p.layer, 2);
    EXPECT_TRUE(p.eye);
    EXPECT_EQ(p.pupils.size(), 2u);
    EXPECT_FLOAT_EQ(p.pupilinset, 4.0f);
    // "walking" is state 0. "sleeping" has no state number here and sets a flag of its own, so the
    // two are checked separately.
    EXPECT_TRUE(p.showsInState(0));
    EXPECT_FALSE(p.showsInState(1));
    EXPECT_TRUE(p.sleeping);
    EXPECT_TRUE(p.rotate);
    EXPECT_FLOAT_EQ(p.stretch[0], 10.0f);
    EXPECT_FLOAT_EQ(p.stretch[1], 1.5f);
    EXPECT_FLOAT_EQ(p.stretch[2], 0.8f);
    EXPECT_FLOAT_EQ(p.scale, 0.5f);
}

TEST_F(BallPartTest, StatesOfAPart) {
    // Without a state attribute a part shows in every numbered state and while sleeping. Naming
    // only "sleeping" hides it in all the numbered ones.
    auto all = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\"");
    auto sleepOnly = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\" state=\"sleeping\"");
    auto awake = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\" state=\"walking,climbing\"");
    ASSERT_TRUE(all && sleepOnly && awake);
    for (int s = 0; s < BallTemplate::NUM_STATES; ++s) {
        EXPECT_TRUE(all->parts[0]->showsInState(s)) << s;
        EXPECT_FALSE(sleepOnly->parts[0]->showsInState(s)) << s;
    }
    EXPECT_TRUE(all->parts[0]->sleeping);
    EXPECT_TRUE(sleepOnly->parts[0]->sleeping);
    EXPECT_FALSE(awake->parts[0]->sleeping);
    EXPECT_TRUE(awake->parts[0]->showsInState(1));
    EXPECT_FALSE(awake->parts[0]->showsInState(2));
    // NO_STATE matches no listed state, so a part limited to some states stays hidden.
    EXPECT_FALSE(awake->parts[0]->showsInState(BallTemplate::NO_STATE));
}

TEST_F(BallPartTest, OffsetsAreDrawnWithinTheRange) {
    auto fixed = withPart("name=\"a\" image=\"I\" x=\"5\" y=\"-3\"");
    auto ranged = withPart("name=\"a\" image=\"I\" x=\"2,4\" y=\"0\"");
    ASSERT_TRUE(fixed && ranged);
    std::set<float> seen;
    // The seed makes the draws repeatable, and 200 of them make it practically certain that each
    // of the three possible offsets turns up.
    std::srand(7);
    for (int i = 0; i < 200; ++i) {
        BallPart f(fixed->parts[0].get());
        EXPECT_FLOAT_EQ(f.offset.x, 5.0f);
        EXPECT_FLOAT_EQ(f.offset.y, -3.0f);
        BallPart r(ranged->parts[0].get());
        seen.insert(r.offset.x);
    }
    // The draw gives whole numbers and includes both ends: x="2,4" yields 2, 3 or 4 and nothing
    // between.
    EXPECT_EQ(seen, (std::set<float>{2.0f, 3.0f, 4.0f}));
}

TEST_F(BallPartTest, MovableFollowsTheRangesAsWritten) {
    auto a = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\" xrange=\"-10,10\" yrange=\"0,0\"");
    auto b = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\" xrange=\"-10,0\" yrange=\"0,0\"");
    ASSERT_TRUE(a && b);
    // A range reaching to both sides of 0 makes the part movable. The one from -10 to 0 does not,
    // although it is ten units wide.
    EXPECT_TRUE(BallPart(a->parts[0].get()).movable);
    EXPECT_FALSE(BallPart(b->parts[0].get()).movable);
}

TEST_F(BallPartTest, LookTargetsBetweenTheRangeEnds) {
    auto t = withPart("name=\"a\" image=\"I\" x=\"2\" y=\"0\" xrange=\"-6,10\" yrange=\"-4,4\"");
    ASSERT_NE(t, nullptr);
    BallPart part(t->parts[0].get());
    // Each axis is mapped by itself. The x range -6 to 10 has its middle at 2 and reaches 8 to
    // either side, so 1 gives 10, -0.5 gives 2 - 4 = -2, and 0 gives 2. The part's own x is 2 as
    // well, so these numbers do not tell the middle of the range from the resting offset.
    part.setLookDirection(TeskLib::Vector2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(part.getLookTarget().x, 10.0f);
    part.setLookDirection(TeskLib::Vector2(-0.5f, -1.0f));
    EXPECT_FLOAT_EQ(part.getLookTarget().x, -2.0f);
    EXPECT_FLOAT_EQ(part.getLookTarget().y, -4.0f);
    part.setLookDirection(TeskLib::Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(part.getLookTarget().x, 2.0f);
}

TEST_F(BallPartTest, PupilRadiusFromTheEyeImage) {
    // 20 by 30 screen pixels of ball art.
    loader.sizes["res/balls/P/eye"] = {20 * BallArt::BALL_ART_SCALE, 30 * BallArt::BALL_ART_SCALE};
    // Comes after the eye's size is set and before the first part is built, because the radius is
    // worked out from the loaded image.
    loadImages();
    // The radius is half the shorter side less the inset, and at least 1. The shorter side is 20,
    // so inset 4 gives 10 - 4 = 6, inset 12 would give -2 and is raised to 1, and inset 0 gives
    // 10.
    const std::pair<const char*, float> cases[] = {{"4", 6.0f}, {"12", 1.0f}, {"0", 10.0f}};
    for (const auto& c : cases) {
        auto t = withPart(std::string("name=\"e\" image=\"IMG_EYE\" x=\"0\" y=\"0\" eye=\"true\" "
                                      "pupil=\"IMG_PUPIL\" pupilinset=\"") +
                          c.first + "\"");
        ASSERT_NE(t, nullptr);
        BallPart eye(t->parts[0].get());
        EXPECT_NE(eye.image, nullptr);
        EXPECT_NE(eye.pupilImage, nullptr);
        EXPECT_FLOAT_EQ(eye.pupilRadius, c.second) << c.first;
        // The direction is multiplied by the radius without being normalised: radius 6 gives the
        // offset (3, -6), which is slightly longer than the radius itself.
        eye.setPupilDirection(TeskLib::Vector2(0.5f, -1.0f));
        EXPECT_FLOAT_EQ(eye.pupilOffset.x, 0.5f * c.second);
        EXPECT_FLOAT_EQ(eye.pupilOffset.y, -c.second);
    }
}

// A part image declared in a group that is not loaded reached the resource manager's assertion.
TEST_F(BallPartTest, RegressionAnImageWhoseGroupIsNotLoadedIsLeftOutWithAWarning) {
    std::filesystem::create_directories("res/balls/P");
    writeEncrypted("res/balls/P/resources.xml.bin", manifest("P"));
    // The group is deliberately left unloaded: the names are known to the manager, but there is no
    // image behind them.
    ASSERT_TRUE(manager()->parseResourceFile("res/balls/P/resources.xml", Tesk::getBuildDataKey()));
    auto t = withPart("name=\"e\" image=\"IMG_EYE\" x=\"0\" y=\"0\" eye=\"true\" "
                      "pupil=\"IMG_PUPIL\"");
    ASSERT_NE(t, nullptr);
    BallPart eye(t->parts[0].get());
    EXPECT_EQ(eye.image, nullptr);
    EXPECT_EQ(eye.pupilImage, nullptr);
    // With no eye image to measure, the radius is 1, the same as the lower limit for a large
    // inset.
    EXPECT_FLOAT_EQ(eye.pupilRadius, 1.0f);
    EXPECT_TRUE(env.logContains("WARNING: BallPart: image \"IMG_EYE\" is not loaded"));
    EXPECT_TRUE(env.logContains("WARNING: BallPart: image \"IMG_PUPIL\" is not loaded"));
}

TEST_F(BallPartTest, EmptyPupilListGivesNoPupilImage) {
    auto t = withPart("name=\"e\" image=\"IMG_EYE\" x=\"0\" y=\"0\" eye=\"true\" pupil=\"\"");
    ASSERT_NE(t, nullptr);
    // Picking from an empty list must give an empty name rather than index into it.
    EXPECT_EQ(t->parts[0]->getRandomPupil(), "");
    BallPart eye(t->parts[0].get());
    EXPECT_EQ(eye.pupilImage, nullptr);
}

TEST_F(BallPartTest, StretchOverride) {
    auto plain = withPart("name=\"a\" image=\"I\" x=\"0\" y=\"0\"");
    ASSERT_NE(plain, nullptr);
    BallPart part(plain->parts[0].get());
    // -1 is the answer of the getters when neither the template nor the part sets a stretch.
    EXPECT_FLOAT_EQ(part.getStretchSpeed(), -1.0f);
    EXPECT_FLOAT_EQ(part.getStretchAlong(), -1.0f);
    part.setStretch(100.0f, 1.5f, 0.8f);
    EXPECT_FLOAT_EQ(part.getStretchSpeed(), 100.0f);
    EXPECT_FLOAT_EQ(part.getStretchAlong(), 1.5f);
    EXPECT_FLOAT_EQ(part.getStretchAcross(), 0.8f);
    // Copied while the override is still set, to show that a copy takes it along. Clearing it
    // afterwards brings the original back to -1.
    BallPart copy(part);
    EXPECT_FLOAT_EQ(copy.getStretchAlong(), 1.5f);
    part.clearStretch();
    EXPECT_FLOAT_EQ(part.getStretchAcross(), -1.0f);
}

TEST_F(BallPartTest, SineAnimationsAreLinkedToTheirPartsAndCopied) {
    auto t = parse("<b name=\"S\" shape=\"circle,20\" mass=\"1\">"
                   "<part name=\"body\" image=\"I\" x=\"0\" y=\"0\"/>"
                   "<part name=\"hat\" image=\"I\" x=\"0\" y=\"0\"/>"
                   "<sinanim part=\"body,hat\" state=\"walking,bogus\" type=\"scale\" axis=\"x\" "
                   "freq=\"1\" amp=\"0.1\" shift=\"0.25\"/>"
                   "<sinanim part=\"hat\" state=\"falling\" type=\"translate\" axis=\"y\" "
                   "amp=\"3\" shift=\"0.25\"/></b>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sinAnims.size(), 2u);
    // The first animation names both parts and the second only the hat, hence one link for the
    // body and two for the hat.
    EXPECT_EQ(t->parts[0]->animations.size(), 1u);
    EXPECT_EQ(t->parts[1]->animations.size(), 2u);
    EXPECT_TRUE(t->sinAnims[0]->appliesToState(0));
    EXPECT_FALSE(t->sinAnims[0]->appliesToState(2));
    // An unknown state name is logged and skipped; the animation keeps the valid "walking" beside
    // it.
    EXPECT_TRUE(env.logContains("unknown state \"bogus\""));

    BallPart hat(t->parts[1].get());
    ASSERT_EQ(hat.getAnimations().size(), 2u);
    RecordingGraphics g;
    // At time 0 a shift of 0.25 puts the sine at its peak of 1, so the amplitudes show directly:
    // the x scale is 1 + 0.1 = 1.1 and the y translation is 3. The other axis keeps its neutral
    // value, 1 for a scale and 0 for a translation.
    hat.getAnimations()[0]->apply(&g, 0.0f);
    hat.getAnimations()[1]->apply(&g, 0.0f);
    ASSERT_EQ(g.count("preScale"), 1);
    EXPECT_NEAR(g.named("preScale")[0]->args[0], 1.1, 1e-6);
    EXPECT_NEAR(g.named("preScale")[0]->args[1], 1.0, 1e-6);
    ASSERT_EQ(g.count("preTranslate"), 1);
    EXPECT_NEAR(g.named("preTranslate")[0]->args[0], 0.0, 1e-6);
    EXPECT_NEAR(g.named("preTranslate")[0]->args[1], 3.0, 1e-6);

    BallPart copy(hat);
    EXPECT_EQ(copy.getAnimations().size(), 2u);
    // Compared by address: a copied part has animation objects of its own instead of sharing those
    // of its source.
    EXPECT_NE(copy.getAnimations()[0], hat.getAnimations()[0]);
}

TEST_F(BallPartTest, SineValuesAndTypes) {
    SinAnimTemplate scaleY;
    scaleY.axisY = true;
    // The value is amp * sin(2 * pi * (freq * time + shift)), with the shift counted in cycles.
    // Here 2 * 0.125 is a quarter cycle, so the sine is 1 and the value equals the amplitude.
    SinAnim quarter(&scaleY, SinAnimTemplate::SCALE, true, 2.0f, 0.5f, 0.0f);
    EXPECT_NEAR(quarter.value(0.125f), 0.5, 1e-6); // a quarter cycle at 2 Hz
    SinAnim still(&scaleY, SinAnimTemplate::SCALE, false, 0.0f, 2.0f, 0.25f);
    EXPECT_NEAR(still.value(123.0f), 2.0, 1e-6); // frequency 0 leaves the phase

    // "rotate" is no type of its own: it reads as scale.
    auto t = parse("<b name=\"S\" shape=\"circle,20\" mass=\"1\"><sinanim part=\"a\" "
                   "state=\"walking\" type=\"rotate\" axis=\"z\"/></b>");
    ASSERT_NE(t, nullptr);
    // The animation is kept in the type's list even though the ball has no part named "a".
    EXPECT_EQ(t->sinAnims[0]->type, SinAnimTemplate::SCALE);
    EXPECT_FALSE(t->sinAnims[0]->axisY);

    RecordingGraphics g;
    // Type 7 is neither scale nor translate. The shift puts the sine at its peak, so a transform
    // applied by mistake could not pass unnoticed as a neutral one.
    SinAnim other(&scaleY, 7, false, 1.0f, 1.0f, 0.25f);
    other.apply(&g, 0.0f);
    EXPECT_EQ(g.count("preScale") + g.count("preTranslate"), 0);
}

TEST_F(BallPartTest, VarianceSpreadsEachBallsAnimation) {
    auto t = parse("<b name=\"V\" shape=\"circle,20\" mass=\"1\">"
                   "<part name=\"body\" image=\"I\" x=\"0\" y=\"0\"/>"
                   "<sinvariance freq=\"0.5\" amp=\"0.1\" shift=\"0.2\">"
                   "<sinanim part=\"body\" state=\"walking\" type=\"scale\" axis=\"x\" "
                   "freq=\"2\" amp=\"0.3\"/><other/></sinvariance></b>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sinAnims.size(), 1u);
    // An animation nested in a sinvariance element points to that element's variance; the unknown
    // sibling element adds no animation.
    SinVarianceTemplate* variance = t->sinAnims[0]->variance;
    ASSERT_NE(variance, nullptr);
    std::srand(11);
    for (int i = 0; i < 100; ++i) {
        // Each call replaces the offsets held by the template's variance. They fall from minus the
        // given spread up to, but not including, plus the spread.
        t->sinAnims[0]->randomizeVariance();
        EXPECT_GE(variance->freqOffset, -0.5f);
        EXPECT_LT(variance->freqOffset, 0.5f);
        EXPECT_GE(variance->shiftOffset, -0.2f);
        EXPECT_LT(variance->shiftOffset, 0.2f);
        BallPart part(t->parts[0].get());
        // The cast holds because this type's only animation element is a sinanim.
        const SinAnim* anim = static_cast<const SinAnim*>(part.getAnimations()[0]);
        // The part's animation has the drawn offset added to the written value: an offset of 0.25
        // turns the frequency 2 into 2.25. The offsets are read after the part is built, so they
        // are the ones in force for that part.
        EXPECT_FLOAT_EQ(anim->freq, 2.0f + variance->freqOffset);
        EXPECT_FLOAT_EQ(anim->amp, 0.3f + variance->ampOffset);
    }
}

} // namespace
