#pragma once
// Shared set-up of the particle effect tests: a fake environment (800 by 600 recording
// renderer, 50 updates per second), fake game services with settable clocks, a resource
// manager that knows a handful of stand-in images (each 32 by 16 unless made otherwise) and
// sounds by id, a sound player that records what it is asked, a scene with its camera, and
// helpers to replay the seeded random sequence.
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/core/SoundPlayer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/effects/ParticleTemplate.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"
#include "support/TestMedia.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace particletest {

using testmedia::TestImage;
using testmedia::TestSound;

// Images and sounds by id, made on demand for ids listed with addImage/addSound.
class TestResources : public Tesk::ResourceManager {
public:
    TestResources() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    TestImage* addImage(const std::string& id, int width = 32, int height = 16) {
        mImages[id].reset(new TestImage(id, width, height));
        return mImages[id].get();
    }
    TestSound* addSound(const std::string& id) {
        mSounds[id].reset(new TestSound(id));
        return mSounds[id].get();
    }
    Tesk::Image* getImage(const std::string& id) override {
        auto it = mImages.find(id);
        return it == mImages.end() ? nullptr : it->second.get();
    }
    Tesk::Sound* getSound(const std::string& id) override {
        auto it = mSounds.find(id);
        return it == mSounds.end() ? nullptr : it->second.get();
    }
    Tesk::Image* findLoadedImage(const std::string& id) override { return getImage(id); }
    Tesk::Sound* findLoadedSound(const std::string& id) override { return getSound(id); }

private:
    std::map<std::string, std::unique_ptr<TestImage>> mImages;
    std::map<std::string, std::unique_ptr<TestSound>> mSounds;
};

// Records every request as a text: "play(ID, loop, volume)", "sequence(ID ID, loop)",
// "stop(ID)".
class RecordingSoundPlayer : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* sound, bool loop, float volume) override {
        calls.push_back("play(" + sound->getPath() + ", " + (loop ? "loop" : "once") + ", " +
                        std::to_string(volume).substr(0, 3) + ")");
    }
    void playSequence(const std::vector<Tesk::Sound*>& sounds, bool loop) override {
        std::string text = "sequence(";
        for (Tesk::Sound* sound : sounds) {
            text += sound->getPath() + " ";
        }
        calls.push_back(text + (loop ? "loop)" : "once)"));
    }
    void stop(Tesk::Sound* sound) override { calls.push_back("stop(" + sound->getPath() + ")"); }

    std::vector<std::string> calls;
};

// A template with fixed values: one image, no random spread unless the test sets ranges.
inline ParticleTemplate plainTemplate(float speed = 0.0f, float moveDir = 0.0f,
                                      float lifespan = -1.0f) {
    return ParticleTemplate({"IMAGE_A"}, false, false, false, moveDir, 0.0f, speed, speed, 0.0f,
                            0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, lifespan,
                            lifespan);
}

// The next `count` values of rand() after srand(seed); srand(seed) is called again afterwards
// so that the code under test draws the same values.
inline std::vector<int> randSequence(unsigned seed, int count) {
    std::srand(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(std::rand());
    }
    std::srand(seed);
    return values;
}

// What ParticleRandom::range makes of one rand() value.
inline float rangeOf(int value, float min, float max) {
    return min + static_cast<float>(value) * (1.0f / 2147483648.0f) * (max - min);
}

class ParticleTest : public ::testing::Test {
protected:
    ParticleTest() {
        env.setGraphics(&graphics);
        env.setResourceManager(&resources);
        env.setSoundPlayer(&sounds);
        resources.addImage("IMAGE_A");
        resources.addImage("IMAGE_B");
        for (const char* id : {"IMAGE_FX_DUST1", "IMAGE_FX_DUST2", "IMAGE_FX_DUST3"}) {
            resources.addImage(id, 8, 8);
        }
        for (const char* id :
             {"SOUND_GLOBAL_SUCK_BEGIN", "SOUND_GLOBAL_SUCK_LOOP", "SOUND_GLOBAL_SUCK_END"}) {
            resources.addSound(id);
        }
    }

    FakeEnvironment env;
    RecordingGraphics graphics{800, 600};
    TestResources resources;
    RecordingSoundPlayer sounds;
    FakeGameServices game;
};

} // namespace particletest
