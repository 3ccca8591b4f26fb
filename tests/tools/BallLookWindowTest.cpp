// Balls of the game directory's own types drawn by the ball itself (its parts, eyes, ghost and
// squash) through the real renderer in a real window under Xvfb. The frame is saved as
// "balls-look.png" in the build directory for a person to look at; the test checks that every
// ball put visible pixels where it stands.
#include "engine/core/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderTest.h"
#include "tests/support/PngWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t BACKGROUND = 0xFF283040;

class BallLookWindow : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "res/balls"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        graphics->setClearColor(BACKGROUND);
        env.setGraphics(graphics.get());
        openResources();
        BallFactory::create();
        RendererFactory::create();
    }

    void TearDown() override {
        balls.clear();
        RendererFactory::destroy();
        BallFactory::destroy();
        closeResources(); // textures go while the context still exists
        graphics.reset();
        GameFolderTest::TearDown();
    }

    static std::vector<std::string> typeNames() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("res/balls")) {
            if (entry.is_directory()) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    Tesk::Scene scene{"level", false};
    std::vector<std::unique_ptr<NolpBall>> balls;
};

TEST_F(BallLookWindow, BallsOfTheGameTypesDrawThemselves) {
    std::srand(5);
    Tesk::Camera* camera = scene.getCamera();
    camera->setZoom(2.0f);
    ASSERT_GT(camera->getScale(), 1.5f);
    const std::vector<std::string> names = typeNames();
    ASSERT_GE(names.size(), 1u);

    struct Shown {
        std::string what;
        float x, y;   // screen
        float radius; // screen
    };
    std::vector<Shown> shown;
    auto place = [&](const std::string& type, float sx, float sy) -> NolpBall* {
        NolpBall* b = BallFactory::instance()->createBall(type);
        EXPECT_NE(b, nullptr) << type << "\n" << env.logText();
        if (b == nullptr) {
            return nullptr;
        }
        balls.emplace_back(b);
        b->setPosition(camera->screenToWorld(TeskLib::Vector2(sx, sy), 0.0f));
        // Eyes open wide and parts at their places, as after a few ticks near a cursor.
        b->lookAt(b->getPosition() + TeskLib::Vector2(40, 20));
        for (int i = 0; i < 20; ++i) {
            b->updateLook();
        }
        shown.push_back({type, sx, sy, b->getNominalRadius() * camera->getScale()});
        return b;
    };
    // The types in rows of five, then a Dob with its ghost beside it and a Dob squashed by speed.
    for (size_t i = 0; i < names.size(); ++i) {
        place(names[i], 80.0f + 160.0f * (i % 5), 90.0f + 160.0f * (i / 5));
    }
    const float row = 90.0f + 160.0f * ((names.size() + 4) / 5);
    if (NolpBall* ghosted = place("Dob", 120.0f, row)) {
        ghosted->setGhostPosition(camera->screenToWorld(TeskLib::Vector2(260.0f, row), 0.0f));
        ghosted->setShowGhost(true);
        shown.push_back({"Dob ghost", 260.0f, row, shown.back().radius});
    }
    if (NolpBall* fast = place("Dob", 480.0f, row)) {
        fast->setLinearVelocity(30.0f, 10.0f);
    }

    graphics->beginFrame();
    for (const auto& b : balls) {
        b->draw(graphics.get(), camera, 0.0f, 0.0f);
    }
    EXPECT_EQ(0, graphics->getTransformDepth());
    graphics->endFrame();

    const std::vector<uint32_t> frame = readFrame(*graphics, 800, 600);
    PngWriter::writeRgba(std::string(ZV_BINARY_DIR) + "/balls-look.png", 800, 600, frame);
    const uint32_t background = (BACKGROUND << 8) | 0xFF;
    for (const Shown& s : shown) {
        // At least a third of the box inside the ball's nominal circle differs from the
        // background.
        const int r = std::max(2, static_cast<int>(s.radius * 0.7f));
        int changed = 0, total = 0;
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const int px = static_cast<int>(s.x) + x, py = static_cast<int>(s.y) + y;
                if (px < 0 || py < 0 || px >= 800 || py >= 600) {
                    continue;
                }
                ++total;
                changed += frame[py * 800 + px] != background ? 1 : 0;
            }
        }
        EXPECT_GT(changed * 3, total) << s.what << ": " << changed << " of " << total;
    }
}

} // namespace
