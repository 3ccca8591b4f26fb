/*
 * Tests that scene XML turns into the right objects, warnings and reference counts. The fixture
 * registers a handful of images, one string and one font; the parsing tests hand XML text to the
 * inherited parse helpers, then question the returned scene, its drawables and the captured log.
 * Missing attributes drop an element, while ids that cannot be resolved keep it with a fallback,
 * and separate tests hold the two apart. The cache tests work on encrypted files in a temporary
 * folder instead, where getScene and cloneScene raise a name's count, releaseScene lowers it, and
 * the last release unloads the template and its resource group.
 */
#include "game/levels/SceneFactory.h"

#include "engine/core/Crypto.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/AnimationRecord.h"
#include "game/effects/BaseParticleEffect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/ImageDrawable.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "support/FakeStorage.h"
#include "support/TempDir.h"

#include "game/effects/AnimationTestKit.h"
#include "game/levels/SceneFactoryTestKit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using scenetest::SceneFactoryFixture;

// Scene files give rotation in degrees and the objects report radians, so expected angles are
// multiplied by this: 90 becomes about 1.5708.
const float kDegree = 3.1415927f / 180.0f;

class SceneFactoryTest : public SceneFactoryFixture {
protected:
    // The ids the snippets can resolve. IMAGE_NONE, FONT_GONE, TEXT_GONE, TEXT_GONE2 and TIP_GONE
    // are used below as unknown ids, so registering any of them here would break the fallback
    // tests.
    SceneFactoryTest() {
        resources.addImage("IMAGE_SKY", 64, 32);
        resources.addImage("IMAGE_UP", 40, 20);
        resources.addImage("IMAGE_OVER", 40, 20);
        resources.addString("TEXT_HELLO", "Hello");
        resources.addFont("FONT_MAIN");
    }
};

// --- root ---

TEST_F(SceneFactoryTest, RootSetsOnlyTheBoundsAndColourItHas) {
    // Two of the four bounds are given. The colour has three components, 16, 32 and 48, which are
    // 0x10, 0x20 and 0x30, and it gains a full alpha byte.
    auto scene = parse("<any minx='-100' maxy='300' backgroundcolor='16,32,48'/>");
    // A scene built without the factory supplies the expected values for the bounds the XML leaves
    // out, so the test does not repeat those numbers.
    Tesk::Scene defaults("defaults", false);
    EXPECT_EQ(scene->getName(), "test");
    ASSERT_NE(scene->getWorld(), nullptr);
    scene->setExtentsValid(false);
    EXPECT_FLOAT_EQ(scene->getMinX(), -100.0f);
    EXPECT_FLOAT_EQ(scene->getMaxY(), 300.0f);
    EXPECT_FLOAT_EQ(scene->getMinY(), defaults.getMinY());
    EXPECT_FLOAT_EQ(scene->getMaxX(), defaults.getMaxX());
    EXPECT_EQ(scene->getBackgroundColor(), 0xFF102030u);
}

TEST_F(SceneFactoryTest, UnreadableTextGivesAnEmptySceneWithAnError) {
    // In turn: no text at all, a comment with no root element, a tag cut off in the middle, and a
    // UTF-16 byte order mark followed by single-byte text. The caller still gets a usable scene
    // with a world, not null.
    for (const char* text : {"", "<!-- nothing -->", "<scene><SceneLayer", "\xff\xfe<a/>"}) {
        // Without clearing, the error from the previous text would satisfy the log check for this
        // one.
        env.clearLog();
        auto scene = parse(text);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->getObjects().empty()) << text;
        EXPECT_NE(scene->getWorld(), nullptr);
        EXPECT_TRUE(env.logContains("ERROR: SceneFactory: test.scene")) << text;
    }
}

TEST_F(SceneFactoryTest, ParseColorReadsFourComponentsUnclamped) {
    // The order is alpha, red, green, blue, so 255,128,0,0 packs to FF 80 00 00. The second
    // argument comes back unchanged when the text is null or has fewer than four numbers; spaces
    // separate as well as commas.
    EXPECT_EQ(SceneFactory::parseColor("255,128,0,0", 7), 0xFF800000u);
    EXPECT_EQ(SceneFactory::parseColor("255 1 2 3", 7), 0xFF010203u);
    EXPECT_EQ(SceneFactory::parseColor(nullptr, 7), 7u);
    EXPECT_EQ(SceneFactory::parseColor("1,2,3", 7), 7u);
    // Or-ed, not clamped: 256 green spills into red.
    EXPECT_EQ(SceneFactory::parseColor("0,0,256,0", 0), 0x00010000u);
}

// --- layers ---

struct LayerCase {
    // Spliced into a SceneLayer that already has its image and position, so a row holds just what
    // it varies.
    const char* attributes;
    const char* id;
    float depth;
    uint32_t color; // alpha << 24 | rgb as the drawable keeps it
    float scaleX;
    // 1 when the layer moves with the camera, which is the default, and 0 for context='screen'.
    int useCamera;
    bool tiledX;
};

TEST_F(SceneFactoryTest, LayerAttributesAndDefaults) {
    // Alpha is scaled by 255 and cut to a whole number: 0.5 gives 127.5, kept as 0x7F. Colorize
    // has no alpha of its own, so 255,128,0 fills the low three bytes with FF8000. The last row
    // shows that the values of context and tilex are case sensitive: 'Screen' and 'TRUE' count as
    // unset.
    const LayerCase cases[] = {
        {"", "", 0.0f, 0xFFFFFFFFu, 1.0f, 1, false},
        {"id='sky' depth='-5' scalex='2'", "sky", -5.0f, 0xFFFFFFFFu, 2.0f, 1, false},
        {"alpha='0.5' colorize='255,128,0'", "", 0.0f, 0x7FFF8000u, 1.0f, 1, false},
        // 2 * 255 = 510 keeps its low 8 bits.
        {"alpha='2'", "", 0.0f, 0xFEFFFFFFu, 1.0f, 1, false},
        // Components are or-ed, not clamped.
        {"colorize='0,256,0'", "", 0.0f, 0xFF010000u, 1.0f, 1, false},
        {"context='screen' tilex='true'", "", 0.0f, 0xFFFFFFFFu, 1.0f, 0, true},
        {"context='Screen' tilex='TRUE'", "", 0.0f, 0xFFFFFFFFu, 1.0f, 1, false},
    };
    for (const LayerCase& c : cases) {
        auto scene = parseOne(std::string("<SceneLayer image='IMAGE_SKY' x='10' y='-20' ") +
                              c.attributes + "/>");
        ASSERT_EQ(scene->getObjects().size(), 1u) << c.attributes;
        Tesk::SceneObject* layer = scene->getObjects()[0];
        auto* drawable = dynamic_cast<ImageDrawable*>(layer->getDrawable());
        ASSERT_NE(drawable, nullptr);
        EXPECT_TRUE(layer->ownsDrawable());
        EXPECT_EQ(layer->getId(), c.id) << c.attributes;
        EXPECT_FLOAT_EQ(layer->getDepth(), c.depth) << c.attributes;
        EXPECT_EQ(drawable->getColor(), c.color) << c.attributes;
        EXPECT_FLOAT_EQ(drawable->getScaleX(), c.scaleX) << c.attributes;
        EXPECT_FLOAT_EQ(drawable->getScaleY(), 1.0f) << c.attributes;
        EXPECT_EQ(layer->getUseCamera(), c.useCamera) << c.attributes;
        EXPECT_EQ(drawable->isTiledX(), c.tiledX) << c.attributes;
        EXPECT_FALSE(drawable->isTiledY());
        // Compared by pointer: the drawable refers to the resource manager's own image, not a
        // copy.
        EXPECT_EQ(drawable->getImage(), resources.getImage("IMAGE_SKY"));
        EXPECT_EQ(layer->getPosition(), TeskLib::Vector2(10.0f, -20.0f));
        // The drawable turns; the object keeps rotation 0.
        EXPECT_FLOAT_EQ(layer->getRotation(), 0.0f);
    }
}

TEST_F(SceneFactoryTest, LayerWithUnknownImageIsStillMade) {
    // An image id that resolves to nothing leaves the layer in the scene with a null image. A
    // layer with no image attribute is dropped, as the malformed cases below show.
    auto scene = parseOne("<SceneLayer id='a' image='IMAGE_NONE' x='0' y='0'/>");
    ASSERT_EQ(scene->getObjects().size(), 1u);
    EXPECT_EQ(dynamic_cast<ImageDrawable*>(scene->getObjects()[0]->getDrawable())->getImage(),
              nullptr);
}

// A scene naming an image of a group that is not loaded aborted the load on an assertion. Each
// element is built without that image, with a WARNING naming the file and the id.
TEST_F(SceneFactoryTest, RegressionImagesOfAGroupNotLoadedAreLeftOutWithAWarning) {
    // The last argument marks the image as not loaded, so the id is registered but there is no
    // picture to use. That differs from IMAGE_NONE, which is not registered at all.
    resources.addImage("IMAGE_IDLE", 8, 8, false);
    struct Case {
        const char* element;
        const char* object;
    };
    // One row for each kind of element here that takes an image: a layer, a button, and a physics
    // shape drawn with one. The second field is the id the object is found by.
    const Case cases[] = {
        {"<SceneLayer id='a' image='IMAGE_IDLE' x='0' y='0'/>", "a"},
        {"<button id='b' x='0' y='0' up='IMAGE_IDLE' over='IMAGE_IDLE'/>", "b"},
        {"<rectangle id='r' x='0' y='0' width='10' height='10' static='true' "
         "image='IMAGE_IDLE'/>",
         "r"},
    };
    for (const Case& c : cases) {
        env.clearLog();
        auto scene = parseOne(c.element);
        Tesk::SceneObject* object = scene->find(c.object);
        ASSERT_NE(object, nullptr) << c.element;
        // A button keeps its images by state inside the gizmo, while the layer and the rectangle
        // reach theirs through an ImageDrawable, so the null image is looked for in different
        // places.
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            EXPECT_EQ(button->getImage(Tesk::ButtonGizmo::STATE_UP), nullptr);
        } else {
            auto* drawable = dynamic_cast<ImageDrawable*>(object->getDrawable());
            ASSERT_NE(drawable, nullptr) << c.element;
            EXPECT_EQ(drawable->getImage(), nullptr) << c.element;
        }
        EXPECT_TRUE(env.logContains("WARNING: SceneFactory: test.scene:")) << c.element;
        EXPECT_TRUE(env.logContains("no loaded image \"IMAGE_IDLE\"")) << c.element;
    }
}

// --- labels ---

struct AlignCase {
    // Horizontal codes are 0 left, 1 centre, 2 right; vertical codes are 0 top, 1 middle, 2
    // bottom. With no attribute a label is left aligned and vertically centred, codes 0 and 1.
    const char* attributes;
    int h;
    int v;
};

TEST_F(SceneFactoryTest, LabelAlignmentCodes) {
    // Alignment words match in any case, unlike the values of context and tilex. A word that is
    // not known, such as 'centre', falls back to the default without dropping the label. 'middle'
    // gives 1, which is also the default, so that row cannot tell a match from a fallback.
    const AlignCase cases[] = {
        {"", 0, 1},
        {"align='Center'", 1, 1},
        {"align='RIGHT'", 2, 1},
        {"align='left'", 0, 1},
        {"align='centre'", 0, 1},
        {"alignv='top'", 0, 0},
        {"alignv='Bottom'", 0, 2},
        {"alignv='middle'", 0, 1},
    };
    for (const AlignCase& c : cases) {
        auto scene = parseOne(std::string("<label id='l' font='FONT_MAIN' text='TEXT_HELLO' ") +
                              c.attributes + "/>");
        auto* label = scene->findAs<Tesk::LabelGizmo>("l");
        ASSERT_NE(label, nullptr) << c.attributes;
        EXPECT_EQ(label->getHAlign(), c.h) << c.attributes;
        EXPECT_EQ(label->getVAlign(), c.v) << c.attributes;
    }
}

TEST_F(SceneFactoryTest, LabelAttributes) {
    // Depth, overlay, screenspace, scale and colour are set away from their defaults, so an
    // attribute that was ignored would show. The plain label further down pins the defaults for
    // most of them.
    auto scene = parseOne("<label id='title' font='FONT_MAIN' text='TEXT_HELLO' x='5' y='6' "
                          "depth='3' overlay='true' screenspace='true' rotation='90' scale='2' "
                          "colorize='1,2,3'/>");
    auto* label = scene->findAs<Tesk::LabelGizmo>("title");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSourceText().toUtf8(), std::string("Hello"));
    EXPECT_EQ(label->getFont(), resources.findById("FONT_MAIN"));
    EXPECT_TRUE(label->isTopLayer());
    EXPECT_EQ(label->getUseCamera(), 0);
    EXPECT_FLOAT_EQ(label->getDepth(), 3.0f);
    EXPECT_EQ(label->getPosition(), TeskLib::Vector2(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(label->getRotation(), 90.0f * kDegree);
    EXPECT_FLOAT_EQ(label->getScale(), 2.0f);
    // Three components are read as red, green and blue under full alpha: 1,2,3 becomes FF 01 02
    // 03.
    EXPECT_EQ(label->getColor(), 0xFF010203u);
    // Kinds are asked, never assumed.
    EXPECT_EQ(scene->findAs<Tesk::ButtonGizmo>("title"), nullptr);

    auto plain = parseOne("<label id='p' font='FONT_MAIN' text='TEXT_HELLO'/>");
    auto* defaults = plain->findAs<Tesk::LabelGizmo>("p");
    ASSERT_NE(defaults, nullptr);
    EXPECT_FALSE(defaults->isTopLayer());
    EXPECT_EQ(defaults->getUseCamera(), 1);
    EXPECT_FLOAT_EQ(defaults->getScale(), 1.0f);
    EXPECT_EQ(defaults->getColor(), 0xFFFFFFFFu);
}

TEST_F(SceneFactoryTest, MissingStringOrFontFallsBackWithAWarning) {
    // The label names a string and a font that do not exist. The button names a missing string and
    // tooltip and has no font attribute at all, which is reported with a message of its own.
    auto scene = parseOne("<label id='l' font='FONT_GONE' text='TEXT_GONE'/>"
                          "<button id='b' x='0' y='0' up='IMAGE_UP' text='TEXT_GONE2' "
                          "tooltip='TIP_GONE'/>");
    auto* label = scene->findAs<Tesk::LabelGizmo>("l");
    ASSERT_NE(label, nullptr);
    // The id itself stands in for the missing string, so the gap can be seen on screen once a font
    // is there.
    EXPECT_EQ(label->getSourceText().toUtf8(), std::string("TEXT_GONE"));
    EXPECT_EQ(label->getFont(), SceneFactory::getBlankFont());
    // The blank font gives the text no width, even though the source text is nine characters long.
    EXPECT_EQ(label->getWidth(), 0);
    EXPECT_TRUE(env.logContains("WARNING: SceneFactory: test.scene: label \"l\": no string "
                                "\"TEXT_GONE\""));
    EXPECT_TRUE(env.logContains("WARNING: SceneFactory: test.scene: label \"l\": no loaded font "
                                "\"FONT_GONE\""));
    auto* button = scene->findAs<Tesk::ButtonGizmo>("b");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTooltip().toUtf8(), std::string("TIP_GONE"));
    EXPECT_EQ(button->getFont(), SceneFactory::getBlankFont());
    EXPECT_TRUE(env.logContains("button \"b\": no string \"TEXT_GONE2\""));
    EXPECT_TRUE(env.logContains("button \"b\": text without font"));
}

// --- buttons ---

TEST_F(SceneFactoryTest, ButtonAttributes) {
    // The rectangle comes first because an anchor is looked up while the button is being read; the
    // next test covers the other order.
    auto scene = parseOne(
        "<rectangle id='arm' x='100' y='50' width='10' height='10' static='true'/>"
        "<button id='b' x='5' y='6' depth='2' rotation='180' up='IMAGE_UP' over='IMAGE_OVER' "
        "down='IMAGE_NONE' anchor='arm' onclick='go' onmouseenter='in' onmouseexit='out' "
        "visible='false' latch='true' overlay='true' scalex='2' scaley='3' tooltip='TEXT_HELLO' "
        "context='screen'/>");
    auto* button = scene->findAs<Tesk::ButtonGizmo>("b");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getImage(Tesk::ButtonGizmo::STATE_UP), resources.getImage("IMAGE_UP"));
    EXPECT_EQ(button->getImage(Tesk::ButtonGizmo::STATE_OVER), resources.getImage("IMAGE_OVER"));
    // An unknown optional image takes the button's own default.
    EXPECT_EQ(button->getImage(Tesk::ButtonGizmo::STATE_DOWN), resources.getImage("IMAGE_UP"));
    EXPECT_EQ(button->getClickMessage(), "go");
    EXPECT_EQ(button->getEnterMessage(), "in");
    EXPECT_EQ(button->getLeaveMessage(), "out");
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(button->isLatch());
    EXPECT_TRUE(button->isTopLayer());
    EXPECT_EQ(button->getUseCamera(), 0);
    EXPECT_FLOAT_EQ(button->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(button->getDepth(), 2.0f);
    EXPECT_EQ(button->getTooltip().toUtf8(), std::string("Hello"));
    // Placed relative to its anchor body.
    EXPECT_EQ(button->getParent(),
              static_cast<TeskLib::Positionable*>(scene->getWorld()->getBodyById("arm")));
    // The position read back is the world one: the anchor's 100,50 plus the button's own 5,6 gives
    // 105,56. It passes through the parent's transform, hence the tolerance instead of an exact
    // match.
    EXPECT_NEAR(button->getPosition().x, 105.0f, 1e-3f);
    EXPECT_NEAR(button->getPosition().y, 56.0f, 1e-3f);
    EXPECT_NEAR(button->getRotation(), 180.0f * kDegree, 1e-5f);
}

TEST_F(SceneFactoryTest, ButtonAnchorMustBeDefinedEarlier) {
    // Button b names a body that appears after it and button c names one that never appears. Both
    // are still made, with no parent, so their x and y are then plain scene coordinates.
    auto scene = parseOne("<button id='b' x='5' y='6' up='IMAGE_UP' anchor='later'/>"
                          "<rectangle id='later' width='10' height='10' static='true'/>"
                          "<button id='c' x='5' y='6' up='IMAGE_UP' anchor='nothing'/>");
    EXPECT_EQ(scene->findAs<Tesk::ButtonGizmo>("b")->getParent(), nullptr);
    EXPECT_EQ(scene->findAs<Tesk::ButtonGizmo>("c")->getParent(), nullptr);
}

struct TextColourCase {
    const char* attributes;
    uint32_t expected[8]; // up, over, armed, disabled, down, downover, downarmed, downdisabled
};

TEST_F(SceneFactoryTest, ButtonTextColoursDefaultAlongTheChain) {
    // W is the opaque white used when no colour is set. Text colours carry four components with
    // alpha first, so '1,2,3,4' is A and '5,6,7,8' is B.
    const uint32_t W = 0xFFFFFFFFu, A = 0x01020304u, B = 0x05060708u;
    // An unset colour is taken from another state: over and disabled from up, armed from over,
    // down and downover from over, downarmed from armed, downdisabled from disabled. In the second
    // row over is A, so armed, down, downover and downarmed follow it while up and both disabled
    // states stay white. The last row shows that nothing falls back to down: setting it changes
    // that one state.
    const TextColourCase cases[] = {
        {"", {W, W, W, W, W, W, W, W}},
        {"textcolorupover='1,2,3,4'", {W, A, A, W, A, A, A, W}},
        {"textcolorup='1,2,3,4'", {A, A, A, A, A, A, A, A}},
        {"textcoloruparmed='5,6,7,8' textcolorupdisabled='1,2,3,4'", {W, W, B, A, W, W, B, A}},
        {"textcolordown='5,6,7,8'", {W, W, W, W, B, W, W, W}},
    };
    for (const TextColourCase& c : cases) {
        auto scene = parseOne(std::string("<button id='b' x='0' y='0' up='IMAGE_UP' "
                                          "text='TEXT_HELLO' font='FONT_MAIN' ") +
                              c.attributes + "/>");
        auto* button = scene->findAs<Tesk::ButtonGizmo>("b");
        ASSERT_NE(button, nullptr) << c.attributes;
        EXPECT_EQ(button->getText().toUtf8(), std::string("Hello"));
        EXPECT_EQ(button->getFont(), resources.findById("FONT_MAIN"));
        ASSERT_NE(button->getLabel(), nullptr);
        for (int state = 0; state < Tesk::ButtonGizmo::NUM_STATES; ++state) {
            // The current colour follows the state; walk them through the flags.
            const bool down = state >= Tesk::ButtonGizmo::STATE_DOWN;
            // The eight states are two runs of the same four, plain then down. State 6, for
            // example, is down with base 2, the armed one.
            const int base = state % 4;
            button->setToggled(down);
            button->setEnabled(base != Tesk::ButtonGizmo::STATE_DISABLED);
            // Armed needs the pointer over the button first and then the press below, so both
            // bases begin with mouseEnter.
            if (base == Tesk::ButtonGizmo::STATE_OVER || base == Tesk::ButtonGizmo::STATE_ARMED) {
                button->mouseEnter(nullptr);
            }
            if (base == Tesk::ButtonGizmo::STATE_ARMED) {
                button->mouseDown(nullptr, TeskLib::Vector2(), 0);
            }
            EXPECT_EQ(button->getCurrentTextColor(), c.expected[state])
                << c.attributes << " state " << state;
            // Leaving and re-entering the scene clears the hover and press of this round.
            // Otherwise they would carry into a later state that expects neither, such as plain
            // down after the disabled one.
            button->handleRemove(scene.get());
            button->handleAdd(scene.get());
        }
    }
}

TEST_F(SceneFactoryTest, ButtonGroupComesBeforeItsButtons) {
    // osx holds the magnification range and the largest scale, here 100 and 1.5. The label inside
    // the group is passed over, so the scene ends up with three objects: the group, then b1 and b2
    // in file order.
    auto scene = parseOne("<buttongroup id='g' osx='100,1.5'>"
                          "<button id='b1' x='0' y='0' up='IMAGE_UP'/>"
                          "<label id='ignored' font='FONT_MAIN' text='TEXT_HELLO'/>"
                          "<button id='b2' x='50' y='0' up='IMAGE_UP'/>"
                          "</buttongroup>");
    const auto& objects = scene->getObjects();
    ASSERT_EQ(objects.size(), 3u);
    auto* group = dynamic_cast<Tesk::ButtonGroup*>(objects[0]);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getButtons().size(), 2u);
    EXPECT_EQ(group->getButtons()[0], scene->find("b1"));
    EXPECT_EQ(group->getButtons()[1], scene->find("b2"));
    EXPECT_TRUE(group->hasMagnification());
    EXPECT_FLOAT_EQ(group->getRange(), 100.0f);
    EXPECT_FLOAT_EQ(group->getMaxScale(), 1.5f);
    EXPECT_EQ(scene->find("ignored"), nullptr);
}

// --- malformed elements ---

TEST_F(SceneFactoryTest, MalformedElementsAreSkippedWithAWarning) {
    // Each row lacks a required attribute or has a list with too few numbers: half a position, two
    // colour components, three for a text colour, or one number for osx or pos. Values that are
    // present but unknown are not malformed and are covered by the fallback tests above.
    const char* cases[] = {
        "<SceneLayer x='1' y='2'/>",
        "<SceneLayer image='IMAGE_SKY' x='1'/>",
        "<SceneLayer image='IMAGE_SKY' x='1' y='2' colorize='1,2'/>",
        "<label font='FONT_MAIN' text='TEXT_HELLO'/>",
        "<label id='l' text='TEXT_HELLO'/>",
        "<label id='l' font='FONT_MAIN'/>",
        "<button id='b' x='1' up='IMAGE_UP'/>",
        "<button id='b' x='1' y='1'/>",
        "<button x='1' y='1' up='IMAGE_UP'/>",
        "<button id='b' x='1' y='1' up='IMAGE_UP' textcolorup='1,2,3'/>",
        "<buttongroup id='g' osx='5'><button id='b' x='1' y='1' up='IMAGE_UP'/></buttongroup>",
        "<buttongroup><button id='b' x='1' y='1' up='IMAGE_UP'/></buttongroup>",
        "<particles effect='sparks' pos='5'/>",
        "<particles pos='5,5'/>",
    };
    for (const char* element : cases) {
        env.clearLog();
        auto scene = parseOne(element);
        // Also holds for the two group rows: when the group is rejected, its well-formed button
        // goes with it.
        EXPECT_TRUE(scene->getObjects().empty()) << element;
        EXPECT_TRUE(env.logContains("WARNING: SceneFactory: test.scene: ")) << element;
        EXPECT_TRUE(env.logContains("skipped")) << element;
    }
}

struct AnimationCase {
    // Added to a layer that already has image, position and the three playback attributes.
    const char* element;
    const char* file; // where the animation file lies, or null
    bool animated;
};

// A layer asks for an animation by `anim` in the scene's own folder and then the shared one,
// and by its id in the scene's folder only.
TEST_F(SceneFactoryTest, LayerAnimationFolders) {
    const animtest::CompiledForms& forms = animtest::compileSource(animtest::fullAnimationSource());
    ASSERT_TRUE(forms.ok);
    // The compiled record comes in forms that differ by offset width, so the form and the file
    // suffix are both taken for the width of the running build.
    const animtest::Bytes& form = forms.form(AnimationRecord::nativeOffsetWidth());
    const std::string bytes(form.begin(), form.end());
    const std::string suffix = AnimationRecord::nativeSuffix();
    // The scene is called test, so `anim` looks in res/scenes/test and then in res/anim, while the
    // id looks in res/scenes alone. The false rows put a file where that lookup must not find it.
    // With both attributes present `anim` decides, and the file matching the id is not used as a
    // second choice. A name that climbs out with '../' finds nothing, even though a file lies at
    // that very path.
    const AnimationCase cases[] = {
        {"id='cloud'", "res/scenes/cloud.anim", true},
        {"id='cloud'", "res/anim/cloud.anim", false},
        {"id='cloud'", "res/scenes/test/cloud.anim", false},
        {"id='cloud'", nullptr, false},
        {"anim='wave'", "res/scenes/test/wave.anim", true},
        {"anim='wave'", "res/anim/wave.anim", true},
        {"anim='wave'", "res/scenes/wave.anim", false},
        {"id='cloud' anim='wave'", "res/scenes/cloud.anim", false},
        {"anim='../wave'", "res/scenes/test/../wave.anim", false},
    };
    for (const AnimationCase& c : cases) {
        // New storage and a new animation factory for each row, so an animation found in one row
        // cannot be served from memory in the next.
        FakeStorage storage;
        env.setStorage(&storage);
        AnimationFactory::create();
        if (c.file != nullptr) {
            storage.addFile(c.file + suffix, bytes);
        }
        auto scene =
            parseOne(std::string("<SceneLayer image='IMAGE_SKY' x='0' y='0' animloop='false' "
                                 "animspeed='2' animdelay='0.5' ") +
                     c.element + "/>");
        ASSERT_EQ(scene->getObjects().size(), 1u);
        auto* drawable = dynamic_cast<ImageDrawable*>(scene->getObjects()[0]->getDrawable());
        ImageAnimation* animation = drawable->getAnimation();
        EXPECT_EQ(animation != nullptr, c.animated) << c.element << " " << (c.file ? c.file : "");
        if (animation != nullptr) {
            // animloop, animspeed and animdelay are settings of the animation, so they can be
            // checked just in the rows that have one.
            EXPECT_FALSE(animation->getLoop());
            EXPECT_FLOAT_EQ(animation->getSpeed(), 2.0f);
            EXPECT_FLOAT_EQ(animation->getTimeOffset(), 0.5f);
        }
        // The order matters: the scene goes while the factory that supplied its animation still
        // exists, and the environment drops its pointer to the storage before that local object is
        // destroyed.
        scene.reset();
        AnimationFactory::destroy();
        env.setStorage(nullptr);
    }
}

// --- particles ---

TEST_F(SceneFactoryTest, ParticlesAreMadeByTheEffectsTable) {
    // The path leads to no effects file, so no effect name can be found. An element that names an
    // unknown effect is still made, with a warning, and keeps its own attributes.
    EffectsFactory::create("nowhere/fx.xml");
    // The second element has neither id nor pos, which is allowed, whereas a pos with one number
    // is not. Its pretick of 1000000000 must not keep the load from finishing.
    auto scene = parseOne("<particles id='fire' effect='nothing' pos='10,20' depth='0.2' "
                          "enabled='false'/>"
                          "<particles effect='nothing' pretick='1000000000'/>");
    // Destroyed before the first ASSERT, which returns from the test on failure and would leave
    // the table behind. The effects already made are read after it is gone.
    EffectsFactory::destroy();
    ASSERT_EQ(scene->getObjects().size(), 2u);
    auto* fire = scene->findAs<BaseParticleEffect>("fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getPosition(), TeskLib::Vector2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(fire->getDepth(), 0.2f);
    EXPECT_FALSE(fire->isEnabled());
    EXPECT_TRUE(env.logContains("no effect named \"nothing\""));
}

// --- the test scene ---

TEST_F(SceneFactoryTest, TheTestSceneBuildsEveryElement) {
    std::ifstream in(std::string(ZV_TEST_DATA_DIR) + "/levels/ElementSampler/ElementSampler.scene");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so the test stops here instead of
    // reporting a long list of missing ids.
    ASSERT_FALSE(xml.empty());
    EffectsFactory::create("nowhere/fx.xml");
    std::unique_ptr<Tesk::Scene> scene(SceneFactory::instance()->parseSceneText(
        "ElementSampler", "tests/data/levels", xml.data(), xml.size(), "ElementSampler.scene"));
    EffectsFactory::destroy();
    EXPECT_FALSE(env.logContains("skipped"));
    PhysTesk::World* world = scene->getWorld();
    for (const char* id : {"shelf", "ghostshelf", "crate", "boulder", "slope", "pad", "slime",
                           "basinleft", "basinright", "lift", "wheel"}) {
        EXPECT_NE(world->getBodyById(id), nullptr) << id;
    }
    // One more than the eleven ids checked above, so one body in the file is counted without being
    // looked up by name.
    EXPECT_EQ(world->getBodyCount(), 12);
    EXPECT_EQ(world->getJointCount(), 3);
    // These are looked up among the scene's objects, not the world's bodies. The crate is in both
    // lists because it has a body and an object under one id.
    for (const char* id : {"cloudfar", "cloudnear", "bedrock", "title", "ok", "corner", "skip",
                           "cancel", "fire", "motes", "pool", "crate"}) {
        EXPECT_NE(scene->find(id), nullptr) << id;
    }
    // Properties are kept as the text in the file, so a value that is not a number survives as
    // written.
    EXPECT_STREQ(world->getBodyById("boulder")->getProperty("mass"), "heavy");
}

// --- the cache ---

class SceneCacheTest : public SceneFactoryTest {
protected:
    // Stops the test when the temporary folder could not be made, since everything below writes to
    // it and loads from it.
    void SetUp() override { ASSERT_TRUE(dir.made()); }

    // Writes the scene file `name` of the folder, encrypted as the game's are.
    void writeScene(const std::string& name, const std::string& xml) {
        // aesEncrypt allocates the output and hands it over, so it is released with delete[] once
        // written.
        unsigned char* data = nullptr;
        size_t size = 0;
        Tesk::aesEncrypt(env.getEncryptionKey(), reinterpret_cast<const unsigned char*>(xml.data()),
                         xml.size(), &data, &size);
        // Binary mode keeps newline translation from altering the encrypted bytes. The stream is a
        // temporary that closes at the end of the statement, so the file is complete before a test
        // loads it.
        std::ofstream(sceneFile(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        delete[] data;
    }
    std::string sceneFile(const std::string& name) const {
        return dir.path() + "/" + name + ".scene.bin";
    }
    SceneFactory* factory() { return SceneFactory::instance(); }

    TempDir dir{"scenecache"};
};

TEST_F(SceneCacheTest, CopiesShareOneLoadAndTheLastReleaseUnloads) {
    writeScene("meadow", "<scene><SceneLayer id='sky' image='IMAGE_SKY' x='0' y='0'/></scene>");
    // The first request reads the manifest, loads the group and builds the template; what the
    // caller gets is a copy of that template.
    Tesk::Scene* first = factory()->getScene("meadow", dir.path().c_str());
    // The file is read once: later copies come from the template.
    std::filesystem::remove(sceneFile("meadow"));
    Tesk::Scene* second = factory()->getScene("meadow", dir.path().c_str());
    ASSERT_NE(first, second);
    EXPECT_NE(first->find("sky"), nullptr);
    EXPECT_NE(second->find("sky"), nullptr);
    EXPECT_NE(first->find("sky"), second->find("sky"));
    EXPECT_EQ(first->getName(), "meadow");
    EXPECT_NE(first->getWorld(), second->getWorld());
    EXPECT_EQ(factory()->getCount("meadow"), 2);
    EXPECT_EQ(resources.manifests, std::vector<std::string>{dir.path() + "/meadow.resrc"});
    // The group is named after the scene with the prefix scene_ and is loaded once however many
    // copies are out.
    EXPECT_EQ(resources.groupLoads["scene_meadow"], 1);

    TeskLib::CloneMap map;
    // Cloning a copy counts as one more use of the same name, and the map leads from each original
    // object to its counterpart in the clone.
    Tesk::Scene* third = factory()->cloneScene(first, &map);
    EXPECT_EQ(map[first->find("sky")], third->find("sky"));
    EXPECT_EQ(factory()->getCount("meadow"), 3);

    // Copies may be released in any order. Two of three go, the count falls to 1, and the template
    // and group stay until second is released.
    factory()->releaseScene(first);
    factory()->releaseScene(third);
    EXPECT_EQ(factory()->getCount("meadow"), 1);
    EXPECT_TRUE(factory()->isLoaded("meadow"));
    EXPECT_EQ(resources.groupLoads["scene_meadow"], 1);
    factory()->releaseScene(second);
    EXPECT_FALSE(factory()->isLoaded("meadow"));
    EXPECT_EQ(resources.groupLoads["scene_meadow"], 0);

    // Loaded again from the files: now gone, so an empty scene.
    Tesk::Scene* again = factory()->getScene("meadow", dir.path().c_str());
    EXPECT_EQ(resources.manifests.size(), 2u);
    EXPECT_TRUE(again->getObjects().empty());
    EXPECT_TRUE(
        env.logContains("ERROR: SceneFactory: cannot read the scene file " + sceneFile("meadow")));
    factory()->releaseScene(again);
}

TEST_F(SceneCacheTest, BadNamesAndFilesGiveEmptyScenes) {
    writeScene("good", "<scene><SceneLayer image='IMAGE_SKY' x='0' y='0'/></scene>");
    // These 17 bytes are not a multiple of the 16-byte AES block, so decryption fails and the file
    // is reported as unreadable.
    std::ofstream(sceneFile("torn"), std::ios::binary) << "not a whole block";
    struct Case {
        const char* name;
        bool withFolder;
        const char* log;
    };
    // The good scene exists on disk, so the first and third rows fail because of the name or the
    // absent folder, not because a file is missing.
    const Case cases[] = {
        {"../good", true, "is not a safe file name"},
        {"", true, "is not a safe file name"},
        {"good", false, "is not loaded and no folder is given"},
        {"missing", true, "cannot read the scene file"},
        {"torn", true, "cannot read the scene file"},
    };
    for (const Case& c : cases) {
        env.clearLog();
        resources.manifests.clear();
        Tesk::Scene* scene =
            factory()->getScene(c.name, c.withFolder ? dir.path().c_str() : nullptr);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->getObjects().empty()) << c.name;
        EXPECT_TRUE(env.logContains(std::string("ERROR: ")));
        EXPECT_TRUE(env.logContains(c.log)) << c.name;
        // A bad name or an absent folder must be refused before any manifest is read. For files
        // that cannot be read, the manifest may already have been asked for, so nothing is claimed
        // there.
        if (std::string(c.log) != "cannot read the scene file") {
            EXPECT_TRUE(resources.manifests.empty()) << c.name;
        }
        // A failed load is counted under the name it was asked for, even an empty or refused one,
        // and the release that follows removes the entry.
        EXPECT_EQ(factory()->getCount(c.name), 1);
        factory()->releaseScene(scene);
        EXPECT_FALSE(factory()->isLoaded(c.name));
    }
}

TEST_F(SceneCacheTest, DestructorLogsAndUnloadsWhatIsLeft) {
    // Written and loaded with b ahead of a, so the log below shows that templates are listed by
    // name and not in loading order.
    writeScene("b", "<scene/>");
    writeScene("a", "<scene/>");
    Tesk::Scene* b = factory()->getScene("b", dir.path().c_str());
    Tesk::Scene* a1 = factory()->getScene("a", dir.path().c_str());
    Tesk::Scene* a2 = factory()->getScene("a", dir.path().c_str());
    // The log is compared as a whole further down, so lines from the loads must be gone first.
    env.clearLog();
    SceneFactory::destroy();
    EXPECT_EQ(SceneFactory::instance(), nullptr);
    EXPECT_EQ(env.logLines(), (std::vector<std::string>{
                                  "----- destroying scene factory: -----\n",
                                  "scene template 'a' refcount=2\n",
                                  "scene template 'b' refcount=1\n",
                                  "-------------------------------------\n",
                              }));
    // Destroying the factory unloads the groups even though three copies were never released.
    EXPECT_EQ(resources.groupLoads["scene_a"], 0);
    EXPECT_EQ(resources.groupLoads["scene_b"], 0);
    // Copies held elsewhere stay valid.
    EXPECT_EQ(a1->getName(), "a");
    // With the factory gone there is no releaseScene to call, so the copies are deleted directly
    // by their holder.
    delete a1;
    delete a2;
    delete b;
    // Puts a factory back, so that whatever runs after the test body finds an instance as it did
    // before.
    SceneFactory::create();
}

} // namespace
