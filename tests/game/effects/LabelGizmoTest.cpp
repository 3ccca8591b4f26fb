// The game's text label: wrapping, alignment, drawing, animation and copies.
#include "game/effects/LabelGizmo.h"
#include "AnimTestWorld.h"
#include "AnimationTestKit.h"
#include "engine/core/Font.h"
#include "game/effects/ImageAnimation.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace animtest;

// Turns the wrapped lines into UTF-8 strings, so they can be compared with literals and show up
// readable in failures.
std::vector<std::string> lines(const LabelGizmo& label) {
    std::vector<std::string> out;
    for (const Tesk::UString& line : label.getLines()) {
        out.push_back(line.toUtf8());
    }
    return out;
}

// Each test gets a fresh label with the test font, placed without the camera. The expected numbers
// rest on the font's metrics: 10 pixels for a letter, 5 for a blank and 20 for the line height.
class LabelGizmoTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.addFont("fonts/test");
        world.loadGroup("res/test.resrc",
                        "<m><Resources id='test'><Font id='FONT_TEST' path='fonts/test'/>"
                        "<Sound id='SOUND_TICK' path='tick'/></Resources></m>",
                        "test");
        font = world.resources->getFont("FONT_TEST");
        // A fatal check: without a loaded font the measurements below mean nothing, so the label
        // is not even built.
        ASSERT_TRUE(font != nullptr && font->isLoaded());
        label.reset(new LabelGizmo("label", font, 1.0f, 0.0f));
        label->setUseCamera(0);
    }
    void TearDown() override {
        // The label holds the font, so it has to go before the group that owns the font is
        // unloaded.
        label.reset();
        world.resources->unloadResourceGroup("test");
    }

    // The (x, y) of every line's translate (the one before its rotation), in order.
    std::vector<std::pair<double, double>> lineOrigins() {
        std::vector<std::pair<double, double>> out;
        const auto& calls = world.graphics.calls();
        // Comparing i + 1 with the size, rather than i with size - 1, keeps the unsigned
        // arithmetic from wrapping when nothing was recorded.
        for (size_t i = 0; i + 1 < calls.size(); ++i) {
            if (calls[i].name == "translate" && calls[i + 1].name == "rotateDegrees") {
                out.emplace_back(calls[i].args[0], calls[i].args[1]);
            }
        }
        return out;
    }

    AnimTestWorld world;
    Tesk::Font* font = nullptr;
    std::unique_ptr<LabelGizmo> label;
};

TEST_F(LabelGizmoTest, BarsBreakLinesAndBlanksSeparateWords) {
    label->setText("ONE|TWO");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"ONE", "TWO"}));
    label->setText("ONE||TWO");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"ONE", "", "TWO"}));
    // Blanks at either end vanish, and a run between words counts as one.
    label->setText("  A   B  ");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"A B"}));
    // A backslash before the bar keeps it from breaking the line, and both characters stay in the
    // text.
    label->setText("A\\|B");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"A\\|B"}));
    // Empty text gives no lines at all, not one empty line.
    label->setText("");
    EXPECT_TRUE(label->getLines().empty());
}

TEST_F(LabelGizmoTest, WrapsAtTheWidthSetBeforeTheText) {
    label->setWrapWidth(100);
    // Two words with a blank take 60 + 5 + 60 = 125 pixels, over the limit of 100, so each gets
    // its own line.
    label->setText("AAAAAA BBBBBB CCCCCC"); // 60 pixels each
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"AAAAAA", "BBBBBB", "CCCCCC"}));
    // The first word is 160 pixels wide and is never split. The line before it is closed while
    // still empty, which explains the leading empty string.
    label->setText("WIDERTHANTHEWRAP A");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"", "WIDERTHANTHEWRAP", "A"}));
    label->setText("AA BB CC"); // 20 + 5 + 20 + 5 + 20
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"AA BB CC"}));

    label->setWrapWidth(30);
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"AA BB CC"})); // not until the text changes
    // Setting identical text does nothing, so the new width of 30 is still not applied.
    label->setText("AA BB CC");
    EXPECT_EQ(lines(*label).size(), 1u);
    // The extra blank makes the text differ, which triggers the wrap. Two words need 45 pixels, so
    // at 30 each stands alone.
    label->setText("AA BB  CC");
    EXPECT_EQ(lines(*label), (std::vector<std::string>{"AA", "BB", "CC"}));
    // The width is that of the widest line, not the wrap width, and the height is three lines of
    // 20.
    EXPECT_EQ(label->getWidth(), 20);
    EXPECT_EQ(label->getHeight(), 60);
}

TEST_F(LabelGizmoTest, AlignmentPlacesEachLine) {
    label->setPosition(400.0f, 300.0f);
    label->setText("ABC");
    // The first argument is horizontal and the second vertical: 1 centres each line and 0 keeps
    // the block below the position.
    label->setAlignment(1, 0);
    world.graphics.clear();
    label->draw(&world.graphics, nullptr);
    // One line, top: half the height down; centred: half of 30 to the left.
    EXPECT_EQ(lineOrigins(), (std::vector<std::pair<double, double>>{{-15, 10}}));
    EXPECT_EQ(world.graphics.count("drawImage"), 3);
    const auto first = world.graphics.named("drawImage")[0]->transform.apply(0.0f, 0.0f);
    // Glyph images are drawn around their centre, so the first lands half a letter right of the
    // line's start, at 390.
    EXPECT_FLOAT_EQ(first.first, 400.0f - 15.0f + 5.0f);

    label->setText("A|BBB");
    label->setAlignment(2, 2);
    world.graphics.clear();
    label->draw(&world.graphics, nullptr);
    // Two lines, bottom: 10 - 40, then one font height down; right aligned.
    EXPECT_EQ(lineOrigins(), (std::vector<std::pair<double, double>>{{-10, -30}, {-30, -10}}));
    EXPECT_EQ(world.graphics.getTransformDepth(), 0);
    EXPECT_FALSE(world.graphics.isColorizationEnabled());
}

TEST_F(LabelGizmoTest, InvisibleOrEmptyLabelsDrawNothing) {
    // The label has no text yet. The recording is not cleared between the draws, so the check
    // below covers both this one and the invisible one.
    label->draw(&world.graphics, nullptr);
    label->setText("HI");
    label->setVisible(false);
    label->draw(&world.graphics, nullptr);
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    // Text without a font can be neither measured nor drawn, and must not crash.
    LabelGizmo noFont("nofont", nullptr, 0.0f, 0.0f);
    noFont.setUseCamera(0);
    noFont.setText("HI");
    noFont.draw(&world.graphics, nullptr);
    EXPECT_EQ(world.graphics.calls().size(), 0u);
}

TEST_F(LabelGizmoTest, AnimationFadesScalesAndCuesOnTheEnvironmentClock) {
    const CompiledForms& forms =
        compileSource("<animation><track type='alpha'><key time='0' alpha='0'/>"
                      "<key time='2' alpha='255'/></track>"
                      "<track type='sound'><key time='1' sound='SOUND_TICK'/></track></animation>");
    ASSERT_TRUE(forms.ok);
    const int w = AnimationRecord::nativeOffsetWidth();
    world.env.setTimeMs(5000);
    world.game.setTimeScale(0.0f); // the game clock stands; the label does not care
    label->setText("HI");
    label->setColor(0xFF00FF00);
    // The start is taken from the environment clock here, when the animation is set, and not at
    // the first draw: 5000 ms gives 5.0.
    label->setAnimation(new ImageAnimation(parseForm(forms.form(w), w)));
    label->scale = 2.0f;
    EXPECT_FLOAT_EQ(label->getAnimationStart(), 5.0f);
    // One second of a two second fade gives alpha 127, or 0x7F. Unlike an image layer, the label
    // keeps its own green and takes only the alpha from the player.
    world.env.setTimeMs(6000);
    world.graphics.clear();
    label->draw(&world.graphics, nullptr);
    ASSERT_EQ(world.graphics.count("drawImage"), 2);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->color, 0x7F00FF00u);
    // The record has no scale track, so this single preScale comes from the label's own scale.
    EXPECT_EQ(world.graphics.texts("preScale"), (std::vector<std::string>{"preScale(2, 2)"}));
    // The cue at 1 s falls exactly on this draw and still plays. The draw below, at the same clock
    // value, must not play it again.
    EXPECT_EQ(world.sounds.played, (std::vector<std::string>{"tick"}));
    world.graphics.clear();
    label->draw(&world.graphics, nullptr);
    EXPECT_EQ(world.sounds.played.size(), 1u);
}

TEST_F(LabelGizmoTest, CopiesKeepTheTextAndContinueTheAnimation) {
    label->setWrapWidth(30);
    label->setText("AA BB");
    label->setColor(0xFF112233);
    label->setPosition(5.0f, 6.0f);
    TeskLib::CloneMap map;
    std::unique_ptr<LabelGizmo> plain(label->clone(&map));
    // The clone enters itself in the map under its source, so other copied objects can find it.
    EXPECT_EQ(map[label.get()], plain.get());
    EXPECT_EQ(plain->getAnimation(), nullptr);
    EXPECT_EQ(lines(*plain), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(plain->getColor(), 0xFF112233u);
    EXPECT_EQ(plain->getPosition().x, 5.0f);

    const CompiledForms& forms =
        compileSource("<animation><track type='scale'><key time='0'/></track></animation>");
    const int w = AnimationRecord::nativeOffsetWidth();
    world.env.setTimeMs(1500);
    label->setAnimation(new ImageAnimation(parseForm(forms.form(w), w)));
    label->scale = 3.0f;
    // The clock moves on before the copy is made, so a restarted animation would show a start of
    // 9.0 instead of 1.5.
    world.env.setTimeMs(9000);
    // A null map is accepted when no references need to be translated.
    std::unique_ptr<LabelGizmo> animated(label->clone(nullptr));
    ASSERT_NE(animated->getAnimation(), nullptr);
    EXPECT_EQ(animated->getAnimation()->getRecord(), label->getAnimation()->getRecord());
    EXPECT_FLOAT_EQ(animated->getAnimationStart(), 1.5f);
    // The scale is not carried over: the copy starts at 1 although the source has 3.
    EXPECT_EQ(animated->scale, 1.0f);
}

} // namespace
