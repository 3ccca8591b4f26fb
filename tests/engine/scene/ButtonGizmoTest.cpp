/*
 * Drives a button through direct enter, leave, press, release and click calls and checks what it
 * shows, sends, draws and lets the mouse hit. The fixture builds eight images of different widths,
 * one per state, so a wrong choice of image shows up as a different pointer. Messages are observed
 * through listeners on the shared Messenger, and drawing through a recording graphics object whose
 * calls keep their transform and colour. The helper classes cover two harder uses: a listener that
 * deletes the button in the middle of its click, and a subclass that swaps its images on hover.
 */
#include "engine/scene/ButtonGizmo.h"

#include "SceneTestKit.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"

using scenetest::MessageLog;
using scenetest::TestImage;
using TeskLib::Vector2;

namespace {

// The buttons made here need the base fixture's mice, font and graphics. C++ destroys a derived
// class's members before its base's, so the buttons in owned go first.
class ButtonGizmoTest : public scenetest::SceneTest {
protected:
    ButtonGizmoTest() {
        for (int i = 0; i < 8; ++i) {
            // Widths run from 64 for the up image to 71 for the last, so a size taken from the
            // wrong image differs as well.
            img[i] = image(64 + i, 32, std::string("button/") + names[i]);
        }
    }
    // A button with all eight images, in screen space at (100, 100).
    Tesk::ButtonGizmo* full() {
        // The 5.0f stands between the four normal images and their four toggled counterparts, so
        // the image arguments are not one unbroken run.
        Tesk::ButtonGizmo* button = new Tesk::ButtonGizmo("b", img[0], img[1], img[2], img[3], 5.0f,
                                                          img[4], img[5], img[6], img[7]);
        button->setUseCamera(0);
        button->setPosition(100.0f, 100.0f);
        owned.emplace_back(button);
        return button;
    }
    // The same, handed to a scene, which owns it from then on.
    Tesk::ButtonGizmo* fullIn(Tesk::Scene& scene) {
        Tesk::ButtonGizmo* button = full();
        // The unique_ptr must let go before pop_back destroys it. Otherwise the button would be
        // deleted here and the scene would receive a dangling pointer.
        owned.back().release();
        owned.pop_back();
        scene.addObject(button);
        return button;
    }
    // The position is a default Vector2 although the button sits at (100, 100): hover in these
    // tests comes from mouseEnter and mouseLeave, not from where a press lands. Button 0 is the
    // left one.
    void press(Tesk::ButtonGizmo* b, int button = 0) {
        b->mouseDown(mice[0].get(), Vector2(), button);
    }
    void release(Tesk::ButtonGizmo* b, int button = 0) {
        b->mouseUp(mice[0].get(), Vector2(), button);
    }

    // The order matches the image arguments of full(), and the toggled form of image n is n + 4:
    // armed is 2, toggled and armed is 6.
    const char* names[8] = {"up",   "over",     "armed",     "disabled",
                            "down", "downover", "downarmed", "downdisabled"};
    TestImage* img[8];
    std::vector<std::unique_ptr<Tesk::ButtonGizmo>> owned;
};

// With just an up image, each state shows it. With a down image too, a toggled hover falls back to
// down, but toggled armed and toggled disabled prefer the plain armed and disabled images over
// down.
TEST_F(ButtonGizmoTest, MissingImagesFallBackAlongTheirChain) {
    Tesk::Image* up = img[0];
    Tesk::Image* armed = img[2];
    Tesk::Image* disabled = img[3];
    Tesk::Image* down = img[4];
    Tesk::ButtonGizmo onlyUp("b", up, nullptr, nullptr, nullptr, 0.0f);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(onlyUp.getImage(static_cast<Tesk::ButtonGizmo::State>(s)), up) << s;
    }
    Tesk::ButtonGizmo some("b", up, nullptr, armed, disabled, 0.0f, down);
    EXPECT_EQ(some.getImage(Tesk::ButtonGizmo::STATE_OVER), up);
    EXPECT_EQ(some.getImage(Tesk::ButtonGizmo::STATE_DOWNOVER), down);
    EXPECT_EQ(some.getImage(Tesk::ButtonGizmo::STATE_DOWNARMED), armed);
    EXPECT_EQ(some.getImage(Tesk::ButtonGizmo::STATE_DOWNDISABLED), disabled);
    // The hit area is the up image, centred.
    some.setUseCamera(0);
    // The up image is 64 by 32, so it reaches 32 and 16 from the centre. The corner itself still
    // counts as inside, one unit further does not.
    EXPECT_TRUE(some.contains(Vector2(32.0f, 16.0f)));
    EXPECT_FALSE(some.contains(Vector2(33.0f, 0.0f)));
}

// Walks one button through its states in sequence, so each step depends on those before it.
// Leaving drops the armed state as well as the hover, which is why the second enter gives image 5
// and not 6. Disabled wins over hover, giving 7 while toggled and 3 once untoggled.
TEST_F(ButtonGizmoTest, ImageFollowsTheState) {
    Tesk::ButtonGizmo* b = full();
    EXPECT_EQ(b->getCurrentImage(), img[0]);
    b->mouseEnter(mice[0].get());
    EXPECT_EQ(b->getCurrentImage(), img[1]);
    press(b);
    EXPECT_EQ(b->getCurrentImage(), img[2]);
    b->setToggled(true);
    EXPECT_EQ(b->getCurrentImage(), img[6]);
    b->mouseLeave(mice[0].get());
    EXPECT_EQ(b->getCurrentImage(), img[4]);
    b->mouseEnter(mice[0].get());
    EXPECT_EQ(b->getCurrentImage(), img[5]);
    b->setEnabled(false);
    EXPECT_EQ(b->getCurrentImage(), img[7]);
    b->setToggled(false);
    EXPECT_EQ(b->getCurrentImage(), img[3]);
}

// The press alone sends nothing; the release sends the click. Enter and leave messages go out on
// their own, and the hover message carries no data even though the button has parameters.
TEST_F(ButtonGizmoTest, ClickOnReleaseSendsTheMessageWithItsParameters) {
    MessageLog log;
    Tesk::ButtonGizmo* b = full();
    b->setEnterMessage("hover");
    b->setLeaveMessage("unhover");
    b->setClickMessage("go");
    Tesk::ButtonGizmo::Params params{{"level", "Hill"}, {"slot", "2"}};
    b->setParams(&params);
    b->mouseEnter(mice[0].get());
    press(b);
    EXPECT_EQ(log.count("go"), 0);
    release(b);
    b->mouseLeave(mice[0].get());
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].message, "hover");
    EXPECT_EQ(log.entries[0].data, nullptr);
    EXPECT_EQ(log.entries[1].message, "go");
    EXPECT_EQ(log.entries[1].source, static_cast<TeskLib::MessageSource*>(b));
    const auto* sent = static_cast<const Tesk::ButtonGizmo::Params*>(log.entries[1].data);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(*sent, params);
    EXPECT_EQ(log.entries[2].message, "unhover");
}

// Closes a dialog on its button's click: takes the button out of its scene and deletes it.
class Closer : public TeskLib::MessageListener {
public:
    explicit Closer(Tesk::ButtonGizmo* button) : mButton(button) {
        TeskLib::Messenger::instance()->addListener(this);
    }
    // Acts on whatever message arrives, so a test may send just one while this listener is
    // registered: after it, mButton points to a deleted button.
    void handleMessage(const std::string&, TeskLib::MessageSource*, void*) override {
        // Removal comes first because the scene must not keep a pointer to the deleted button, and
        // because getScene() needs the button alive.
        mButton->getScene()->removeObject(mButton);
        delete mButton;
    }

private:
    Tesk::ButtonGizmo* mButton;
};

// Copies the parameters of every click message while it is being sent.
class ParamsReader : public TeskLib::MessageListener {
public:
    ParamsReader() { TeskLib::Messenger::instance()->addListener(this); }
    // Reads data without a null check, so it fits only messages that carry parameters. It copies
    // the map because the pointer need not stay valid after the send.
    void handleMessage(const std::string&, TeskLib::MessageSource*, void* data) override {
        read.push_back(*static_cast<const Tesk::ButtonGizmo::Params*>(data));
    }
    std::vector<Tesk::ButtonGizmo::Params> read;
};

// The data handed to listeners must outlive the button itself, since one listener may delete the
// button while others are still to be called.
TEST_F(ButtonGizmoTest, RegressionListenersAfterOneThatDeletesTheButtonStillReadItsParameters) {
    ParamsReader reader; // registered first, so it hears the message after the closer
    Tesk::Scene scene("dialog", false);
    Tesk::ButtonGizmo* b = fullIn(scene);
    b->setClickMessage("ok");
    Tesk::ButtonGizmo::Params params{{"answer", "yes"}};
    b->setParams(&params);
    Closer closer(b);
    // The button is gone when this call returns, so the checks below look only at the scene and at
    // the reader's copy.
    b->click();
    EXPECT_TRUE(scene.getObjects().empty());
    ASSERT_EQ(reader.read.size(), 1u);
    EXPECT_EQ(reader.read[0], params);
}

// A click needs press and release within one stay over the button. Coming back restores the hover
// image, but the earlier press no longer counts.
TEST_F(ButtonGizmoTest, LeavingDisarmsAndReenteringDoesNotRearm) {
    MessageLog log;
    Tesk::ButtonGizmo* b = full();
    b->setClickMessage("go");
    b->mouseEnter(mice[0].get());
    press(b);
    b->mouseLeave(mice[0].get());
    b->mouseEnter(mice[0].get());
    release(b);
    EXPECT_EQ(log.count("go"), 0);
    EXPECT_EQ(b->getCurrentImage(), img[1]);
}

TEST_F(ButtonGizmoTest, ClickOnPressFiresOnThePressOnly) {
    MessageLog log;
    Tesk::ButtonGizmo* b = full();
    b->setClickMessage("go");
    b->setClickOnPress(true);
    b->mouseEnter(mice[0].get());
    press(b);
    EXPECT_EQ(log.count("go"), 1);
    release(b);
    EXPECT_EQ(log.count("go"), 1);
}

TEST_F(ButtonGizmoTest, OnlyTheLeftButtonArmsOrClicks) {
    MessageLog log;
    Tesk::ButtonGizmo* b = full();
    b->setClickMessage("go");
    b->mouseEnter(mice[0].get());
    // Neither half of a click with another button may have an effect. The count after the loop
    // covers these releases together with the press in click-on-press mode.
    for (int button : {1, 2, 255}) {
        press(b, button);
        EXPECT_FALSE(b->isPressed());
        release(b, button);
    }
    b->setClickOnPress(true);
    press(b, 2);
    EXPECT_EQ(log.count("go"), 0);
}

// Latching works without a click message. The toggled image is 5, not 4, because the mouse is
// still over the button after the release. Once disabled, neither click() nor a press and release
// flips it.
TEST_F(ButtonGizmoTest, LatchFlipsOnEveryClickUnlessDisabled) {
    Tesk::ButtonGizmo* b = full();
    b->setLatch(true); // no click message at all
    b->mouseEnter(mice[0].get());
    press(b);
    release(b);
    EXPECT_TRUE(b->isToggled());
    EXPECT_EQ(b->getCurrentImage(), img[5]);
    b->click();
    EXPECT_FALSE(b->isToggled());
    b->setEnabled(false);
    b->click();
    press(b);
    release(b);
    EXPECT_FALSE(b->isToggled());
}

TEST_F(ButtonGizmoTest, DisabledButtonsAreTransparentToPickingUnlessAsked) {
    Tesk::Scene scene("s", false);
    Tesk::ButtonGizmo* b = fullIn(scene);
    EXPECT_EQ(scene.pick(Vector2(100.0f, 100.0f)), b);
    b->setEnabled(false);
    EXPECT_EQ(scene.pick(Vector2(100.0f, 100.0f)), nullptr);
    b->setPickableWhenDisabled(true);
    EXPECT_EQ(scene.pick(Vector2(100.0f, 100.0f)), b);
}

// A button taken out while hovered or pressed gets no later leave or release from the scene's
// mouse handling, so removal itself has to clear these states. The scene no longer owns it
// afterwards, hence the delete.
TEST_F(ButtonGizmoTest, RemovalFromTheSceneResetsHoverPressAndLatch) {
    Tesk::Scene scene("s", false);
    Tesk::ButtonGizmo* b = fullIn(scene);
    b->mouseEnter(mice[0].get());
    press(b);
    b->setToggled(true);
    scene.removeObject(b);
    EXPECT_FALSE(b->isOver());
    EXPECT_FALSE(b->isPressed());
    EXPECT_FALSE(b->isToggled());
    delete b;
}

// The right edge starts at 100 + 32 = 132, and a group scale of 1.5 moves it to 148. With the
// button's own scale at 0.5 the two multiply to 0.75, putting the edge at 124. getWidth() leaves
// the group scale out: 64 x 0.5 = 32.
TEST_F(ButtonGizmoTest, GroupScaleGrowsTheHitArea) {
    Tesk::ButtonGizmo* b = full(); // 64 by 32 at (100, 100)
    EXPECT_FALSE(b->contains(Vector2(140.0f, 100.0f)));
    b->setGroupScale(1.5f, 1.5f);
    EXPECT_TRUE(b->contains(Vector2(140.0f, 100.0f)));
    b->setScale(0.5f, 0.5f);
    EXPECT_EQ(b->getWidth(), 32);
    EXPECT_FALSE(b->contains(Vector2(130.0f, 100.0f)));
    EXPECT_TRUE(b->contains(Vector2(120.0f, 100.0f)));
}

TEST_F(ButtonGizmoTest, RegressionImagelessButtonKeepsItsBoundaryUnderGroupScale) {
    Tesk::ButtonGizmo b("text", nullptr, nullptr, nullptr, nullptr, 0.0f);
    b.setUseCamera(0);
    b.setBoundary(new TeskLib::Rect(false, 0.0f, 0.0f, 200.0f, 30.0f));
    // Several changes in a row, ending away from 1.0, would expose a boundary that is rescaled in
    // place and so grows or drifts with each step.
    for (float s : {1.2f, 1.5f, 1.1f, 1.0f, 1.3f}) {
        b.setGroupScale(s, s);
    }
    EXPECT_EQ(b.getWidth(), 200);
    EXPECT_EQ(b.getHeight(), 30);
}

TEST_F(ButtonGizmoTest, DrawsTheCurrentImageScaledAtItsScreenPosition) {
    Tesk::Camera camera("cam");
    camera.setZoom(2.0f);
    Tesk::ButtonGizmo* b = full();
    b->setUseCamera(1);
    b->setDepth(0.0f);
    b->setPosition(50.0f, 25.0f); // screen (500, 250) at zoom 2
    b->setScale(1.5f, 1.0f);
    b->draw(&graphics, &camera);
    std::vector<const RecordingGraphics::Call*> draws = graphics.named("drawImage");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->object, img[0]);
    const RecordingGraphics::Transform& t = draws[0]->transform;
    // Mapping (0, 0) gives the drawn position. Subtracting it from a mapped unit point leaves the
    // scale of that axis alone.
    EXPECT_FLOAT_EQ(t.apply(0, 0).first, 500.0f);
    EXPECT_FLOAT_EQ(t.apply(0, 0).second, 250.0f);
    EXPECT_FLOAT_EQ(t.apply(1, 0).first - t.apply(0, 0).first, 3.0f); // camera 2 x scale 1.5
    EXPECT_FLOAT_EQ(t.apply(0, 1).second - t.apply(0, 0).second, 2.0f);
    // Depth zero means that each transform pushed while drawing was popped again.
    EXPECT_EQ(graphics.getTransformDepth(), 0);
}

TEST_F(ButtonGizmoTest, HighlightDrawsTheOverImageAndTextOnTop) {
    Tesk::ButtonGizmo* b = full();
    b->setFont(font.get());
    b->setText("ok");
    b->setTextColors(0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u, 0xFF050505u, 0xFF060606u,
                     0xFF070707u, 0xFF080808u);
    b->setHighlight(0.5f);
    b->draw(&graphics, nullptr);
    std::vector<const RecordingGraphics::Call*> draws = graphics.named("drawImage");
    // up image, over image in half alpha, two glyphs in the up colour, two in the over colour
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_EQ(draws[0]->object, img[0]);
    EXPECT_EQ(draws[1]->object, img[1]);
    EXPECT_TRUE(draws[1]->colorization);
    // Half strength becomes the alpha byte: 0.5 x 255 = 127.5, cut to 127 or 0x7F. The over text
    // below gets the same alpha.
    EXPECT_EQ(draws[1]->color, 0x7FFFFFFFu);
    EXPECT_EQ(draws[2]->color, 0xFF010101u);
    EXPECT_EQ(draws[4]->color, 0x7F020202u);
    // The text is centred on the button.
    EXPECT_FLOAT_EQ(draws[2]->transform.apply(0, 0).first, 95.0f);
    EXPECT_FLOAT_EQ(draws[2]->transform.apply(0, 0).second, 100.0f);

    // The pointers in draws refer to recorded calls, so they are not used after this clear. The
    // highlight stays at 0.5, yet a disabled button draws no over layer: one image and two glyphs
    // in the fourth colour, the disabled one.
    graphics.clear();
    b->setEnabled(false);
    b->draw(&graphics, nullptr);
    EXPECT_EQ(graphics.count("drawImage"), 3);
    EXPECT_EQ(graphics.named("drawImage")[0]->object, img[3]);
    EXPECT_EQ(graphics.named("drawImage")[1]->color, 0xFF040404u);
}

TEST_F(ButtonGizmoTest, LabelFollowsTheButton) {
    Tesk::ButtonGizmo* b = full();
    b->setFont(font.get());
    b->setText("a");
    // Drawing once before the move matters: a label position kept from the first draw would show
    // up in the second.
    b->draw(&graphics, nullptr);
    b->setPosition(300.0f, 200.0f);
    graphics.clear();
    b->draw(&graphics, nullptr);
    std::vector<const RecordingGraphics::Call*> draws = graphics.named("drawImage");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[1]->transform.apply(0, 0).first, 300.0f);
    EXPECT_FLOAT_EQ(draws[1]->transform.apply(0, 0).second, 200.0f);
    EXPECT_STREQ(b->getText().toUtf8(), "a");
    EXPECT_EQ(b->getTextHeight(), 20);
    // Taking the font away drops the text too, not just its drawing.
    b->setFont(nullptr);
    EXPECT_EQ(b->getText().length(), 0);
    EXPECT_EQ(b->getTextHeight(), 0);
}

// A copy is made in two steps: clone() records original and copy in the map, then remap() turns
// references to originals into references to copies. The label must end up as a separate object
// whose parent is the copy.
TEST_F(ButtonGizmoTest, RegressionCopyKeepsParametersAndSettings) {
    MessageLog log;
    Tesk::ButtonGizmo* b = full();
    b->setClickMessage("go");
    b->setEnterMessage("in");
    b->setLatch(true);
    b->setTooltip("tip");
    b->setFont(font.get());
    b->setText("cap tion");
    b->setLabelWrapWidth(60);
    b->setTextScale(0.75f);
    Tesk::ButtonGizmo::Params params{{"level", "Hill"}};
    b->setParams(&params);
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::ButtonGizmo> copy(b->clone(&map));
    copy->remap(map);
    EXPECT_EQ(map[b], copy.get());
    EXPECT_EQ(copy->getParams(), params);
    EXPECT_EQ(copy->getClickMessage(), "go");
    EXPECT_EQ(copy->getEnterMessage(), "in");
    EXPECT_TRUE(copy->isLatch());
    EXPECT_STREQ(copy->getTooltip().toUtf8(), "tip");
    EXPECT_EQ(copy->getImage(Tesk::ButtonGizmo::STATE_DOWNARMED), img[6]);
    ASSERT_NE(copy->getLabel(), nullptr);
    EXPECT_NE(copy->getLabel(), b->getLabel());
    EXPECT_EQ(copy->getLabel()->getParent(), copy.get());
    // Two lines show that the wrap width was carried over with the text.
    EXPECT_EQ(copy->getLabel()->getLines().size(), 2u);
    copy->click();
    ASSERT_EQ(log.count("go"), 1);
    EXPECT_EQ(*static_cast<const Tesk::ButtonGizmo::Params*>(log.entries[0].data), params);
    EXPECT_TRUE(copy->isToggled());
}

// A slot button as a profile chooser builds it: constructed without images, it swaps its state
// images whenever the cursor enters or leaves and then fits its hit area to them.
class SlotButton : public Tesk::ButtonGizmo {
public:
    SlotButton(Tesk::Image* idle, Tesk::Image* idleOver, Tesk::Image* hover, Tesk::Image* hoverOver)
        : ButtonGizmo("slot", nullptr, nullptr, nullptr, nullptr, 10.0f), mIdle(idle),
          mIdleOver(idleOver), mHover(hover), mHoverOver(hoverOver) {
        setUseCamera(0);
    }
    // Gives each of the eight states an image, so none from the previous hover state remains. The
    // refit comes last because changing images does not resize the hit area by itself.
    void refresh() {
        Tesk::Image* up = mHovered ? mHover : mIdle;
        Tesk::Image* over = mHovered ? mHoverOver : mIdleOver;
        setImage(STATE_UP, up);
        setImage(STATE_DISABLED, up);
        for (State s : {STATE_OVER, STATE_ARMED, STATE_DOWN, STATE_DOWNOVER, STATE_DOWNARMED,
                        STATE_DOWNDISABLED}) {
            setImage(s, over);
        }
        updateBoundary();
    }
    void mouseEnter(Tesk::Mouse* mouse) override {
        // The base call runs first so that the button's own hover state is up to date when
        // refresh() refits the hit area; mHovered must be set before refresh() reads it.
        ButtonGizmo::mouseEnter(mouse);
        mHovered = true;
        refresh();
    }
    void mouseLeave(Tesk::Mouse* mouse) override {
        ButtonGizmo::mouseLeave(mouse);
        mHovered = false;
        refresh();
    }

private:
    Tesk::Image* mIdle;
    Tesk::Image* mIdleOver;
    Tesk::Image* mHover;
    Tesk::Image* mHoverOver;
    bool mHovered = false;
};

TEST_F(ButtonGizmoTest, SubclassSwapsItsStateImagesAndRefitsItsHitArea) {
    TestImage* idle = image(100, 40);
    TestImage* hover = image(200, 80);
    TestImage* hoverOver = image(220, 90);
    SlotButton slot(idle, image(100, 40), hover, hoverOver);
    // No images yet: nothing to hit.
    EXPECT_FALSE(slot.contains(Vector2(5.0f, 5.0f)));
    slot.refresh();
    EXPECT_EQ(slot.getWidth(), 100);
    EXPECT_TRUE(slot.contains(Vector2(45.0f, 0.0f)));
    EXPECT_FALSE(slot.contains(Vector2(60.0f, 0.0f)));

    slot.mouseEnter(mice[0].get());
    EXPECT_EQ(slot.getCurrentImage(), hoverOver);
    EXPECT_EQ(slot.getImage(Tesk::ButtonGizmo::STATE_UP), hover);
    // The width is that of the over image now shown, 220, not the up image's 200. The point (105,
    // 40) lies within its half size of 110 by 45.
    EXPECT_EQ(slot.getWidth(), 220);
    EXPECT_TRUE(slot.contains(Vector2(105.0f, 40.0f)));

    slot.mouseLeave(mice[0].get());
    EXPECT_EQ(slot.getCurrentImage(), idle);
    EXPECT_FALSE(slot.contains(Vector2(60.0f, 0.0f)));
    slot.setEnabled(false);
    // Disabling calls no refresh(); the idle image shows because the last refresh also stored it
    // for the disabled state.
    EXPECT_EQ(slot.getCurrentImage(), idle);
}

TEST_F(ButtonGizmoTest, SetImagesAppliesTheConstructorsDefaults) {
    Tesk::ButtonGizmo* b = full();
    // Omitted images are filled in anew from the ones given and do not keep their old values: the
    // toggled image from full() gives way to the new up image, and toggled armed follows the new
    // armed one.
    b->setImages(img[1], nullptr, img[2], nullptr);
    EXPECT_EQ(b->getImage(Tesk::ButtonGizmo::STATE_UP), img[1]);
    EXPECT_EQ(b->getImage(Tesk::ButtonGizmo::STATE_OVER), img[1]);
    EXPECT_EQ(b->getImage(Tesk::ButtonGizmo::STATE_DISABLED), img[1]);
    EXPECT_EQ(b->getImage(Tesk::ButtonGizmo::STATE_DOWN), img[1]);
    EXPECT_EQ(b->getImage(Tesk::ButtonGizmo::STATE_DOWNARMED), img[2]);
    // The size follows only once the caller asks for it.
    b->setImages(image(300, 20), nullptr, nullptr, nullptr);
    // The point is 100 right of the centre. The old hit area ends 32 from it, the new image 150
    // from it.
    EXPECT_FALSE(b->contains(Vector2(200.0f, 100.0f)));
    b->updateBoundary();
    EXPECT_TRUE(b->contains(Vector2(200.0f, 100.0f)));
}

} // namespace
