// Tower text: the input is a tower text as the profile stores it (saved data, outside input),
// read by LevelModel::fromString into a level with two ball types: "A" (with a strand) and "B"
// (without). An input of a length divisible by 3 is read with the type override "A", as a
// restored tower is. The rebuilt tower must hold only strands between two distinct listed balls;
// it is then written (toString), read back, stepped and destroyed.
#include "FuzzSupport.h"

#include "engine/core/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/levels/LevelModel.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include <cstdlib>
#include <filesystem>
#include <ode/ode.h>
#include <string>
#include <unistd.h>

namespace {

std::string ballManifest(const std::string& type) {
    return "<m><Resources id=\"ball_" + type + "\"><SetDefaults path=\"res/balls/" + type +
           "\" idprefix=\"\"/><Image id=\"IMG_" + type + "\" path=\"img\"/></Resources></m>";
}

void prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    dInitODE2(0);
    const std::string root = scratchFolder() + "/res";
    for (const char* type : {"A", "B"}) {
        std::filesystem::create_directories(root + "/balls/" + type);
        writeEncryptedFile(root + "/balls/" + type + "/resources.xml.bin", ballManifest(type));
    }
    writeEncryptedFile(root + "/balls/A/balls.xml.bin",
                       "<ball name=\"A\" shape=\"circle,30\" mass=\"10\"><strand type=\"spring\" "
                       "image=\"IMG_A\" inactiveimage=\"IMG_A\" maxlen1=\"140\" maxlen2=\"180\"/>"
                       "</ball>");
    writeEncryptedFile(root + "/balls/B/balls.xml.bin",
                       "<ball name=\"B\" shape=\"rectangle,20,10\" mass=\"5\"/>");
    std::atexit(removeScratchRes);
}

// Every strand joins two different balls of the level's list.
void checkTower(LevelModel& level) {
    for (int i = 0; i < level.getStrandCount(); ++i) {
        NolpStrand* strand = level.getStrand(i);
        FUZZ_CHECK(strand->getBall1() != strand->getBall2());
        for (NolpBall* ball : {strand->getBall1(), strand->getBall2()}) {
            bool listed = false;
            for (int b = 0; b < level.getBallCount(); ++b) {
                listed = listed || level.getBall(b) == ball;
            }
            FUZZ_CHECK(listed);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare();
    char* previous = getcwd(nullptr, 0);
    FUZZ_CHECK(previous != nullptr);
    FUZZ_CHECK(chdir(scratchFolder().c_str()) == 0);
    {
        FakeEnvironment env;
        env.setEncryptionKey(buildKey());
        FuzzLoader loader;
        Tesk::ResourceManager resources(&loader, nullptr, "en", "");
        RecordingGraphics graphics;
        FakeGameServices game;
        env.setResourceManager(&resources);
        env.setGraphics(&graphics);
        BallFactory::create();
        RendererFactory::create();
        std::srand(1);
        {
            Tesk::Scene scene("tower", true);
            scene.getWorld()->addForceField(
                new PhysTesk::LinearForceField(0, TeskLib::Vector2(0, -10), nullptr, 0.0f, 0.0f),
                "gravity");
            LevelModel level;
            level.setScene(&scene);
            game.setCurrentLevelModel(&level);
            const std::string text(reinterpret_cast<const char*>(data), size);
            level.fromString(text, size % 3 == 0 ? "A" : "");
            checkTower(level);
            FUZZ_CHECK(game.seededTowers().size() <= 1);

            const int balls = level.getBallCount();
            const std::string written = level.toString();
            level.fromString(written, "");
            checkTower(level);
            FUZZ_CHECK(level.getBallCount() <= balls);
            for (int i = 0; i < 3; ++i) {
                game.setGameTime(0.02f * static_cast<float>(i));
                scene.tick(false, 1.0f);
            }
            game.setCurrentLevelModel(nullptr);
        }
        RendererFactory::destroy();
        BallFactory::destroy();
    }
    FUZZ_CHECK(chdir(previous) == 0);
    free(previous);
    return 0;
}
