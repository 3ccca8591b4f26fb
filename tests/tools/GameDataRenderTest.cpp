// The game's own art as a player sees it: the start-up groups and "common" loaded from the
// built game directory and drawn through the real renderer in a real window (under Xvfb) on
// the game's 800x600 screen. The frame is saved beside the contact sheet
// ("gamedata/render-check.png") for a person to look at; the test checks what must hold.
#include "engine/core/DataKey.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/UString.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/GameFolderTest.h"
#include "tests/tools/GameScreenTest.h"

#include <GL/gl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class GameDataRender : public GameScreenTest {
protected:
    void image(const char* id, float x, float y, float scale = 1.0f) {
        Tesk::Image* picture = manager->getImage(id);
        ASSERT_NE(picture, nullptr) << id;
        graphics->pushTransform();
        graphics->translate(x, y);
        graphics->scale(scale, scale);
        graphics->drawImage(picture);
        graphics->popTransform();
    }

    void text(const char* font, const char* words, float x, float y, uint32_t colour) {
        graphics->pushTransform();
        graphics->translate(x, y);
        graphics->setColorizationEnabled(true);
        graphics->setColor(colour);
        manager->getFont(font)->drawString(graphics.get(), Tesk::UString(words), 1.0f);
        graphics->setColorizationEnabled(false);
        graphics->popTransform();
    }

    void save(const std::string& path) {
        EXPECT_TRUE(
            saveFrame(*graphics, path, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }
};

bool isDark(uint32_t argb) {
    return ((argb >> 16) & 0xff) < 90 && ((argb >> 8) & 0xff) < 90 && (argb & 0xff) < 90;
}

bool isLight(uint32_t argb) {
    return ((argb >> 16) & 0xff) > 170 && ((argb >> 8) & 0xff) > 170 && (argb & 0xff) > 150;
}

TEST_F(GameDataRender, TheArtReadsOnTheGameScreen) {
    graphics->beginFrame();
    // A sky, a stone floor, the balls on it, a flare, buttons and the fonts.
    graphics->setColor(0xff6d9ec9);
    graphics->fillRect(0, 0, 800, 600);
    graphics->setColor(0xffffffff);
    for (int i = 0; i < 7; ++i)
        image("IMAGE_GLOBAL_RECTANGLE_GEOM", 64.0f + i * 128.0f, 536.0f);
    image("IMAGE_GLOBAL_CIRCLE_GEOM", 680, 420);
    for (int i = 0; i < 5; ++i)
        image("IMAGE_NOLP_BALL", 120.0f + i * 56.0f, 440.0f - (i % 2) * 40.0f);
    image("IMAGE_GLOBAL_FLARE", 600, 150);
    image("IMAGE_FX_DUST1", 90, 470);
    image("IMAGE_FX_SPARK", 540, 230);
    image("IMAGE_FX_FIRE", 480, 420);
    image("IMAGE_GLOBAL_WIDEBUTTON_UP", 150, 60);
    image("IMAGE_GLOBAL_WIDEBUTTON_OVER", 370, 60);
    text("FONT_CONSOLE", "OK", 135, 60, 0xff2a2018);
    text("FONT_LOADING", "Loading...", 40, 140, 0xffffffff);
    text("FONT_INGAME36", "12 balls", 40, 200, 0xffffffff);
    text("FONT_OUTLINE_26", "3.4 m to go", 40, 260, 0xffffffff);
    text("FONT_BIGWHITE_52", "Zorvale", 300, 330, 0xffffe9a8);
    text("FONT_TITLE", "Chapter One", 520, 520, 0xff000000);
    image("IMAGE_GLOBAL_CURSOR1", 700, 250);
    graphics->endFrame();
    save(std::string(ZV_BINARY_DIR) + "/gamedata/render-check.png");

    // Balls are dark with light eyes; the floor is stone; buttons are light; the sky shows.
    EXPECT_TRUE(isDark(readPixel(*graphics, 120, 452)))
        << std::hex << readPixel(*graphics, 120, 452);
    EXPECT_TRUE(isLight(readPixel(*graphics, 108, 431)))
        << std::hex << readPixel(*graphics, 108, 431);
    EXPECT_TRUE(isLight(readPixel(*graphics, 150, 70)))
        << std::hex << readPixel(*graphics, 150, 70);
    const uint32_t sky = readPixel(*graphics, 780, 20);
    EXPECT_GT(sky & 0xff, (sky >> 16) & 0xff) << std::hex << sky;
    const uint32_t floor = readPixel(*graphics, 400, 560);
    EXPECT_FALSE(isDark(floor) || isLight(floor)) << std::hex << floor;
}

} // namespace
