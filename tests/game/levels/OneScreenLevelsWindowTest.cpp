// Every level of the built game directory whose content fits one 800 by 600 screen (its
// structure, its sleeping balls, the pipe's mouth, its sign posts) is shown whole at the window
// shapes players use, 4:3 and 16:9: loaded through the level factory on a real window (Xvfb), the
// camera where the introduction leaves it, then kept in the level's bounds as every drawn frame
// keeps it, the view is unzoomed and holds all of that content. The frames are saved as
// one-screen-<w>x<h>-<level>.png in the build folder for a look. The first level, wider than a
// screen, opens with its sign post in that view.
#include "tests/game/levels/LevelWindowKit.h"

#include "engine/core/Image.h"
#include "game/core/LevelExit.h"
#include "game/effects/ImageDrawable.h"
#include "game/levels/SignPost.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TeskLib::Vector2;

// A box in world units, y up.
struct Area {
    float left = FLT_MAX;
    float right = -FLT_MAX;
    float bottom = FLT_MAX;
    float top = -FLT_MAX;

    void add(const Vector2& at, float halfWidth, float halfHeight) {
        left = std::min(left, at.x - halfWidth);
        right = std::max(right, at.x + halfWidth);
        bottom = std::min(bottom, at.y - halfHeight);
        top = std::max(top, at.y + halfHeight);
    }
};

std::ostream& operator<<(std::ostream& out, const Area& a) {
    return out << "x " << a.left << " .. " << a.right << ", y " << a.bottom << " .. " << a.top;
}

// The levels of the game directory: the folders of res/levels holding their own level file.
std::vector<std::string> builtLevels() {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::path(ZV_GAME_DIR) / "res/levels";
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (std::filesystem::is_regular_file(entry.path() / (name + ".level.bin"))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a player must see of a level: its balls, the pipe's mouth and its sign posts.
Area contentOf(LevelModel* level) {
    Area area;
    // A ball is seen when its middle is: one written against a wall draws part of its rim over
    // the wall's line until it settles. Free balls that are awake do not count where they are
    // written: they walk off at once (a heap spills over the structure), and the level is
    // played where they go.
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        if (ball->hasStrands() || !ball->isDiscovered()) {
            area.add(ball->getPosition(), 0.0f, 0.0f);
        }
    }
    if (level->getExit() != nullptr) {
        area.add(level->getExit()->getPosition(), 0.0f, 0.0f);
    }
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        auto* sign = dynamic_cast<SignPost*>(object);
        ImageDrawable* picture = sign != nullptr ? sign->getPicture() : nullptr;
        if (picture != nullptr && picture->getImage() != nullptr) {
            area.add(sign->getPosition(),
                     0.5f * float(picture->getImage()->getWidth()) * picture->getScaleX(),
                     0.5f * float(picture->getImage()->getHeight()) * picture->getScaleY());
        }
    }
    return area;
}

class OneScreenLevelsWindowTest : public LevelWindowKit,
                                  public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        options.width = GetParam().first;
        options.height = GetParam().second;
        ASSERT_NO_FATAL_FAILURE(LevelWindowKit::SetUp());
    }
};

TEST_P(OneScreenLevelsWindowTest, ALevelOnOneScreenShowsAllOfItUnzoomed) {
    std::set<std::string> oneScreen;
    for (const std::string& name : builtLevels()) {
        level = LevelFactory::instance()->loadLevel(name, false).release();
        ASSERT_NE(nullptr, level) << name << ": " << env.logText();
        const Area content = contentOf(level);
        // One screen: the content fits 800 by 600 and the level is no taller, so there is
        // nowhere else to look (a wider level, BulletinBoardSystem say, is scrolled across).
        Tesk::Scene* bounds = level->getScene();
        if (content.right - content.left <= 800.0f && content.top - content.bottom <= 600.0f &&
            bounds->getMaxY() - bounds->getMinY() <= 600.0f && level->getCameraEnd() != nullptr) {
            oneScreen.insert(name);
            Tesk::Scene* scene = level->getScene();
            Tesk::Camera* camera = scene->getCamera();
            // Where the introduction's last move leaves the view; then the frames' bounds.
            camera->setPosition(*level->getCameraEnd());
            camera->setZoom(level->getCameraEndZoom());
            for (int i = 0; i < 3; ++i) {
                scene->updateCamera(false);
            }
            EXPECT_NEAR(camera->getScale() / camera->getBaseZoom(), 1.0f, 1e-3f)
                << name << " is zoomed in";
            const Vector2 topLeft = camera->worldToScreen(Vector2(content.left, content.top), 0);
            const Vector2 bottomRight =
                camera->worldToScreen(Vector2(content.right, content.bottom), 0);
            const float w = float(graphics->getWidth());
            const float h = float(graphics->getHeight());
            EXPECT_TRUE(topLeft.x >= 0.0f && topLeft.y >= 0.0f && bottomRight.x <= w &&
                        bottomRight.y <= h)
                << name << ": its content (" << content << ") lies at screen x " << topLeft.x
                << " .. " << bottomRight.x << ", y " << topLeft.y << " .. " << bottomRight.y
                << " of " << w << " by " << h;
            beginLevelFrame();
            endLevelFrame();
            saveLevelFrame("one-screen-" + std::to_string(options.width) + "x" +
                           std::to_string(options.height) + "-" + name + ".png");
        }
        LevelFactory::instance()->destroyLevel(level);
        level = nullptr;
    }
    // The levels this test is about are among them.
    for (const char* name : {"ObservatoryObservationStation", "WillowBend", "BellBuoy"}) {
        EXPECT_EQ(oneScreen.count(name), 1u) << name << " is not on one screen";
    }
}

// The first level is wider than a screen, but its sign post, the first hint a new player gets,
// stands whole in the view its introduction ends on.
TEST_P(OneScreenLevelsWindowTest, TheFirstLevelOpensWithItsSignInView) {
    level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    ASSERT_NE(level->getCameraEnd(), nullptr);
    Tesk::Camera* camera = level->getScene()->getCamera();
    camera->setPosition(*level->getCameraEnd());
    camera->setZoom(level->getCameraEndZoom());
    for (int i = 0; i < 3; ++i) {
        level->getScene()->updateCamera(false);
    }
    const float w = float(graphics->getWidth());
    const float h = float(graphics->getHeight());
    int signs = 0;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        auto* sign = dynamic_cast<SignPost*>(object);
        ImageDrawable* picture = sign != nullptr ? sign->getPicture() : nullptr;
        if (picture == nullptr || picture->getImage() == nullptr) {
            continue;
        }
        ++signs;
        Area area;
        area.add(sign->getPosition(),
                 0.5f * float(picture->getImage()->getWidth()) * picture->getScaleX(),
                 0.5f * float(picture->getImage()->getHeight()) * picture->getScaleY());
        const Vector2 topLeft = camera->worldToScreen(Vector2(area.left, area.top), 0);
        const Vector2 bottomRight = camera->worldToScreen(Vector2(area.right, area.bottom), 0);
        EXPECT_TRUE(topLeft.x >= 0.0f && topLeft.y >= 0.0f && bottomRight.x <= w &&
                    bottomRight.y <= h)
            << "the sign (" << area << ") lies at screen x " << topLeft.x << " .. "
            << bottomRight.x << ", y " << topLeft.y << " .. " << bottomRight.y << " of " << w
            << " by " << h;
    }
    EXPECT_EQ(signs, 1);
    beginLevelFrame();
    endLevelFrame();
    saveLevelFrame("one-screen-" + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + "-HelloWorld-opens.png");
    LevelFactory::instance()->destroyLevel(level);
    level = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sizes, OneScreenLevelsWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
