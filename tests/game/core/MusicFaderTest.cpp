// The music fader on the current level's music, its alternate track and its loop sound.
#include "game/core/MusicFader.h"
#include "SoundTestKit.h"
#include "game/core/LevelServices.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kMusic = "SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1";
const char* const kAlternate = "SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE";

TEST(MusicFader, FadesTheMusicItsAlternateAndTheLoopSoundAsAsked) {
    FakeEnvironment env;
    TestSounds sounds;
    RecordingSoundPlayer player;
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
    // Only one of a music and its alternate plays: the silent one is left alone, as is a loop
    // that has ended, while a stop still goes to all of them.
    player.silent = {kAlternate, "SOUND_LOOP"};
    player.calls.clear();
    MusicFader(false, true, 1.0f).cancel();
    EXPECT_EQ(std::vector<std::string>{std::string("out ") + kMusic}, player.calls);
    player.calls.clear();
    MusicFader(false, true, 0.0f).cancel();
    EXPECT_EQ(3u, player.calls.size());
    player.silent.clear();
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
