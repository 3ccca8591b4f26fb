// SoundLauncher plays its sound once when reached and nothing when its script is cancelled.
#include "game/core/SoundLauncher.h"
#include "SoundTestKit.h"
#include "engine/lib/TickableQueue.h"
#include "game/core/Pause.h"
#include "support/FakeEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SoundLauncher, PlaysOnceWhenReachedAndNothingWhenCancelled) {
    FakeEnvironment env;
    TestSounds sounds;
    RecordingSoundPlayer player;
    env.setResourceManager(&sounds);
    env.setSoundPlayer(&player);
    sounds.add("SOUND_POP");
    SoundLauncher launcher("SOUND_POP");
    EXPECT_TRUE(launcher.getDeleteWhenFinished());
    EXPECT_TRUE(launcher.tick());
    // A single entry without " loop" shows one request that does not repeat.
    EXPECT_EQ(player.calls, std::vector<std::string>{"play SOUND_POP"});

    player.calls.clear();
    // The one-second pause holds the script on its first tick, so the cancel reaches a launcher
    // that has not played. Its sound is dropped, whereas a cancelled MessageSender still sends.
    TeskLib::TickableQueue script(false);
    script.add(new Pause(1.0f));
    script.add(new SoundLauncher("SOUND_POP"));
    script.tick();
    script.cancel();
    EXPECT_TRUE(player.calls.empty());
}

} // namespace
