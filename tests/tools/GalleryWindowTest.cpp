// The gallery: the game directory's balls and effects drawn by the real renderer in a real window
// (Xvfb), one picture per subject, saved beside the contact sheet as "gamedata/gallery-*.png"
// for a person to judge the art: strands of every type, fire on a light and a dark sky, an
// explosion from flash to smoke, a shatter, eyes open, closing and closed, and a cut-scene
// frame. Each test also checks the few things a broken renderer or art file would lose.
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/Material.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/game/balls/BallTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using TeskLib::Vector2;

namespace {

const uint32_t LIGHT_SKY = 0xFFB8D8F0;
const uint32_t DARK_SKY = 0xFF141A2C;

int red(uint32_t p) {
    return int(p >> 16 & 0xFF);
}
int green(uint32_t p) {
    return int(p >> 8 & 0xFF);
}
int blue(uint32_t p) {
    return int(p & 0xFF);
}
int distance(uint32_t a, uint32_t b) {
    return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
}

struct Box {
    int x0, y0, x1, y1;
};

class GalleryWindow : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        enterFolder(ZV_GAME_DIR);
        Tesk::Environment::installXmlFileHooks();
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        for (const char* m : {"ball", "rock", "strand", "slime", "balloon"}) {
            MaterialFactory::instance()->addMaterial(m, new PhysTesk::Material(0.8f, 0.1f, 2, 0));
        }
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        std::srand(7);
        scene = std::make_unique<Tesk::Scene>("gallery", true);
    }

    void TearDown() override {
        if (scene) {
            balltest::deleteInLevelOrder(strands, balls);
        }
        scene.reset();
        if (RendererFactory::exists()) {
            RendererFactory::destroy();
        }
        BallFactory::destroy();
        EffectsFactory::destroy();
        if (MaterialFactory::exists()) {
            MaterialFactory::destroy();
        }
        GameFolderTest::TearDown(); // images (and their textures) go while the context exists
        graphics.reset();
    }

    Vector2 world(float sx, float sy) {
        return scene->getCamera()->screenToWorld(Vector2(sx, sy), 0.0f);
    }

    NolpBall* ball(const std::string& type, float sx, float sy) {
        NolpBall* b = BallFactory::instance()->createBall(type);
        EXPECT_NE(nullptr, b) << type << "\n" << env.logText();
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(world(sx, sy));
        b->setLevelScene(scene.get());
        balls.push_back(b);
        return b;
    }

    void tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            time += 0.02f;
            game.setGameTime(time);
            game.setRealTime(time);
            scene->tick(false, 1.0f);
        }
    }

    // Background halves (left and right colours), then strands, balls and the scene's effects.
    void frame(uint32_t left, uint32_t right) {
        graphics->beginFrame();
        graphics->setColor(left);
        graphics->fillRect(0, 0, 400, 600);
        graphics->setColor(right);
        graphics->fillRect(400, 0, 400, 600);
        graphics->setColor(0xFFFFFFFF);
        Tesk::Camera* camera = scene->getCamera();
        for (NolpStrand* s : strands) {
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (NolpBall* b : balls) {
            b->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), true, -1e9f, 1e9f);
        EXPECT_EQ(0, graphics->getTransformDepth());
        graphics->endFrame();
    }

    void save(const std::string& name) {
        EXPECT_TRUE(
            saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/gamedata/" + name, 800, 600));
    }

    // Pixels in the box (every second one) that match.
    template <class Match> int count(const Box& box, Match match) {
        const std::vector<uint32_t> rgba = readFrame(*graphics, 800, 600);
        int n = 0;
        for (int y = std::max(0, box.y0); y < std::min(600, box.y1); y += 2) {
            for (int x = std::max(0, box.x0); x < std::min(800, box.x1); x += 2) {
                n += match(rgba[size_t(y) * 800 + x] >> 8) ? 1 : 0;
            }
        }
        return n;
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::unique_ptr<Tesk::Scene> scene;
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
    float time = 1.0f;
};

bool flame(uint32_t p) {
    return red(p) > 200 && green(p) > 60 && green(p) < red(p) - 30 && blue(p) < 120;
}

TEST_F(GalleryWindow, StrandsOfEveryType) {
    const char* types[] = {"Dob",   "Beauty", "Drained", "DrainedIsh", "Ember", "Kaboom",
                           "Lofty", "Peg",    "Pod",     "Strut",      "Tacky"};
    // One slanted strand per type in two columns; the balls at its ends.
    int i = 0;
    for (const char* type : types) {
        const float x = 60.0f + 400.0f * (i % 2);
        const float y = 50.0f + 100.0f * (i / 2);
        NolpBall* a = ball(type, x, y);
        NolpBall* b = ball(type, x + 260.0f, y + 40.0f);
        ASSERT_TRUE(a && b) << type;
        a->setState(NolpBall::ATTACHED);
        b->setState(NolpBall::ATTACHED);
        strands.push_back(new NolpStrand(a->getType(), a, b));
        ++i;
    }
    tick(3);
    frame(LIGHT_SKY, LIGHT_SKY);
    save("gallery-strands.png");
    // Every rope shows at its middle and near each end, with no gap before the balls.
    for (NolpStrand* s : strands) {
        const Vector2 p1 = scene->getCamera()->worldToScreen(s->getBall1()->getPosition(), 0);
        const Vector2 p2 = scene->getCamera()->worldToScreen(s->getBall2()->getPosition(), 0);
        for (float t : {0.5f, 0.2f, 0.8f}) {
            const Vector2 p = p1 + (p2 - p1) * t;
            EXPECT_GT(
                distance(readPixel(*graphics, int(p.x), int(p.y)) & 0xFFFFFF, LIGHT_SKY & 0xFFFFFF),
                40)
                << s->getBall1()->getType()->name << " at " << t;
        }
    }
}

TEST_F(GalleryWindow, FireOnALightAndADarkSky) {
    NolpBall* onLight = ball("Ember", 200, 330);
    NolpBall* onDark = ball("Ember", 600, 330);
    ASSERT_TRUE(onLight && onDark);
    onLight->setState(NolpBall::ATTACHED);
    onDark->setState(NolpBall::ATTACHED);
    onLight->setOnFire(true);
    onDark->setOnFire(true);
    tick(60);
    frame(LIGHT_SKY, DARK_SKY);
    save("gallery-fire.png");
    // Orange-red flame on both skies (not a white blob on the light one). The i386 build's
    // software renderer draws particles striped, with fewer whole flame texels: a low bar.
    EXPECT_GT(count(Box{60, 150, 340, 420}, flame), 10);
    EXPECT_GT(count(Box{460, 150, 740, 420}, flame), 10);
}

TEST_F(GalleryWindow, ExplosionFromFlashToSmoke) {
    // Four explosions started 0.05, 0.25, 0.6 and 1.2 s before the frame, left to right.
    const float ages[] = {1.2f, 0.6f, 0.25f, 0.05f};
    int started = 0;
    for (int tickNo = 0; tickNo <= 60; ++tickNo) {
        const float left = 1.2f - tickNo * 0.02f; // seconds until the frame
        for (int k = started; k < 4 && left <= ages[k] + 1e-4f; ++k, ++started) {
            // As the level makes a detonating ball's burst.
            SimpleParticleEffect* e =
                EffectsFactory::instance()->createEmitter("", "ballexplode", 0.0f);
            ASSERT_NE(nullptr, e);
            e->setTransient(true);
            e->setPosition(world(100.0f + 200.0f * (3 - k), 300.0f));
            e->setInitialCount(20);
            scene->addObject(e);
        }
        tick(1);
    }
    frame(LIGHT_SKY, LIGHT_SKY);
    save("gallery-explosion.png");
    const auto drawn = [](uint32_t p) { return distance(p, LIGHT_SKY & 0xFFFFFF) > 60; };
    for (int k = 0; k < 4; ++k) {
        const int x = 100 + 200 * k;
        EXPECT_GT(count(Box{x - 90, 210, x + 90, 390}, drawn), 30) << "explosion " << k;
    }
}

TEST_F(GalleryWindow, ShatterOfACrate) {
    ASSERT_TRUE(
        manager->parseResourceFile("res/levels/BulletinBoardSystem/BulletinBoardSystem.resrc", Tesk::getBuildDataKey()));
    ASSERT_TRUE(manager->loadResourceGroup("scene_BulletinBoardSystem")) << env.logText();
    Tesk::Image* crate = manager->getImage("IMAGE_SCENE_REEDBANK_GATE");
    ASSERT_NE(nullptr, crate);
    // The whole crate on the left, then the same crate 0.1 s and 0.5 s after it broke.
    auto shatter = [&](float sx) {
        auto* e = new ShatterParticleEffect("", crate, world(sx, 300.0f), 6, 6, 0.0f, 0.2f);
        e->setTransient(true);
        scene->addObject(e);
    };
    shatter(600.0f);
    tick(20);
    shatter(400.0f);
    tick(5);
    graphics->beginFrame();
    graphics->setColor(LIGHT_SKY);
    graphics->fillRect(0, 0, 800, 600);
    graphics->setColor(0xFFFFFFFF);
    graphics->pushTransform();
    graphics->preRotate(0.2f);
    graphics->preTranslate(160.0f, 300.0f);
    graphics->drawImage(crate);
    graphics->popTransform();
    scene->draw(graphics.get(), true, -1e9f, 1e9f);
    graphics->endFrame();
    save("gallery-shatter.png");
    const auto drawn = [](uint32_t p) { return distance(p, LIGHT_SKY & 0xFFFFFF) > 60; };
    EXPECT_GT(count(Box{300, 150, 500, 450}, drawn), 100);
    EXPECT_GT(count(Box{480, 100, 800, 500}, drawn), 100);
    manager->unloadResourceGroup("scene_BulletinBoardSystem");
}

TEST_F(GalleryWindow, EyesOpenClosingAndClosed) {
    // Dobs hide their eyes away from the cursor: open, half shut, nearly shut, shut. Then the
    // open-eyed types looking about.
    const float openness[] = {1.0f, 0.6f, 0.25f, 0.0f};
    std::vector<NolpBall*> dobs;
    for (int i = 0; i < 4; ++i) {
        NolpBall* b = ball("Dob", 100.0f + 200.0f * i, 150.0f);
        ASSERT_NE(nullptr, b);
        b->setState(NolpBall::ATTACHED);
        dobs.push_back(b);
    }
    const char* open[] = {"Beauty", "Tacky", "Ember", "Lofty"};
    for (int i = 0; i < 4; ++i) {
        NolpBall* b = ball(open[i], 100.0f + 200.0f * i, 420.0f);
        ASSERT_NE(nullptr, b);
        b->setState(NolpBall::ATTACHED);
        b->lookAt(b->getPosition() + Vector2(30.0f * (i - 1.5f), 20.0f));
    }
    for (int t = 0; t < 20; ++t) {
        for (NolpBall* b : balls) {
            b->updateLook();
        }
    }
    for (int i = 0; i < 4; ++i) {
        dobs[i]->setEyeOpenness(openness[i]);
    }
    // Twice the level's scale, and far from the world origin, which stands for the cursor when
    // there is none (a cursor near would open the Dobs' eyes).
    Tesk::Camera* camera = scene->getCamera();
    camera->setZoom(2.0f);
    camera->setPosition(3000, 3000);
    for (int i = 0; i < 4; ++i) {
        dobs[i]->setPosition(camera->screenToWorld(Vector2(100.0f + 200.0f * i, 150.0f), 0));
        balls[4 + i]->setPosition(camera->screenToWorld(Vector2(100.0f + 200.0f * i, 420.0f), 0));
    }
    frame(LIGHT_SKY, LIGHT_SKY);
    save("gallery-eyes.png");
    // An open Dob's eye whites show; a shut Dob shows none: its lids are down.
    const auto white = [](uint32_t p) { return red(p) > 215 && green(p) > 215 && blue(p) > 215; };
    EXPECT_GT(count(Box{40, 90, 160, 210}, white), 10);
    EXPECT_EQ(count(Box{640, 90, 760, 210}, white), 0);
}

// Sunrise 1.25 s in (the ball falling towards the hill, its shadow on the hill under it) and at
// 3 s (the ball at rest, the title), and the credits at night six seconds in (the ball rolling
// on the tinted hill).
TEST_F(GalleryWindow, CutSceneFrames) {
    MovieFactory::create();
    const float x = (800.0f - 1095.0f) / 2.0f; // the design area centred on the screen
    auto play = [&](const char* name, float at, const char* picture) {
        MoviePlayer player(name, nullptr, false, false, true);
        ASSERT_FALSE(player.tick());
        ASSERT_NE(player.getMovie(), nullptr);
        for (float now : {20.0f, 20.0f + at}) {
            graphics->beginFrame();
            player.draw(graphics.get(), now, 1.0f, x, 0.0f);
            EXPECT_EQ(0, graphics->getTransformDepth());
            graphics->endFrame();
        }
        save(picture);
    };
    play("Sunrise", 1.25f, "gallery-cutscene.png");
    const uint32_t dawn = readPixel(*graphics, 60, 20) & 0xFFFFFF;
    EXPECT_GT(blue(dawn), red(dawn));
    play("Sunrise", 3.0f, "gallery-cutscene-title.png"); // the title in the display face
    play("credits", 6.0f, "gallery-cutscene-night.png");
    // The hill in night light: dark and blue-green, not the day's bright grass.
    const uint32_t hill = readPixel(*graphics, 400, 560) & 0xFFFFFF;
    EXPECT_LT(red(hill) + green(hill) + blue(hill), 240) << std::hex << hill;
    EXPECT_GT(blue(hill), red(hill)) << std::hex << hill;
    MovieFactory::destroy();
}

} // namespace
