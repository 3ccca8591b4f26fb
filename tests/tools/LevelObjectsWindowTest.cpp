// The level's own objects as a player sees them: the exit pipe (closed and open), the collected
// counter, a sign post and the exit pointer, made from the built game directory and drawn by the
// real renderer in a real window (under Xvfb). The frame is saved beside the contact sheet
// ("gamedata/levelobjects-check.png") for a person to look at; the test checks what must hold.
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/ExitPointer.h"
#include "game/levels/SignPost.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "tests/support/FakeGameServices.h"
#include "tests/support/FakeLevelServices.h"
#include "tests/support/GameFolderTest.h"
#include "tests/tools/GameScreenTest.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

bool isSky(uint32_t argb) {
    return argb == 0xff6d9ec9u;
}

class LevelObjectsWindow : public GameScreenTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameScreenTest::SetUp());
        game.setCurrentLevelModel(&level);
    }

    void TearDown() override {
        scene.reset(); // its objects' textures go while the context still exists
        GameScreenTest::TearDown();
    }

    Pipe* pipe(std::initializer_list<TeskLib::Vector2> vertices) {
        Pipe* p = new Pipe("NORMAL");
        for (const TeskLib::Vector2& v : vertices) {
            p->addVertex(v);
        }
        scene->addObject(p);
        return p;
    }

    FakeGameServices game;
    FakeLevelServices level;
    std::unique_ptr<Tesk::Scene> scene{new Tesk::Scene("levelobjects", false)};
};

TEST_F(LevelObjectsWindow, PipeCounterSignAndPointerReadOnTheGameScreen) {
    Tesk::Camera* camera = scene->getCamera();
    // A closed pipe on the left and an open one, mid-wave, on the right, each with two corners.
    Pipe* closed = pipe({{-300, -200}, {-300, 0}, {-150, 0}, {-150, 150}});
    Pipe* open = pipe({{80, -220}, {80, -60}, {300, -60}, {300, 120}, {360, 120}});
    game.setGameTime(1.0f);
    open->setOpen(true);
    for (int i = 0; i < 12; ++i) {
        game.setGameTime(1.0f + i * 0.02f);
        closed->tick();
        open->tick();
    }
    // The counter at 5 of 4: lit, the number swollen.
    level.ballsRequired = 4;
    level.ballsCollected = 5;
    CollectedGizmo* counter = new CollectedGizmo(4);
    scene->addObject(counter);
    counter->ballCollected();
    counter->tick();
    // A sign, hovered, half-way through its pulse.
    SignPost* sign =
        new SignPost("signpost1", manager->getImage("IMAGE_GLOBAL_SIGNPOST"), 255, 0xFFFFFF,
                     Tesk::UString("Drag a ball|Then another"), 1.0f, 0.0f, 1.0f, 1.0f, "", true);
    sign->setPosition(-40, 120);
    scene->addObject(sign);
    sign->tick();
    game.setGameTime(game.getGameTime() + 0.05f);
    sign->tick();
    sign->setHovered(true);
    // The pointer towards an exit far down-left.
    LevelExit exit(-2000.0f, -1500.0f, 30.0f);
    level.exit = &exit;
    ExitPointer* pointer = new ExitPointer(&level);
    scene->addObject(pointer);
    game.setRealTime(0.1f);

    graphics->beginFrame();
    graphics->setColor(0xff6d9ec9);
    graphics->fillRect(0, 0, 800, 600);
    graphics->setColor(0xffffffff);
    for (Tesk::SceneObject* object : scene->getObjects()) {
        object->draw(graphics.get(), camera);
    }
    graphics->endFrame();
    EXPECT_TRUE(saveFrame(*graphics,
                          std::string(ZV_BINARY_DIR) + "/gamedata/levelobjects-check.png",
                          graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));

    // Pipe pieces cover their stretch, the counter's words and the sign show, the pointer sits
    // on its circle towards the lower left.
    auto at = [&](float x, float y) {
        TeskLib::Vector2 s = camera->worldToScreen(TeskLib::Vector2(x, y), 0.0f);
        return readPixel(*graphics, int(s.x), int(s.y));
    };
    EXPECT_FALSE(isSky(at(-300, -100))) << std::hex << at(-300, -100);
    EXPECT_FALSE(isSky(at(190, -60))) << std::hex << at(190, -60);
    EXPECT_FALSE(isSky(at(-150, 0))) << std::hex << at(-150, 0); // a corner
    EXPECT_FALSE(isSky(at(-40, 120))) << std::hex << at(-40, 120);
    EXPECT_TRUE(isSky(at(0, 250))) << std::hex << at(0, 250);
}

} // namespace
