// The SDL_mixer sound player on the dummy audio driver: chains, restarts, volumes, fades,
// stopping, pausing, and the path without any audio driver.
#include "engine/platform/LinuxSoundPlayer.h"

#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxSound.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Tesk::LinuxSound;
using Tesk::LinuxSoundPlayer;
using Tesk::Sound;

namespace {

const std::string kSounds = std::string(ZV_TEST_DATA_DIR) + "/sounds/";

// Polls until the condition holds; the dummy driver plays in real time, so chains take about
// as long as their sounds (a fraction of a second here). The limit only ends a test that has
// already gone wrong.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (condition()) {
            return true;
        }
        SDL_Delay(5);
    }
    return condition();
}

// The bytes of sound the mixer has produced, counted by a post-mix hook: waiting for an amount
// of sound lasts as long as the mixer needs to play it, however loaded the machine is.
std::atomic<long> gMixedBytes{0};

// The mixer volume a watched chunk was heard at, read by the same hook: a sound shorter than the
// test thread's sleep on a loaded machine may start and end between two of its polls, but the
// mixer always plays at least one buffer of it.
std::atomic<Mix_Chunk*> gWatchedChunk{nullptr};
std::atomic<int> gWatchedVolume{-1};
constexpr int kChannels = 16;

void countMixed(void*, Uint8*, int length) {
    gMixedBytes += length;
    if (Mix_Chunk* watched = gWatchedChunk.load()) {
        for (int channel = 0; channel < kChannels; ++channel) {
            if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == watched) {
                gWatchedVolume = Mix_Volume(channel, -1);
            }
        }
    }
}

// Waits until the mixer has produced `ms` milliseconds more of sound.
void waitForSound(int ms) {
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    const long target = gMixedBytes.load() + static_cast<long>(frequency) * ms / 1000 * channels *
                                                 static_cast<long>((format & 0xFF) / 8);
    ASSERT_TRUE(waitFor([&] { return gMixedBytes.load() >= target; })) << ms << " ms of sound";
}

std::unique_ptr<LinuxSound> loadSound(const std::string& name) {
    auto sound = std::make_unique<LinuxSound>(nullptr, name);
    Mix_Chunk* chunk = Mix_LoadWAV((kSounds + name + ".ogg").c_str());
    EXPECT_NE(chunk, nullptr) << Mix_GetError();
    sound->setChunk(chunk);
    return sound;
}

class LinuxSoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        player = std::make_unique<LinuxSoundPlayer>(kChannels, 512);
        ASSERT_EQ(player->getChannelCount(), kChannels);
        Mix_SetPostMix(&countMixed, nullptr);
        begin = loadSound("begin");
        loop = loadSound("loop");
        shortSound = loadSound("short");
    }

    void TearDown() override {
        // Sounds first: freeing a chunk stops it on the player.
        begin.reset();
        loop.reset();
        shortSound.reset();
        extra.clear();
        Mix_SetPostMix(nullptr, nullptr);
        gWatchedChunk = nullptr;
        player.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int mixerVolumeOf(Sound* sound) { return Mix_Volume(player->getChannel(sound), -1); }

    FakeEnvironment env;
    std::unique_ptr<LinuxSoundPlayer> player;
    std::unique_ptr<LinuxSound> begin;
    std::unique_ptr<LinuxSound> loop;
    std::unique_ptr<LinuxSound> shortSound;
    std::vector<std::unique_ptr<LinuxSound>> extra;
};

TEST_F(LinuxSoundPlayerTest, MixerVolumeFollowsChannelAndMasterVolume) {
    struct Case {
        float master;
        float volume;
        int mixer;
    } cases[] = {
        {1.0f, 1.0f, 128}, {1.0f, 0.5f, 64}, {1.0f, 0.999f, 127}, {2.0f, 0.75f, 128},
        {0.5f, 0.5f, 32},  {1.0f, -0.5f, 0}, {1.0f, 1.5f, 128},   {0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        player->setMasterVolume(c.master);
        player->play(loop.get(), true, c.volume);
        ASSERT_TRUE(player->isPlaying(loop.get()));
        EXPECT_EQ(mixerVolumeOf(loop.get()), c.mixer) << c.master << " x " << c.volume;
        EXPECT_FLOAT_EQ(player->getChannelVolume(player->getChannel(loop.get())), c.volume);
    }
}

TEST_F(LinuxSoundPlayerTest, MasterVolumeIsNeverNegativeAndReappliesToBusyChannels) {
    player->setMasterVolume(-1.0f);
    EXPECT_EQ(player->getMasterVolume(), 0.0f);
    player->setMasterVolume(2.0f);
    EXPECT_EQ(player->getMasterVolume(), 2.0f);

    player->setMasterVolume(1.0f);
    player->play(loop.get(), true, 0.5f);
    EXPECT_EQ(mixerVolumeOf(loop.get()), 64);
    player->setMasterVolume(0.5f);
    EXPECT_EQ(mixerVolumeOf(loop.get()), 32);
    player->setVolume(loop.get(), 1.0f);
    EXPECT_EQ(mixerVolumeOf(loop.get()), 64);
}

TEST_F(LinuxSoundPlayerTest, BeginThenLoopSequenceChainsIntoALoopingSound) {
    player->playSequence({begin.get(), loop.get()}, true);
    ASSERT_TRUE(player->isPlaying(begin.get()));
    EXPECT_FALSE(player->isPlaying(loop.get()));
    EXPECT_EQ(mixerVolumeOf(begin.get()), 128);
    EXPECT_EQ(player->getSuccessor(begin.get()), loop.get());

    ASSERT_TRUE(waitFor([&] { return player->isPlaying(loop.get()); }));
    EXPECT_FALSE(player->isPlaying(begin.get()));
    EXPECT_EQ(player->getSuccessor(begin.get()), nullptr);
    // The loop sound lasts 0.25 s; it must still play well after that.
    waitForSound(700);
    int channel = player->getChannel(loop.get());
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Mix_Playing(channel), 1);
    EXPECT_FALSE(env.logContains("Warning"));
}

TEST_F(LinuxSoundPlayerTest, ChainedSoundTakesThePredecessorsVolume) {
    gWatchedVolume = -1;
    gWatchedChunk = shortSound->getChunk();
    player->playSequence({begin.get(), shortSound.get()}, false);
    player->setVolume(begin.get(), 0.5f);
    ASSERT_TRUE(waitFor([&] { return gWatchedVolume.load() >= 0; })) << "the successor was heard";
    EXPECT_EQ(gWatchedVolume.load(), 64);
    // Not looping: it ends by itself.
    EXPECT_TRUE(waitFor([&] { return !player->isPlaying(shortSound.get()); }));
}

TEST_F(LinuxSoundPlayerTest, RegressionRestartOnOwnChannelKeepsTheChain) {
    player->playSequence({begin.get(), loop.get()}, true);
    int channel = player->getChannel(begin.get());
    ASSERT_GE(channel, 0);

    // The mixer reports the busy channel finished from inside the restart.
    player->play(begin.get(), false, 0.5f);
    EXPECT_EQ(player->getChannel(begin.get()), channel);
    EXPECT_EQ(mixerVolumeOf(begin.get()), 64);
    EXPECT_EQ(player->getSuccessor(begin.get()), loop.get());
    EXPECT_FALSE(player->isPlaying(loop.get()));

    ASSERT_TRUE(waitFor([&] { return player->isPlaying(loop.get()); }));
    EXPECT_EQ(mixerVolumeOf(loop.get()), 64);
    EXPECT_FALSE(env.logContains("Warning"));
}

TEST_F(LinuxSoundPlayerTest, StoppingTheFirstSoundOfASequenceEndsTheChain) {
    player->playSequence({begin.get(), loop.get()}, true);
    player->stop(begin.get());
    EXPECT_FALSE(player->isPlaying(begin.get()));
    EXPECT_EQ(player->getSuccessor(begin.get()), nullptr);
    waitForSound(400);
    EXPECT_FALSE(player->isPlaying(loop.get()));
    EXPECT_FALSE(env.logContains("Warning"));
}

TEST_F(LinuxSoundPlayerTest, StoppingTheSecondOfThreeWhileTheFirstPlaysPlaysItOnceAndNotTheThird) {
    // The third would loop once started, so a wrong start could not end before it is seen.
    player->playSequence({begin.get(), loop.get(), shortSound.get()}, true);
    player->stop(loop.get());
    EXPECT_TRUE(player->isPlaying(begin.get()));
    EXPECT_EQ(player->getSuccessor(begin.get()), loop.get());
    EXPECT_EQ(player->getSuccessor(loop.get()), nullptr);

    ASSERT_TRUE(waitFor([&] { return player->isPlaying(loop.get()); }));
    EXPECT_FALSE(player->isPlaying(begin.get()));
    // Played once: it ends by itself.
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(loop.get()); }));
    // The mixer's finished call clears the channel and starts a successor under the audio lock
    // that isPlaying takes: seeing the second sound end means any successor has started by now.
    EXPECT_FALSE(player->isPlaying(shortSound.get()));
    // And no entry is left that could start anything later.
    EXPECT_EQ(player->getSuccessor(begin.get()), nullptr);
    EXPECT_EQ(player->getSuccessor(loop.get()), nullptr);
}

TEST_F(LinuxSoundPlayerTest, RegressionFreeingAChainedSoundLeavesNoEntryBehind) {
    player->playSequence({begin.get(), loop.get()}, true);
    loop->destroy(true);
    EXPECT_EQ(player->getSuccessor(begin.get()), nullptr);
    Sound* gone = loop.get();
    loop.reset();
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(begin.get()); }));
    waitForSound(100);
    EXPECT_FALSE(player->isPlaying(gone));
}

TEST_F(LinuxSoundPlayerTest, StopAllHaltsEveryChannelAndForgetsChains) {
    player->playSequence({begin.get(), loop.get()}, true);
    player->play(shortSound.get(), true, 1.0f);
    player->stopAll();
    EXPECT_FALSE(player->isPlaying(begin.get()));
    EXPECT_FALSE(player->isPlaying(shortSound.get()));
    EXPECT_EQ(player->getSuccessor(begin.get()), nullptr);
    EXPECT_EQ(Mix_Playing(-1), 0);
    waitForSound(300);
    EXPECT_FALSE(player->isPlaying(loop.get()));
}

TEST_F(LinuxSoundPlayerTest, AllChannelsBusyRefusesTheNextStart) {
    for (int i = 0; i < 16; ++i) {
        extra.push_back(loadSound("loop"));
        player->play(extra.back().get(), true, 1.0f);
        EXPECT_EQ(player->getChannel(extra.back().get()), i);
    }
    player->play(shortSound.get(), false, 1.0f);
    EXPECT_FALSE(player->isPlaying(shortSound.get()));
    EXPECT_EQ(env.countLogLines("Warning: no free sound channel available!\n"), 1);
    for (auto& sound : extra) {
        EXPECT_TRUE(player->isPlaying(sound.get()));
    }
}

TEST_F(LinuxSoundPlayerTest, FadeInStartsSilentAndRisesToFullVolume) {
    // The mixer is held while the start is checked: on a loaded machine it could otherwise
    // finish the fade before the test looks.
    SDL_LockAudio();
    player->fadeIn(loop.get(), true, 1.0f);
    const int channel = player->getChannel(loop.get());
    const int fading = Mix_FadingChannel(channel);
    const int volume = Mix_Volume(channel, -1);
    SDL_UnlockAudio();
    ASSERT_GE(channel, 0);
    EXPECT_EQ(fading, MIX_FADING_IN);
    EXPECT_FLOAT_EQ(player->getChannelVolume(channel), 1.0f);
    EXPECT_LT(volume, 128);
    ASSERT_TRUE(waitFor([&] { return Mix_FadingChannel(channel) == MIX_NO_FADING; }));
    EXPECT_EQ(Mix_Volume(channel, -1), 128);
    EXPECT_TRUE(player->isPlaying(loop.get()));
}

TEST_F(LinuxSoundPlayerTest, FadeOutEndsTheSoundAndStartsItsSuccessor) {
    player->playSequence({loop.get(), shortSound.get()}, false);
    SDL_LockAudio(); // the fade must not end before it is seen
    player->fadeOut(loop.get(), 0.05f);
    const int fading = Mix_FadingChannel(player->getChannel(loop.get()));
    SDL_UnlockAudio();
    EXPECT_EQ(fading, MIX_FADING_OUT);
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(shortSound.get()); }));
    EXPECT_FALSE(player->isPlaying(loop.get()));
    // The successor takes the stored volume, not the faded one.
    EXPECT_EQ(mixerVolumeOf(shortSound.get()), 128);
}

TEST_F(LinuxSoundPlayerTest, RegressionFadeOutWhileMutedStillEndsTheSound) {
    player->setMasterVolume(0.0f);
    player->play(loop.get(), true, 1.0f);
    player->playSequence({begin.get(), shortSound.get()}, false);
    player->fadeOut(loop.get(), 0.05f);
    player->fadeOut(begin.get(), 0.05f);
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(loop.get()); }));
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(shortSound.get()); }));
}

TEST_F(LinuxSoundPlayerTest, FadeOutOfASilentSoundOnlyWarns) {
    player->fadeOut(loop.get(), 1.0f);
    EXPECT_EQ(env.countLogLines("Warning: attempt to fade-out a sound that is not playing!\n"), 1);
    EXPECT_FALSE(player->isPlaying(loop.get()));
}

TEST_F(LinuxSoundPlayerTest, PausesNestAndResumeRestartsAfterTheLast) {
    player->play(loop.get(), true, 1.0f);
    int channel = player->getChannel(loop.get());
    player->pause();
    player->pause();
    EXPECT_EQ(Mix_Paused(channel), 1);
    player->resume();
    EXPECT_EQ(Mix_Paused(channel), 1);
    player->resume();
    EXPECT_EQ(Mix_Paused(channel), 0);
    EXPECT_EQ(player->getPauseCount(), 0);
    EXPECT_TRUE(player->isPlaying(loop.get()));
}

TEST_F(LinuxSoundPlayerTest, BadStartsWarnAndChangeNothing) {
    LinuxSound notLoaded(nullptr, "res/sounds/missing");
    Tesk::ResourceManager resources(nullptr, nullptr, "", "");
    env.setResourceManager(&resources);
    env.setSoundPlayer(player.get());
    player->play(nullptr, false, 1.0f);
    // An id the resources lack reaches the player as a missing sound.
    Tesk::Environment::playSound("SOUND_NONE", false, 1.0f);
    Tesk::Environment::stopSound("SOUND_NONE");
    player->play(&notLoaded, false, 1.0f);
    player->playSequence({}, true);
    EXPECT_EQ(env.countLogLines("Warning: NULL sound passed to SoundPlayer::playSound()\n"), 2);
    EXPECT_EQ(env.countLogLines("Warning: NULL sound passed to SoundPlayer::stop()\n"), 1);
    EXPECT_EQ(env.countLogLines(
                  "Warning: tried to play sound \"res/sounds/missing\" which is not loaded!\n"),
              1);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(LinuxSoundPlayerTest, RegressionSoundTheMixerRefusesIsNotRecordedOnAChannel) {
    // A chunk shorter than one sample frame is refused by the mixer.
    static Uint8 noSamples[4] = {};
    LinuxSound empty(nullptr, "empty");
    empty.setChunk(Mix_QuickLoad_RAW(noSamples, 0));
    ASSERT_NE(empty.getChunk(), nullptr);
    player->play(&empty, true, 1.0f);
    EXPECT_FALSE(player->isPlaying(&empty));
    EXPECT_TRUE(env.logContains("Warning: could not start sound \"empty\""));
    player->play(loop.get(), true, 1.0f);
    EXPECT_EQ(player->getChannel(loop.get()), 0);
}

// The configuration's counts went to SDL_mixer unchecked: a huge channel count made it allocate
// without limit, and a buffer size above 16 bits was cut short by SDL.
TEST(LinuxSoundPlayerLimitsTest, RegressionConfiguredCountsAreBoundedWithAWarning) {
    FakeEnvironment env;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    {
        LinuxSoundPlayer player(1 << 30, 1 << 20);
        EXPECT_EQ(player.getChannelCount(), LinuxSoundPlayer::MAX_CHANNELS);
        EXPECT_EQ(env.countLogLines("WARNING: LinuxSoundPlayer: 1073741824 channels asked for, "
                                    "using 256"),
                  1);
        EXPECT_EQ(env.countLogLines("WARNING: LinuxSoundPlayer: a buffer of 1048576 samples"), 1);
        EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(LinuxSoundPlayerNoDriverTest, WithoutAudioDriverItLogsAndKeepsGoing) {
    FakeEnvironment env;
    // A chunk made while a mixer was open stays usable as data after it closed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512), 0);
    LinuxSound sound(nullptr, "begin");
    sound.setChunk(Mix_LoadWAV((kSounds + "begin.ogg").c_str()));
    ASSERT_NE(sound.getChunk(), nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    {
        LinuxSoundPlayer player(16, 512);
        EXPECT_EQ(player.getChannelCount(), 0);
        EXPECT_TRUE(env.logContains("No audio driver present!\n"));
        EXPECT_TRUE(env.logContains("LinuxSoundPlayer couldn't open audio mixer!\n"));

        player.play(&sound, false, 1.0f);
        player.playSequence({&sound, &sound}, true);
        EXPECT_EQ(env.countLogLines("Warning: no free sound channel available!\n"), 2);
        EXPECT_FALSE(player.isPlaying(&sound));
        player.setMasterVolume(0.5f);
        EXPECT_EQ(player.getMasterVolume(), 0.5f);
        player.pause();
        player.resume();
        player.stop(&sound);
        player.stopAll();
        player.fadeOut(&sound, 1.0f);
        player.update();
    }
    EXPECT_EQ(LinuxSoundPlayer::instance(), nullptr);
}

TEST(LinuxSoundPlayerNoDriverTest, ResumeWithoutPauseAndSecondPlayerAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    FakeEnvironment env;
    LinuxSoundPlayer player(16, 512);
    ZV_EXPECT_ASSERT(player.resume());
    ZV_EXPECT_ASSERT(LinuxSoundPlayer second(4, 512));
}

} // namespace
