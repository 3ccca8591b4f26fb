// The music fader on the current level's music, its alternate track and its loop sound.
#include "game/core/MusicFader.h"
#include "engine/core/ResourceManager.h"
#include "game/core/LevelServices.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class Sounds : public Tesk::ResourceManager {
public:
    Sounds() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    Tesk::Sound* add(const std::string& id) {
        mSounds[id] = std::make_unique<testmedia::TestSound>(id);
        return mSounds[id].get();
    }
    Tesk::Sound* getSound(const std::string& id) override {
        auto it = mSounds.find(id);
        return it == mSounds.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<testmedia::TestSound>> mSounds;
};

class Recorder : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* s, bool loop, float) override {
        calls.push_back("play " + s->getPath() + (loop ? " loop" : ""));
    }
    void stop(Tesk::Sound* s) override { calls.push_back("stop " + s->getPath()); }
    void fadeIn(Tesk::Sound* s, bool loop, float) override {
        calls.push_back("in " + s->getPath() + (loop ? " loop" : ""));
    }
    void fadeOut(Tesk::Sound* s, float) override { calls.push_back("out " + s->getPath()); }
    std::vector<std::string> calls;
};

const char* const kMusic = "SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1";
const char* const kAlternate = "SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE";

TEST(MusicFader, FadesTheMusicItsAlternateAndTheLoopSoundAsAsked) {
    FakeEnvironment env;
    Sounds sounds;
    Recorder player;
    env.setResourceManager(&sounds);
    env.setSoundPlayer(&player);
    FakeGameServices game;
    FakeLevelServices level;
    level.music = kMusic;
    sounds.add(kMusic);
    sounds.add(kAlternate);
    level.loop = sounds.add("SOUND_LOOP");
    game.setCurrentLevelModel(&level);
    struct Case {
        bool fadeIn, loop;
        float seconds;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, 3.0f, {std::string("out ") + kMusic, std::string("out ") + kAlternate}},
        {false,
         true,
         0.0f,
         {std::string("stop ") + kMusic, std::string("stop ") + kAlternate, "stop SOUND_LOOP"}},
        {true, true, 1.0f, {std::string("in ") + kMusic + " loop", "in SOUND_LOOP loop"}},
        {true, false, -1.0f, {std::string("play ") + kMusic + " loop"}},
    };
    for (const Case& c : cases) {
        player.calls.clear();
        MusicFader fader(c.fadeIn, c.loop, c.seconds);
        EXPECT_TRUE(fader.getDeleteWhenFinished());
        EXPECT_TRUE(fader.tick());
        fader.cancel(); // once only
        EXPECT_EQ(c.calls, player.calls) << "in " << c.fadeIn << " loop " << c.loop;
    }
    // A music without an alternate; a sound the resources lack is skipped.
    level.music = "SOUND_NOT_THERE";
    player.calls.clear();
    MusicFader(false, true, 1.0f).cancel();
    EXPECT_EQ(std::vector<std::string>{"out SOUND_LOOP"}, player.calls);
    // No level: nothing.
    game.setCurrentLevelModel(nullptr);
    player.calls.clear();
    MusicFader(false, true, 1.0f).cancel();
    EXPECT_TRUE(player.calls.empty());
}

} // namespace
