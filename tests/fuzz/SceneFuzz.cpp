// Scene files: the input is one scene file (see encryptedFileFromInput), loaded through the
// scene cache from the scratch folder as a level's scene is: decrypted, parsed, built into a
// template with its physics world. The scene is then used the way a level uses it: copied
// through the cache, stepped, drawn, and both copies given back, after which the name must be
// unloaded. Images and texts exist for ids starting with "IMAGE" and "TEXT"; fonts never (the
// blank font stands in); the material "rock" exists.
#include "FuzzSupport.h"

#include "engine/core/OSXTriStrip.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "game/core/MaterialFactory.h"
#include "game/levels/SceneFactory.h"
#include "physics/Material.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include <memory>
#include <ode/ode.h>
#include <string>

namespace {

class FuzzResources : public Tesk::ResourceManager {
public:
    FuzzResources()
        : Tesk::ResourceManager(nullptr, nullptr, "", ""), mImage(mLoader.createImage("fuzz")) {
        mImage->load();
    }
    ~FuzzResources() override { mImage->release(); }
    Tesk::Image* getImage(const std::string& id) override {
        return id.compare(0, 5, "IMAGE") == 0 ? mImage.get() : nullptr;
    }
    Tesk::Image* findLoadedImage(const std::string& id) override { return getImage(id); }
    bool hasString(const std::string& id) override { return id.compare(0, 4, "TEXT") == 0; }
    Tesk::UString getString(const std::string& id) override {
        return Tesk::UString(("text " + id).c_str());
    }
    bool parseResourceFile(const std::string&, const unsigned char*) override { return true; }
    bool loadResourceGroup(const std::string&) override { return true; }
    void unloadResourceGroup(const std::string&) override {}

private:
    FuzzLoader mLoader;
    std::unique_ptr<Tesk::Image> mImage;
};

struct OdeOnce {
    OdeOnce() { dInitODE2(0); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static OdeOnce ode;
    clearScratch();
    FakeEnvironment env;
    FuzzResources resources;
    RecordingGraphics graphics;
    FakeGameServices game;
    env.setResourceManager(&resources);
    env.setGraphics(&graphics);
    env.setTriStripFactory([](int n) { return new Tesk::OSXTriStrip(n); });
    MaterialFactory::create();
    MaterialFactory::instance()->addMaterial("rock",
                                             new PhysTesk::Material(0.5f, 0.2f, 1.0f, 0.0f));
    SceneFactory::create();
    SceneFactory* factory = SceneFactory::instance();

    const std::string file = encryptedFileFromInput(data, size);
    writeScratchFile("fuzz.scene.bin", file.data(), file.size());
    Tesk::Scene* scene = factory->getScene("fuzz", scratchFolder().c_str());
    FUZZ_CHECK(scene != nullptr);
    FUZZ_CHECK(scene->getWorld() != nullptr);
    FUZZ_CHECK(factory->getCount("fuzz") == 1);

    TeskLib::CloneMap map;
    Tesk::Scene* copy = factory->cloneScene(scene, &map);
    FUZZ_CHECK(factory->getCount("fuzz") == 2);
    FUZZ_CHECK(copy->getObjects().size() == scene->getObjects().size());
    FUZZ_CHECK(copy->getWorld()->getBodyCount() == scene->getWorld()->getBodyCount());
    for (int i = 0; i < 3; ++i) {
        game.setGameTime(0.02f * static_cast<float>(i));
        copy->tick(false, 1.0f);
    }
    copy->draw(&graphics, true, -1e30f, 1e30f);
    copy->drawTopLayer(&graphics);

    factory->releaseScene(copy);
    factory->releaseScene(scene);
    FUZZ_CHECK(!factory->isLoaded("fuzz"));
    SceneFactory::destroy();
    MaterialFactory::destroy();
    return 0;
}
