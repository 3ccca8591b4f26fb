// The recording fake must agree with the real renderer's conventions, or every window-less
// test built on it checks the wrong thing.
#include "support/RecordingGraphics.h"

#include "engine/core/Image.h"
#include "engine/core/OSXTriStrip.h"
#include "engine/lib/Rect.h"

#include <gtest/gtest.h>

namespace {

// A null loader is enough because init and destroy do nothing here. The path "ui/stub" is the name
// that the recorded calls show.
class StubImage : public Tesk::Image {
public:
    StubImage() : Tesk::Image(nullptr, "ui/stub") {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
    int getWidth() const override { return 64; }
    int getHeight() const override { return 32; }
};

// Compares with a tolerance, since a quarter turn in float arithmetic does not land exactly on
// whole numbers.
void expectAt(const RecordingGraphics::Transform& t, float x, float y, float ex, float ey) {
    const std::pair<float, float> p = t.apply(x, y);
    EXPECT_NEAR(p.first, ex, 1e-4) << "x of (" << x << ", " << y << ")";
    EXPECT_NEAR(p.second, ey, 1e-4) << "y of (" << x << ", " << y << ")";
}

} // namespace

TEST(RecordingGraphics, RecordsCallsWithArgumentsAndTheStateInForce) {
    RecordingGraphics g;
    StubImage image;
    Tesk::OSXTriStrip strip(4);
    Tesk::Graphics& base = g;
    g.setColor(0xff102030);
    g.setAlpha(0.5f);
    g.setColorizationEnabled(true);
    g.setZ(0.25f);
    // Fractions are cut off, not rounded: 1.7 and 10.9 are recorded as 1 and 10.
    base.drawImage(&image, TeskLib::Rect(false, 1.7f, 2, 10.9f, 5));
    g.drawImage(&image);
    g.fillRect(1, 2, 3, 4);
    g.drawTriStrip(&strip);

    EXPECT_EQ(g.texts(), (std::vector<std::string>{
                             "setColor(0xff102030)", "setAlpha(0.5)", "setColorizationEnabled(1)",
                             "setZ(0.25)", "drawImage(ui/stub, 1, 2, 10, 5)", "drawImage(ui/stub)",
                             "fillRect(1, 2, 3, 4)", "drawTriStrip(4)"}));
    const RecordingGraphics::Call* draw = g.named("drawImage")[0];
    EXPECT_EQ(draw->object, &image);
    // The alpha in force is already multiplied in: 0xff * 0.5 is 127.5, cut to 0x7f.
    EXPECT_EQ(draw->color, 0x7f102030u);
    EXPECT_TRUE(draw->colorization);
    EXPECT_EQ(draw->z, 0.25f);
    EXPECT_EQ(g.count("drawImage"), 2);
}

TEST(RecordingGraphics, TransformsFollowTheRenderersConventions) {
    RecordingGraphics g;
    // Local operations multiply on the right, pre-operations on the left; positive angles turn
    // counter-clockwise on a y-down screen.
    g.translate(400, 300);
    g.rotateDegrees(90);
    // The quarter turn takes (10, 0) to (0, -10), and the translation then gives (400, 290).
    expectAt(g.getTransform(), 10, 0, 400, 290);
    g.preTranslate(50, 0);
    expectAt(g.getTransform(), 0, 0, 450, 300);
    g.pushTransform();
    g.scale(2, 1);
    // The scale acts before the rotation: (10, 0) becomes (20, 0), then (0, -20), then (450, 280).
    expectAt(g.getTransform(), 10, 0, 450, 280);
    g.preScale(2, 2);
    // A pre-scale acts last and doubles the translation too, from (450, 300) to (900, 600).
    expectAt(g.getTransform(), 0, 0, 900, 600);
    EXPECT_EQ(g.getTransformDepth(), 1);
    g.popTransform();
    EXPECT_EQ(g.getTransformDepth(), 0);
    // The pop drops both scales, since both came after the push.
    expectAt(g.getTransform(), 0, 0, 450, 300);
    g.rotate(-1.5707964f);
    // rotate takes radians; minus a quarter turn cancels the 90 degrees, leaving just the
    // translation.
    expectAt(g.getTransform(), 10, 0, 460, 300);
}
