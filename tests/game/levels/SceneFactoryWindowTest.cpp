// A small scene file drawn by the OpenGL renderer on a real window (Xvfb): a tiled background
// layer, a plain layer, a label and a button that changes its image under the mouse and sends
// its message when clicked. Each shows its own colour in its own place; the frames are saved as
// "scene-window.png" and "scene-window-hover.png" in the test's working folder for a look.
#include "engine/core/Font.h"
#include "engine/core/ResourceGroup.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/platform/LinuxGraphicsFixture.h"
#include "engine/platform/LinuxImageFixture.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/levels/SceneFactory.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/OdeTestEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Images, one font and the texts of the scene, made in memory.
class WindowResources : public Tesk::ResourceManager {
public:
    WindowResources() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    // The single loader holds one picture at a time, so the image is loaded as soon as its pixels
    // are set, before the next addImage replaces them. A failed ASSERT_TRUE leaves only this
    // helper, not the SetUp that called it.
    template <class Colour> void addImage(const std::string& id, int w, int h, Colour colour) {
        setPicture(w, h, colour);
        mImages[id].reset(new Tesk::LinuxImage(&mLoader, id));
        ASSERT_TRUE(mImages[id]->load());
    }
    // A font whose glyph 'A' is a white 16 by 16 block.
    void addFont(const std::string& id) {
        setPicture(16, 16, [](int, int) { return 0xFFFFFFFFu; });
        mFont = new Tesk::Font(&mLoader, "fonts/" + id);
        mFont->addChar('A');
        mFont->setWidth('A', 16);
        // The rectangle spans the whole 16 by 16 picture and the width equals it, so letters sit
        // side by side without gaps. "AAA" is 48 pixels wide, and 96 at the label's scale of 2.
        mFont->setSubrect('A', TeskLib::Rect(false, 0.0f, 0.0f, 16.0f, 16.0f));
        ASSERT_TRUE(mFont->load());
        addResource(id, "fonts/" + id, &mGroup, mFont);
    }
    void addString(const std::string& id, const std::string& text) { mStrings[id] = text; }
    // Looks only in the images made here. An unknown id gives null.
    Tesk::Image* getImage(const std::string& id) override {
        auto it = mImages.find(id);
        return it == mImages.end() ? nullptr : it->second.get();
    }
    // addImage loads each picture at once, so the loaded images are the same set that getImage
    // searches.
    Tesk::Image* findLoadedImage(const std::string& id) override { return getImage(id); }
    bool hasString(const std::string& id) override { return mStrings.count(id) != 0; }
    Tesk::UString getString(const std::string& id) override {
        // at() throws for an id that was never added, so a caller must ask hasString first.
        return Tesk::UString(mStrings.at(id).c_str());
    }
    // Textures go while the context still exists.
    void clear() {
        // Each image is released before its owner is erased. Afterwards getImage finds nothing, so
        // whatever draws these images has to be gone before this runs. Clearing mFont keeps a
        // second call from releasing the font twice.
        for (auto& entry : mImages) {
            entry.second->release();
        }
        mImages.clear();
        if (mFont != nullptr) {
            mFont->release();
            mFont = nullptr;
        }
    }

private:
    // Asks `colour` for each pixel, row by row, so pixel (x, y) lands at index y * w + x. The
    // colours are packed with red in the highest byte and alpha in the lowest: 0xFFE020FF is an
    // opaque yellow.
    template <class Colour> void setPicture(int w, int h, Colour colour) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels.push_back(colour(x, y));
            }
        }
        mLoader.setPicture(w, h, pixels);
    }

    // Declared before mImages and therefore destroyed after them, because every image keeps a
    // pointer to this loader.
    LinuxImageFixtureLoader mLoader;
    std::map<std::string, std::unique_ptr<Tesk::LinuxImage>> mImages;
    std::map<std::string, std::string> mStrings;
    Tesk::Font* mFont = nullptr;
    Tesk::ResourceGroup mGroup;
};

class Messages : public TeskLib::MessageListener {
public:
    void handleMessage(const std::string& message, TeskLib::MessageSource*, void*) override {
        received.push_back(message);
    }
    std::vector<std::string> received;
};

// Image, font and text ids must match the ones SetUp registers. The layers, label and button are
// placed in screen space, so the test can read pixels at these very coordinates. The button's 120
// by 60 picture centred on (400, 420) covers x 340 to 460 and y 390 to 450.
const char* const kScene =
    "<scene backgroundcolor='0,0,0'>"
    // A checker of two blues over the whole screen.
    "<SceneLayer id='sea' image='IMAGE_CHECKER' x='400' y='300' depth='-10' tilex='true' "
    "tiley='true' context='screen'/>"
    "<SceneLayer id='sun' image='IMAGE_SUN' x='650' y='120' depth='-5' context='screen'/>"
    "<label id='title' font='FONT_BLOCK' text='TEXT_TITLE' x='200' y='100' align='center' "
    "screenspace='true' scale='2' colorize='0,220,0'/>"
    "<button id='go' x='400' y='420' up='IMAGE_RED' over='IMAGE_ORANGE' onclick='sceneclick' "
    "screenspace='true'/>"
    "</scene>";

class SceneFactoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, with whatever has
        // been created so far.
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics.reset(new Tesk::LinuxGraphics(800, 600, true, 0));
        env.setGraphics(graphics.get());
        env.setResourceManager(&resources);
        resources.addImage("IMAGE_CHECKER", 64, 64, [](int x, int y) {
            // Squares of 32 pixels: (40, 10) gives 1 + 0, which is odd, so it takes the darker
            // blue. Two squares each way make the 64 pixel picture repeat without a seam.
            return (x / 32 + y / 32) % 2 == 0 ? 0x2040C0FFu : 0x1020A0FFu;
        });
        resources.addImage("IMAGE_SUN", 100, 100, [](int x, int y) {
            // A disc of radius 48 around the middle of the picture. The corners lie about 70
            // pixels out and are transparent, so the sea shows through there.
            return std::hypot(x - 49.5f, y - 49.5f) < 48.0f ? 0xFFE020FFu : 0x00000000u;
        });
        resources.addImage("IMAGE_RED", 120, 60, [](int, int) { return 0xE02020FFu; });
        resources.addImage("IMAGE_ORANGE", 120, 60, [](int, int) { return 0xFF9000FFu; });
        resources.addFont("FONT_BLOCK");
        resources.addString("TEXT_TITLE", "AAA");
        TeskLib::Messenger::create();
        TeskLib::Messenger::instance()->addListener(&messages);
        SceneFactory::create();
        const std::string text = kScene;
        // Resources are registered before this point because the scene text refers to them by id.
        // The returned scene belongs to the fixture.
        scene.reset(SceneFactory::instance()->parseSceneText("window", "res/scenes", text.data(),
                                                             text.size(), "window.scene"));
    }
    void TearDown() override {
        // The scene goes first, while the images and font it draws with are still there. The
        // resources follow, and the graphics come last because releasing textures needs the
        // context.
        scene.reset();
        SceneFactory::destroy();
        // SetUp may have stopped before it created the messenger.
        if (TeskLib::Messenger::exists()) {
            TeskLib::Messenger::instance()->removeListener(&messages);
            TeskLib::Messenger::destroy();
        }
        resources.clear();
        graphics.reset();
    }
    void drawFrame(const std::string& path) {
        graphics->beginFrame();
        // The depth range is wide enough to take in both layers, at -10 and -5.
        scene->draw(graphics.get(), true, -1e9f, 1e9f);
        scene->drawTopLayer(graphics.get());
        graphics->endFrame();
        saveFrame(*graphics, path, 800, 600);
    }
    uint32_t pixel(int x, int y) { return readPixel(*graphics, x, y); }

    FakeEnvironment env;
    FakeGameServices game;
    WindowResources resources;
    Messages messages;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::unique_ptr<Tesk::Scene> scene;
};

// readPixel returns red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, unlike the pictures
// above, which carry alpha in the low byte. The shift binds tighter than the mask.
int red(uint32_t p) {
    return p >> 16 & 0xFF;
}
int green(uint32_t p) {
    return p >> 8 & 0xFF;
}
int blue(uint32_t p) {
    return p & 0xFF;
}
// Accepts both checker shades: blue is 192 or 160, red 32 or 16.
bool isSea(uint32_t p) {
    return blue(p) > 140 && red(p) < 60;
}
bool isSun(uint32_t p) {
    return red(p) > 220 && green(p) > 200 && blue(p) < 80;
}
// The glyph is white, so the label's colorize value of 0,220,0 decides what is seen.
bool isTitle(uint32_t p) {
    return green(p) > 180 && red(p) < 60 && blue(p) < 60;
}
bool isRed(uint32_t p) {
    return red(p) > 200 && green(p) < 60 && blue(p) < 60;
}
// The idle button's red, 224 with green 32, fails this test, and so does the sun with its green of
// 224. The hover picture has 255, 144, 0.
bool isOrange(uint32_t p) {
    return red(p) > 230 && green(p) > 110 && green(p) < 170 && blue(p) < 40;
}

TEST_F(SceneFactoryWindowTest, LayersLabelAndButtonShowAndTheButtonAnswers) {
    ASSERT_FALSE(env.logContains("WARNING"));
    drawFrame("scene-window.png");
    // The tiled layer covers every corner, in both of its shades.
    for (auto corner : {std::pair<int, int>{5, 5}, {795, 5}, {5, 595}, {795, 595}}) {
        EXPECT_TRUE(isSea(pixel(corner.first, corner.second)))
            << corner.first << "," << corner.second << " " << std::hex
            << pixel(corner.first, corner.second);
    }
    bool light = false;
    bool dark = false;
    // Row 560 runs below the sun and the button. A step of 8 samples each 32 pixel square several
    // times, and 180 separates the light blue of 192 from the dark one of 160.
    for (int x = 0; x < 800; x += 8) {
        light |= blue(pixel(x, 560)) > 180;
        dark |= blue(pixel(x, 560)) < 180 && isSea(pixel(x, 560));
    }
    EXPECT_TRUE(light && dark);
    // The plain layer only where it was put.
    EXPECT_TRUE(isSun(pixel(650, 120))) << std::hex << pixel(650, 120);
    // If the 100 pixel picture were tiled, copies would be centred at (650, 320) and (150, 120),
    // and both of these points would be yellow.
    EXPECT_FALSE(isSun(pixel(650, 300)));
    EXPECT_FALSE(isSun(pixel(150, 120)));
    // The label: three green blocks centred on (200, 100).
    EXPECT_TRUE(isTitle(pixel(200, 100))) << std::hex << pixel(200, 100);
    // The label spans x 152 to 248, so this point lies in the left block and the one before it in
    // the middle block.
    EXPECT_TRUE(isTitle(pixel(160, 100))) << std::hex << pixel(160, 100);
    EXPECT_FALSE(isTitle(pixel(200, 160)));
    // The button, idle.
    EXPECT_TRUE(isRed(pixel(400, 420))) << std::hex << pixel(400, 420);
    EXPECT_TRUE(isSea(pixel(400, 470)));

    // The mouse finds the button and hovers over it.
    Tesk::SceneObject* picked = scene->pick(TeskLib::Vector2(430.0f, 430.0f));
    auto* button = scene->findAs<Tesk::ButtonGizmo>("go");
    ASSERT_NE(button, nullptr);
    // Ends the test if the point hits another object, since the rest drives the button directly.
    ASSERT_EQ(picked, button);
    EXPECT_EQ(scene->pick(TeskLib::Vector2(400.0f, 470.0f)), nullptr);
    button->mouseEnter(nullptr);
    drawFrame("scene-window-hover.png");
    EXPECT_TRUE(isOrange(pixel(400, 420))) << std::hex << pixel(400, 420);
    // Hovering changes the picture but sends nothing. The message must come exactly once, after
    // the press and the release.
    EXPECT_TRUE(messages.received.empty());
    button->mouseDown(nullptr, TeskLib::Vector2(430.0f, 430.0f), 0);
    button->mouseUp(nullptr, TeskLib::Vector2(430.0f, 430.0f), 0);
    EXPECT_EQ(messages.received, std::vector<std::string>{"sceneclick"});
}

} // namespace
