// A small scene of every widget, drawn by the OpenGL renderer on a real window (Xvfb) while
// synthetic mouse and key events reach the widgets the way the game's input controller routes
// them: the object under the mouse hears enter, leave, move, press and release; focused fields
// hear the keyboard.
#include "LinuxGraphicsFixture.h"
#include "LinuxImageFixture.h"
#include "engine/core/Font.h"
#include "engine/core/Keyboard.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/core/MouseListener.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DroplistGizmo.h"
#include "engine/scene/DroplistItem.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "support/FakeEnvironment.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Picture words are 0xRRGGBBAA; window pixels come back as 0xFFRRGGBB.
const uint32_t PIC_RED = 0xff0000ff;
const uint32_t PIC_GREEN = 0x00ff00ff;
const uint32_t PIC_BLUE = 0x0000ffff;
const uint32_t PIC_WHITE = 0xffffffff;
const uint32_t PIC_YELLOW = 0xffff00ff;
const uint32_t PIC_GREY = 0x808080ff;
const uint32_t PIC_NAVY = 0x000080ff;

const uint32_t RED = 0xffff0000;
const uint32_t GREEN = 0xff00ff00;
const uint32_t BLUE = 0xff0000ff;
const uint32_t WHITE = 0xffffffff;
const uint32_t YELLOW = 0xffffff00;
const uint32_t BLACK = 0xff000000;
const uint32_t NAVY = 0xff000080;
const uint32_t MAGENTA = 0xffff00ff;
const uint32_t CYAN = 0xff00ffff;

// What the game's input controller does for the object under each mouse.
class Router : public Tesk::MouseListener {
public:
    explicit Router(Tesk::Scene* scene) : mScene(scene) {}
    void mouseMove(Tesk::Mouse* mouse) override {
        Tesk::SceneObject* under = mScene->pick(mouse->getPosition());
        if (under != mHovered) {
            if (mHovered != nullptr) {
                mHovered->mouseLeave(mouse);
            }
            mHovered = under;
            if (mHovered != nullptr) {
                mHovered->mouseEnter(mouse);
            }
        }
        if (mHovered != nullptr) {
            mHovered->mouseMove(mouse, mouse->getPosition());
        }
    }
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int) override {
        if (mHovered != nullptr) {
            mHovered->mouseDown(mouse, mouse->getPosition(), button);
        }
    }
    void mouseButtonUp(Tesk::Mouse* mouse, int button) override {
        if (mHovered != nullptr) {
            mHovered->mouseUp(mouse, mouse->getPosition(), button);
        }
    }
    void mouseWheel(Tesk::Mouse*, int) override {}
    void mouseEnter(Tesk::Mouse*) override {}
    void mouseLeave(Tesk::Mouse*) override {}

private:
    Tesk::Scene* mScene;
    Tesk::SceneObject* mHovered = nullptr;
};

class Messages : public TeskLib::MessageListener {
public:
    Messages() { TeskLib::Messenger::instance()->addListener(this); }
    void handleMessage(const std::string& message, TeskLib::MessageSource*, void* data) override {
        received.push_back(message);
        if (message == "play" && data != nullptr) {
            params = *static_cast<Tesk::ButtonGizmo::Params*>(data);
        }
    }
    std::vector<std::string> received;
    Tesk::ButtonGizmo::Params params;
};

class SceneDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Video stays open until the program ends (see LinuxGraphicsFixture.h).
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        mGraphics.reset(new Tesk::LinuxGraphics(800, 600, true, 0));
        mEnvironment.setGraphics(mGraphics.get());
        mEnvironment.setKeyboard(&mKeyboard);
        mEnvironment.setMouse(0, &mMouse);
        mKeyboard.setConnected(true);
        mMouse.setConnected(true);
        mEnvironment.setTimeMs(1000);
        TeskLib::Messenger::create();
        buildFont();
        buildScene();
        mRouter.reset(new Router(mScene.get()));
        mMouse.addListener(mRouter.get());
    }
    void TearDown() override {
        if (mRouter) {
            mMouse.removeListener(mRouter.get());
        }
        mScene.reset();
        mFont.reset();
        mImages.clear(); // textures go while the context still exists
        mGraphics.reset();
        TeskLib::Messenger::destroy();
    }

    Tesk::LinuxImage* solid(int width, int height, uint32_t rgba) {
        mLoader.setPicture(width, height, std::vector<uint32_t>(size_t(width) * height, rgba));
        mImages.emplace_back(new Tesk::LinuxImage(&mLoader, "pic"));
        EXPECT_TRUE(mImages.back()->load());
        return mImages.back().get();
    }

    // Every glyph is a solid white block 10 wide and 20 high; the blank advances 5 and draws
    // nothing.
    void buildFont() {
        mLoader.setPicture(16, 32, std::vector<uint32_t>(16 * 32, PIC_WHITE));
        mFont.reset(new Tesk::Font(&mLoader, "font"));
        for (int32_t ch = 32; ch < 127; ++ch) {
            const int width = ch == ' ' ? 5 : 10;
            mFont->addChar(ch);
            mFont->setWidth(ch, width);
            mFont->setSubrect(ch, ch == ' ' ? TeskLib::Rect() : TeskLib::Rect(false, 0, 0, 10, 20));
        }
        ASSERT_TRUE(mFont->load());
    }

    void buildScene() {
        mScene.reset(new Tesk::Scene("demo", false));

        mPlay = new Tesk::ButtonGizmo("play", solid(80, 40, PIC_RED), solid(80, 40, PIC_GREEN),
                                      solid(80, 40, PIC_BLUE), nullptr, 1.0f);
        mPlay->setUseCamera(0);
        mPlay->setPosition(150.0f, 100.0f);
        mPlay->setClickMessage("play");
        Tesk::ButtonGizmo::Params params{{"level", "Hill"}};
        mPlay->setParams(&params);
        mScene->addObject(mPlay);

        mGroup = new Tesk::ButtonGroup("dock");
        mScene->addObject(mGroup);
        Tesk::Image* tile = solid(40, 40, PIC_WHITE);
        Tesk::Image* lit = solid(40, 40, PIC_YELLOW);
        for (int i = 0; i < 2; ++i) {
            mDock[i] = new Tesk::ButtonGizmo("dock" + std::to_string(i), tile, lit, nullptr,
                                             nullptr, 1.0f);
            mDock[i]->setUseCamera(0);
            mDock[i]->setPosition(100.0f + 100.0f * i, 300.0f);
            mScene->addObject(mDock[i]);
            mGroup->addButton(mDock[i]);
        }
        mGroup->setOsxParams(80.0f, 2.0f);

        mLabel = new Tesk::LabelGizmo("title", mFont.get(), 2.0f);
        mLabel->setUseCamera(0);
        mLabel->setPosition(400.0f, 40.0f);
        mLabel->setColor(MAGENTA);
        mLabel->setText("HI {0}");
        mScene->addObject(mLabel);

        mField = new Tesk::InputFieldGizmo("name", mFont.get(), solid(90, 30, PIC_GREY),
                                           solid(2, 20, PIC_WHITE), 300, 1.0f);
        mField->setUseCamera(0);
        mField->setPosition(400.0f, 450.0f);
        mField->setTextIndent(10);
        mField->setTextColor(CYAN);
        mField->setMaxLength(16);
        mField->setInvalidChars(",");
        mScene->addObject(mField);

        mList =
            new Tesk::DroplistGizmo("questions", solid(30, 30, PIC_NAVY), solid(30, 30, PIC_NAVY),
                                    solid(2, 16, PIC_WHITE), 5.0f, 1.0f);
        mList->setUseCamera(0);
        mList->setPosition(550.0f, 150.0f);
        mList->setBoundary(new TeskLib::Rect(false, 0, 0, 200, 20));
        mList->setSelectionMessage("askmom");
        mList->setClickDelay(0.5f);
        mScene->addObject(mList);
        mList->addItem("one", "one", mFont.get(), 1.0f);
        mList->addItem("two", "two", mFont.get(), 1.0f);
    }

    void frame() {
        mScene->tick(true, 1.0f);
        mGraphics->beginFrame();
        mScene->draw(mGraphics.get(), true, -1e9f, 1e9f);
        mScene->drawTopLayer(mGraphics.get());
        EXPECT_EQ(mGraphics->getTransformDepth(), 0);
        mGraphics->endFrame();
    }

    // The last frame's pixel (virtual = window coordinates here), as 0xFFRRGGBB.
    uint32_t pixel(int x, int y) { return readPixel(*mGraphics, x, y); }

    void moveTo(int x, int y) { mMouse.move(x, y); }
    void click(int x, int y) {
        moveTo(x, y);
        mMouse.buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
        mMouse.buttonUp(Tesk::Mouse::BUTTON_LEFT);
    }
    void type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            mKeyboard.keyDown(static_cast<unsigned char>(*c), Tesk::KeyboardListener::KEY_OTHER, 0);
            mKeyboard.keyUp(static_cast<unsigned char>(*c), Tesk::KeyboardListener::KEY_OTHER, 0);
        }
    }

    FakeEnvironment mEnvironment;
    LinuxImageFixtureLoader mLoader;
    Tesk::Keyboard mKeyboard;
    Tesk::Mouse mMouse{0};
    std::unique_ptr<Tesk::LinuxGraphics> mGraphics;
    std::vector<std::unique_ptr<Tesk::LinuxImage>> mImages;
    std::unique_ptr<Tesk::Font> mFont;
    std::unique_ptr<Tesk::Scene> mScene;
    std::unique_ptr<Router> mRouter;
    Tesk::ButtonGizmo* mPlay = nullptr;
    Tesk::ButtonGroup* mGroup = nullptr;
    Tesk::ButtonGizmo* mDock[2] = {nullptr, nullptr};
    Tesk::LabelGizmo* mLabel = nullptr;
    Tesk::InputFieldGizmo* mField = nullptr;
    Tesk::DroplistGizmo* mList = nullptr;
};

TEST_F(SceneDemoTest, ButtonShowsItsStatesAndClicks) {
    Messages messages;
    moveTo(700, 550);
    frame();
    EXPECT_EQ(pixel(150, 100), RED);
    EXPECT_EQ(pixel(150 + 45, 100), BLACK);

    moveTo(150, 100);
    frame();
    EXPECT_EQ(pixel(150, 100), GREEN);
    mMouse.buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
    frame();
    EXPECT_EQ(pixel(150, 100), BLUE);
    mMouse.buttonUp(Tesk::Mouse::BUTTON_LEFT);
    frame();
    EXPECT_EQ(pixel(150, 100), GREEN);
    ASSERT_EQ(messages.received, (std::vector<std::string>{"play"}));
    EXPECT_EQ(messages.params.at("level"), "Hill");

    // Pressed, dragged off and released outside: no click.
    mMouse.buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
    moveTo(700, 550);
    mMouse.buttonUp(Tesk::Mouse::BUTTON_LEFT);
    frame();
    EXPECT_EQ(pixel(150, 100), RED);
    EXPECT_EQ(messages.received.size(), 1u);
}

TEST_F(SceneDemoTest, GroupMagnifiesAndLightsTheButtonNearTheMouse) {
    moveTo(700, 550);
    frame();
    EXPECT_EQ(pixel(100, 300), WHITE);
    EXPECT_EQ(pixel(100 + 30, 300), BLACK);

    moveTo(100, 300);
    frame();
    // Twice the size and lit with its over image at full strength.
    EXPECT_EQ(pixel(100, 300), YELLOW);
    EXPECT_EQ(pixel(100 + 30, 300), YELLOW);
    EXPECT_EQ(pixel(100 + 45, 300), BLACK);
    // The other member is out of range.
    EXPECT_EQ(pixel(200, 300), WHITE);
    EXPECT_EQ(pixel(200 + 30, 300), BLACK);
}

TEST_F(SceneDemoTest, LabelShowsItsTextWithArguments) {
    mLabel->setArgument(0, "ZV");
    frame();
    EXPECT_STREQ(mLabel->getText().toUtf8(), "HI ZV");
    // "HI ZV" top-left aligned at (400, 40): glyphs of 10 by 20 from x 400, the blank 5 wide.
    EXPECT_EQ(pixel(405, 50), MAGENTA);
    EXPECT_EQ(pixel(415, 50), MAGENTA);
    EXPECT_EQ(pixel(422, 50), BLACK);
    EXPECT_EQ(pixel(430, 50), MAGENTA);
    EXPECT_EQ(pixel(447, 50), BLACK);
}

TEST_F(SceneDemoTest, InputFieldTakesTypedKeys) {
    type("Ab,c");
    mKeyboard.keyDown(0, Tesk::KeyboardListener::KEY_BACKSPACE, 0);
    mEnvironment.setTimeMs(1600); // the cursor is on in the first quarter of each half second
    frame();
    EXPECT_STREQ(mField->getText().toUtf8(), "Ab");
    // Text from x 400 - 150 + 10 = 260: two glyphs, then the cursor at 280.
    EXPECT_EQ(pixel(265, 450), CYAN);
    EXPECT_EQ(pixel(275, 450), CYAN);
    EXPECT_EQ(pixel(280, 450), CYAN);
    EXPECT_NE(pixel(290, 450), CYAN);
    // The field's background spans its width.
    EXPECT_NE(pixel(255, 450), BLACK);
    EXPECT_NE(pixel(545, 450), BLACK);
    EXPECT_EQ(pixel(556, 450), BLACK);
}

TEST_F(SceneDemoTest, DropListOpensSelectsAndShowsTheSelection) {
    Messages messages;
    mEnvironment.setTimeMs(2000); // caret on in the first half of every second
    frame();
    // Closed and empty: the frame around 200 by 20 (plus the margin) and the blinking caret.
    EXPECT_EQ(pixel(650, 160), NAVY);
    EXPECT_EQ(pixel(555, 158), WHITE);

    click(650, 160);
    EXPECT_TRUE(mList->isOpen());
    frame();
    // Open downwards: "one" from y 150, "two" from y 185 (each its text height plus 15).
    EXPECT_EQ(pixel(560, 167), WHITE);
    EXPECT_EQ(pixel(560, 202), WHITE);

    click(600, 202); // too soon after opening
    EXPECT_EQ(mList->getSelectedIndex(), -1);
    mEnvironment.setTimeMs(2700);
    moveTo(600, 195);
    frame();
    EXPECT_EQ(pixel(560, 202), GREEN); // the entry under the mouse turns green
    click(600, 202);
    EXPECT_EQ(mList->getSelectedIndex(), 1);
    EXPECT_FALSE(mList->isOpen());
    EXPECT_EQ(messages.received, (std::vector<std::string>{"askmom"}));

    moveTo(700, 550);
    frame();
    // Closed: the selection "two" shows at the list's place, the other entry is hidden.
    EXPECT_EQ(pixel(560, 167), WHITE);
    EXPECT_NE(pixel(560, 202), WHITE);
}

} // namespace
