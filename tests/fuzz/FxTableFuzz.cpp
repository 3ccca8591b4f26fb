// The effects table (properties/fx.xml): the input is the table's text, read by the factory's
// table reader; every effect the table then holds is made, added to a scene, ticked and drawn
// for a while, so that whatever a damaged table lets through is exercised too. An input that
// starts with 'F' goes through the encrypted file instead (the rest encrypted with the data
// key and read by EffectsFactory::create).
#include "FuzzSupport.h"

#include "engine/core/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/SimpleParticleEffect.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    RecordingGraphics graphics;
    env.setGraphics(&graphics);
    FuzzLoader loader;
    Tesk::ResourceManager resources(&loader, nullptr, "", "");
    env.setResourceManager(&resources);
    FakeGameServices game;
    clearScratch();
    const bool file = size > 0 && data[0] == 'F';
    if (file) {
        const std::string bytes = encryptWithBuildKey(data + 1, size - 1);
        writeScratchFile("fx.xml.bin", bytes.data(), bytes.size());
        EffectsFactory::create(scratchFolder() + "/fx.xml");
    } else {
        EffectsFactory::create(scratchFolder() + "/none");
        const std::string text(reinterpret_cast<const char*>(data), size);
        EffectsFactory::instance()->readTable(text.c_str(), "fuzz input");
    }
    {
        Tesk::Scene scene("fuzz", false);
        for (const std::string& name : EffectsFactory::instance()->getTemplateNames()) {
            Effect* effect = EffectsFactory::instance()->createEffect("", name, 0.0f);
            FUZZ_CHECK(effect != nullptr);
            if (SimpleParticleEffect* simple = dynamic_cast<SimpleParticleEffect*>(effect)) {
                simple->setInitialCount(5);
            }
            scene.addObject(effect);
        }
        for (int tick = 1; tick <= 20; ++tick) {
            game.setGameTime(tick * 0.02f);
            scene.tick(false, 1.0f);
        }
        scene.draw(&graphics, true, -1e9f, 1e9f);
        FUZZ_CHECK(graphics.getTransformDepth() == 0);
    }
    EffectsFactory::destroy();
    return 0;
}
