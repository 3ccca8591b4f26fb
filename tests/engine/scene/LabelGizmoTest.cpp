#include "engine/scene/LabelGizmo.h"

#include "SceneTestKit.h"
#include "engine/scene/Camera.h"
#include "support/TestAssert.h"

#include <cmath>

using scenetest::SceneTest;
using Tesk::UString;

namespace {

class LabelGizmoTest : public SceneTest {
protected:
    // The result of getText() is dropped on purpose: the call comes first so that the label has
    // worked in its latest text before the lines are read.
    std::vector<std::string> lines(Tesk::LabelGizmo& label) {
        label.getText();
        std::vector<std::string> result;
        for (const UString& line : label.getLines()) {
            result.push_back(line.toUtf8());
        }
        return result;
    }
    // Screen positions of the glyphs drawn, in drawing order.
    std::vector<std::pair<float, float>> glyphCentres() {
        // The origin of each recorded image is the middle of its glyph, so a glyph 10 wide that
        // starts at x 100 is reported at 105. Blanks are drawn too and take an entry of their own.
        std::vector<std::pair<float, float>> result;
        for (const RecordingGraphics::Call* call : graphics.named("drawImage")) {
            result.push_back(call->transform.apply(0.0f, 0.0f));
        }
        return result;
    }
};

TEST_F(LabelGizmoTest, SubstitutesArgumentsIntoPlaceholders) {
    struct Case {
        const char* source;
        const char* shown;
    };
    // A placeholder is exactly one digit between braces. An argument that was not set, such as 1
    // here, yields nothing, while letters, two digits or a missing closing brace leave the text as
    // it is. In "{{0}}" only the inner pair is replaced.
    const Case cases[] = {
        {"a{0}", "aX"},
        {"{1} left", " left"},
        {"{0}{0}", "XX"},
        {"{a}", "{a}"},
        {"{12}", "{12}"},
        {"ab{", "ab{"},
        {"x{0", "x{0"},
        {"{", "{"},
        {"no braces", "no braces"},
        {"{0}-{9}!", "X-nine!"},
        {"{{0}}", "{X}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Tesk::LabelGizmo label("l", font.get(), 0.0f);
        label.setArgument(0, "X");
        label.setArgument(9, "nine");
        label.setText(c.source);
        // The streamed source names the failing row of the table.
        EXPECT_STREQ(label.getText().toUtf8(), c.shown) << c.source;
    }
}

TEST_F(LabelGizmoTest, ArgumentsCanArriveAfterTheText) {
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setText("{0} of {1}");
    // The label keeps its source with the placeholders, so arguments set later still find their
    // places.
    EXPECT_STREQ(label.getText().toUtf8(), " of ");
    EXPECT_EQ(label.getArgument(1).length(), 0);
    label.setArgument(0, "3");
    label.setArgument(1, "7");
    EXPECT_STREQ(label.getText().toUtf8(), "3 of 7");
    EXPECT_STREQ(label.getArgument(1).toUtf8(), "7");
}

TEST_F(LabelGizmoTest, BreaksLinesAtBarsAndWraps) {
    struct Case {
        const char* text;
        int wrapWidth;
        std::vector<std::string> lines;
    };
    // Letters are 10 pixels wide, the blank 5.
    const Case cases[] = {
        {"one two", -1, {"one two"}},
        {"a|b", -1, {"a ", "b"}},
        {"a|", -1, {"a "}},
        {"a | | b", -1, {"a ", "", "b"}},
        {"abcd efgh ijkl", 100, {"abcd efgh ", "ijkl"}},
        {"abcdefghijkl xy", 100, {"", "abcdefghijkl ", "xy"}},
        {"a\\|b", -1, {"a\\|b"}},
        {"  spaced   out  ", -1, {"spaced out"}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        Tesk::LabelGizmo label("l", font.get(), 0.0f);
        label.setWrapWidth(c.wrapWidth);
        label.setText(c.text);
        EXPECT_EQ(lines(label), c.lines) << c.text;
    }
}

TEST_F(LabelGizmoTest, ScaleTakesPartInWrappingAtTheNextLayout) {
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setText("abcd efgh ijkl");
    label.setWrapWidth(100);
    EXPECT_EQ(lines(label).size(), 2u);
    label.setScale(2.0f);
    // Setting the same width again is what brings on the new layout; the scale alone would wait
    // for it. At scale 2 "abcd " is 90 wide and "efgh" needs 80 more, so every word gets its own
    // line.
    label.setWrapWidth(100);
    EXPECT_EQ(lines(label), (std::vector<std::string>{"abcd ", "efgh ", "ijkl"}));
}

TEST_F(LabelGizmoTest, MeasuresItsBlock) {
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    EXPECT_EQ(label.getWidth(), 0);
    label.setText("ab|abcd");
    // The widest line decides: "ab " with its blank is 25 wide, "abcd" 40.
    EXPECT_EQ(label.getWidth(), 40);
    EXPECT_EQ(label.getHeight(), 40); // font height 20, line spacing 20, two lines
    label.setScale(1.5f);
    EXPECT_EQ(label.getWidth(), 60);
    EXPECT_EQ(label.getHeight(), 60);
}

TEST_F(LabelGizmoTest, AlignsEachLineAndTheBlock) {
    struct Case {
        int hAlign;
        int vAlign;
        const char* text;
        float firstX; // centre of the first glyph of the first line
        float firstY;
    };
    // The label sits at (100, 50); "ab" is 20 wide, "abcd" 40; glyphs are 20 high.
    const Case cases[] = {
        {0, 0, "ab", 105.0f, 60.0f},     {1, 0, "ab", 95.0f, 60.0f},
        {2, 0, "ab", 85.0f, 60.0f},      {0, 1, "ab", 105.0f, 50.0f},
        {0, 2, "ab", 105.0f, 40.0f},     {0, 0, "ab|abcd", 105.0f, 60.0f},
        {1, 1, "ab|abcd", 92.5f, 40.0f}, {2, 2, "ab|abcd", 80.0f, 20.0f},
    };
    for (const Case& c : cases) {
        // The recorder is shared by all rows; without this the first glyph would be that of the
        // first row.
        graphics.clear();
        Tesk::LabelGizmo label("l", font.get(), 0.0f);
        label.setUseCamera(0);
        label.setPosition(100.0f, 50.0f);
        label.setText(c.text);
        label.setAlignment(c.hAlign, c.vAlign);
        label.draw(&graphics, nullptr);
        std::vector<std::pair<float, float>> centres = glyphCentres();
        // Stops the test here if nothing was drawn, since the next lines read the first element.
        ASSERT_FALSE(centres.empty()) << c.text;
        EXPECT_FLOAT_EQ(centres[0].first, c.firstX) << c.hAlign << c.vAlign << c.text;
        EXPECT_FLOAT_EQ(centres[0].second, c.firstY) << c.hAlign << c.vAlign << c.text;
        EXPECT_EQ(graphics.getTransformDepth(), 0);
        EXPECT_FALSE(graphics.isColorizationEnabled());
    }
}

TEST_F(LabelGizmoTest, SecondLineOfARightAlignedBlockEndsWhereTheFirstDoes) {
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setUseCamera(0);
    label.setPosition(200.0f, 100.0f);
    label.setText("abcd|ab");
    label.setAlignment(2, 0);
    label.setColor(0xFF336699u);
    label.draw(&graphics, nullptr);
    std::vector<std::pair<float, float>> centres = glyphCentres();
    // Four letters and the blank, then two letters: index 5 is the first glyph of the second line.
    ASSERT_EQ(centres.size(), 7u);
    // First line "abcd " (its trailing blank is drawn and counts): 45 wide; "ab": 20 wide.
    EXPECT_FLOAT_EQ(centres[0].first, 200.0f - 45.0f + 5.0f);
    EXPECT_FLOAT_EQ(centres[5].first, 200.0f - 20.0f + 5.0f);
    EXPECT_FLOAT_EQ(centres[5].second, centres[0].second + 20.0f);
    for (const RecordingGraphics::Call* call : graphics.named("drawImage")) {
        EXPECT_TRUE(call->colorization);
        EXPECT_EQ(call->color, 0xFF336699u);
    }
}

TEST_F(LabelGizmoTest, SkipsLabelsWhollyOffScreenOrHidden) {
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setUseCamera(0);
    label.setText("abcd"); // 40 by 20
    // At -41 the right edge lies at -1, just outside, while at -39 below one pixel still shows. On
    // the far sides the values are the screen's 800 and 600 plus the label's own size plus 1.
    label.drawAt(&graphics, -41.0f, 100.0f);
    label.drawAt(&graphics, 841.0f, 100.0f);
    label.drawAt(&graphics, 100.0f, -21.0f);
    label.drawAt(&graphics, 100.0f, 621.0f);
    EXPECT_EQ(graphics.count("drawImage"), 0);
    label.drawAt(&graphics, -39.0f, 100.0f);
    EXPECT_EQ(graphics.count("drawImage"), 4);
    graphics.clear();
    label.setVisible(false);
    label.drawAt(&graphics, 100.0f, 100.0f);
    // Looks at every recorded call, not just images: a hidden label must not touch the graphics at
    // all.
    EXPECT_TRUE(graphics.calls().empty());
}

TEST_F(LabelGizmoTest, WorldLabelsAreProjectedAndRotated) {
    // A camera left at the world's origin shows the world point (x, y) at (400 + x, 300 - y),
    // because y points up in the world and down on the screen.
    Tesk::Camera camera("cam");
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setPosition(100.0f, 100.0f); // screen (500, 200)
    label.setRotation(static_cast<float>(M_PI / 2));
    label.setText("a");
    label.draw(&graphics, &camera);
    std::vector<std::pair<float, float>> centres = glyphCentres();
    ASSERT_EQ(centres.size(), 1u);
    // The first glyph's centre (5, 10) from the origin, turned a quarter counter-clockwise on
    // the screen (y down): (10, -5).
    EXPECT_NEAR(centres[0].first, 510.0f, 1e-3f);
    EXPECT_NEAR(centres[0].second, 195.0f, 1e-3f);
}

TEST_F(LabelGizmoTest, WorldLabelWithoutCameraIsCaught) {
    ZV_REQUIRE_ASSERTS();
    Tesk::LabelGizmo label("l", font.get(), 0.0f);
    label.setText("a");
    // A label uses the camera unless told otherwise, so drawing it with a null one breaks a
    // precondition.
    ZV_EXPECT_ASSERT(label.draw(&graphics, nullptr));
}

TEST_F(LabelGizmoTest, RegressionCopyKeepsItsArguments) {
    Tesk::LabelGizmo label("count", font.get(), 3.0f);
    label.setText("{0}/{1}");
    label.setArgument(0, "4");
    label.setArgument(1, "12");
    label.setWrapWidth(200);
    label.setAlignment(1, 2);
    label.setColor(0xFF00FF00u);
    label.setScale(0.5f);
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::LabelGizmo> copy(label.clone(&map));
    EXPECT_EQ(map[&label], copy.get());
    // A copy that lost its arguments would show just "/". The source text is checked as well, as a
    // copy made from the finished text could no longer take new arguments.
    EXPECT_STREQ(copy->getText().toUtf8(), "4/12");
    EXPECT_STREQ(copy->getSourceText().toUtf8(), "{0}/{1}");
    EXPECT_EQ(copy->getWrapWidth(), 200);
    EXPECT_EQ(copy->getHAlign(), 1);
    EXPECT_EQ(copy->getVAlign(), 2);
    EXPECT_EQ(copy->getColor(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(copy->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getDepth(), 3.0f);
    EXPECT_EQ(copy->getId(), "count");
}

} // namespace
