// The music preparer asks the sound player to get a level's music, its alternate and its loop
// sound ready, reading the level only when it applies.
#include "game/core/MusicPreparer.h"
#include "SoundTestKit.h"
#include "game/core/LevelServices.h"
#include "support/FakeEnvironment.h"
#include "support/FakeLevelServices.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kMusic = "SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1";
const char* const kAlternate = "SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE";

TEST(MusicPreparer, PreparesTheLevelsMusicItsAlternateAndItsLoopWhenItApplies) {
    FakeEnvironment env;
    TestSounds sounds;
    RecordingSoundPlayer player;
    env.setResourceManager(&sounds);
    env.setSoundPlayer(&player);
    sounds.add(kMusic);
    sounds.add(kAlternate);
    sounds.add("SOUND_PLAIN");
    FakeLevelServices level;
    level.loop = sounds.add("SOUND_LOOP");

    struct Case {
        const char* music;
        std::vector<std::string> calls;
    } cases[] = {
        {kMusic,
         {std::string("prepare ") + kMusic, std::string("prepare ") + kAlternate,
          "prepare SOUND_LOOP"}},
        {"SOUND_PLAIN", {"prepare SOUND_PLAIN", "prepare SOUND_LOOP"}},
        {"SOUND_NOT_THERE", {"prepare SOUND_LOOP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        player.calls.clear();
        const LevelServices* next = nullptr;
        MusicPreparer step([&next]() { return next; });
        EXPECT_TRUE(step.getDeleteWhenFinished());
        // The level is loaded after the step was queued: it is read when the step applies.
        level.music = c.music;
        next = &level;
        EXPECT_TRUE(step.tick());
        step.cancel(); // once only
        EXPECT_EQ(c.calls, player.calls);
    }
    player.calls.clear();
    MusicPreparer([]() -> const LevelServices* { return nullptr; }).cancel();
    EXPECT_TRUE(player.calls.empty());
}

} // namespace
