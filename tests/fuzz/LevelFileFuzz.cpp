// Level files: the input is the level file of level "L" (see encryptedFileFromInput), loaded
// through the level factory from the scratch folder as the game loads a level: decrypted,
// parsed, its scene borrowed from the scene cache, its balls made by the ball factory. Two ball
// types stand beside it: "A" (with a strand) and "B" (without); texts exist for ids starting with
// "TEXT" and the counter's labels, fonts draw nothing; a resource group "idle" (SOUND_IDLE,
// IMAGE_IDLE) is declared and never loaded. The level is then used the way the game
// uses it: its scene stepped and drawn, an undo copy made, both destroyed, after which the scene
// must be given back and every level unregistered. A file the factory refuses (one that does not
// parse, the empty input among them) gives no level, and nothing of it stays registered.
#include "FuzzSupport.h"

#include "engine/core/OSXTriStrip.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/MaterialFactory.h"
#include "game/core/Pipe.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ode/ode.h>
#include <string>
#include <unistd.h>

namespace {

class LevelFuzzResources : public Tesk::ResourceManager {
public:
    explicit LevelFuzzResources(Tesk::ResourceLoader* loader)
        : Tesk::ResourceManager(loader, nullptr, "en", "") {}
    bool hasString(const std::string& id) override {
        return id.compare(0, 4, "TEXT") == 0 || id.compare(0, 6, "LABEL_") == 0;
    }
    Tesk::UString getString(const std::string& id) override {
        return Tesk::UString(("text|" + id).c_str());
    }
    Tesk::Font* getFont(const std::string&) override { return SceneFactory::getBlankFont(); }
};

std::string ballManifest(const std::string& type) {
    return "<m><Resources id=\"ball_" + type + "\"><SetDefaults path=\"res/balls/" + type +
           "\" idprefix=\"\"/><Image id=\"IMG_" + type + "\" path=\"img\"/></Resources></m>";
}

// The fixed files, written once per process (the input only replaces the level file).
void prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    dInitODE2(0);
    const std::string root = scratchFolder() + "/res";
    std::filesystem::create_directories(root + "/levels/L");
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
    writeEncryptedFile(root + "/levels/L/L.resrc.bin",
                   "<m><Resources id=\"scene_L\"><SetDefaults path=\"res/levels/L\" "
                   "idprefix=\"IMAGE_SCENE_L_\"/><Image id=\"SIGN\" path=\"sign\"/></Resources></m>");
    // A group the level may name but that is never loaded.
    writeEncryptedFile(root + "/idle.xml.bin",
                   "<m><Resources id=\"idle\"><Sound id=\"SOUND_IDLE\" path=\"res/idle\"/>"
                   "<Image id=\"IMAGE_IDLE\" path=\"res/idle\"/></Resources></m>");
    writeEncryptedFile(root + "/levels/L/L.scene.bin",
                   "<scene minx=\"-500\" maxx=\"500\" miny=\"0\" maxy=\"800\">"
                   "<line id=\"ground\" anchor=\"0,0\" normal=\"0,1\"/>"
                   "<linearforcefield id=\"gravity\" force=\"0,-10\"/></scene>");
    std::atexit(removeScratchRes);
}

// The level used the way the game uses it, then destroyed with an undo copy of it.
void useLevel(LevelFactory* levels, LevelModel* level, FakeGameServices& game,
              RecordingGraphics& graphics) {
    game.setCurrentLevelModel(level);
    FUZZ_CHECK(levels->getLevelName(level) == "L");
    FUZZ_CHECK(SceneFactory::instance()->getCount("L") == 1);
    Tesk::Scene* scene = level->getScene();
    FUZZ_CHECK(scene != nullptr && scene->getWorld() != nullptr);
    for (int i = 0; i < level->getStrandCount(); ++i) {
        NolpStrand* strand = level->getStrand(i);
        FUZZ_CHECK(strand->getBall1() != strand->getBall2());
        for (NolpBall* ball : {strand->getBall1(), strand->getBall2()}) {
            bool listed = false;
            for (int b = 0; b < level->getBallCount(); ++b) {
                listed = listed || level->getBall(b) == ball;
            }
            FUZZ_CHECK(listed);
            FUZZ_CHECK(ball->isInWorld());
        }
    }
    FUZZ_CHECK(level->getPipe() == nullptr || level->getPipe()->getVertexCount() >= 2);
    FUZZ_CHECK(std::isfinite(level->getViewZoom()));
    FUZZ_CHECK(level->getExitSearchDistance() == 1e8f);

    for (int i = 0; i < 3; ++i) {
        game.setGameTime(0.02f * static_cast<float>(i));
        scene->tick(false, 1.0f);
    }
    scene->draw(&graphics, true, -1e30f, 1e30f);
    scene->drawTopLayer(&graphics);

    LevelModel* copy = levels->cloneLevel(level).release();
    FUZZ_CHECK(copy != nullptr && levels->getLevelName(copy) == "L");
    FUZZ_CHECK(copy->getBallCount() == level->getBallCount());
    FUZZ_CHECK(SceneFactory::instance()->getCount("L") == 2);
    game.setCurrentLevelModel(nullptr);
    levels->destroyLevel(level);
    levels->destroyLevel(copy);
    FUZZ_CHECK(levels->getLevelCount() == 0);
    FUZZ_CHECK(!SceneFactory::instance()->isLoaded("L"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare();
    char* previous = getcwd(nullptr, 0);
    FUZZ_CHECK(previous != nullptr);
    FUZZ_CHECK(chdir(scratchFolder().c_str()) == 0);
    const std::string file = encryptedFileFromInput(data, size);
    {
        FILE* out = std::fopen("res/levels/L/L.level.bin", "wb");
        FUZZ_CHECK(out != nullptr);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    {
        FakeEnvironment env;
        env.setEncryptionKey(buildKey());
        FuzzLoader loader;
        LevelFuzzResources resources(&loader);
        RecordingGraphics graphics;
        FakeGameServices game;
        env.setResourceManager(&resources);
        FUZZ_CHECK(resources.parseResourceFile("res/idle.xml", buildKey()));
        env.setGraphics(&graphics);
        env.setTriStripFactory([](int n) { return new Tesk::OSXTriStrip(n); });
        MaterialFactory::create();
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
        std::srand(1);

        LevelFactory* levels = LevelFactory::instance();
        LevelModel* level = levels->loadLevel("L", size % 2 == 1).release();
        if (level == nullptr) {
            // A file that does not parse (the empty input among them) is no level: refused
            // unregistered, its scene given back to the cache.
            FUZZ_CHECK(levels->getLevelCount() == 0);
            FUZZ_CHECK(SceneFactory::instance()->getCount("L") == 0);
        } else {
            useLevel(levels, level, game, graphics);
        }

        LevelFactory::destroy();
        SceneFactory::destroy();
        RendererFactory::destroy();
        BallFactory::destroy();
        MaterialFactory::destroy();
    }
    FUZZ_CHECK(chdir(previous) == 0);
    free(previous);
    return 0;
}
