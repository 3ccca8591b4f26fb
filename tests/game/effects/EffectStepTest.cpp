// The script steps on particle effects and flags: launching an effect into the current level,
// stopping an emitter, popping a flag in.
#include "engine/core/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "game/effects/EffectLauncher.h"
#include "game/effects/EmitStopper.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/OCDFlagPopper.h"
#include "game/effects/SimpleParticleEffect.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeLevelServices.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TEST(EffectLauncher, HandsTheEffectToTheLevelSceneOrDeletesItWithoutALevel) {
    FakeEnvironment env;
    FakeGameServices game;
    FakeLevelServices level;
    Tesk::Scene scene("level", false);
    level.scene = &scene;
    game.setCurrentLevelModel(&level);
    // The raw pointer is kept only to look the effect up later; the successful tick hands
    // ownership to the scene.
    auto* effect = new SimpleParticleEffect("fx", 0, 0.0f);
    {
        // The launcher is destroyed before the scene is searched, so the effect has to stay listed
        // after its step is gone.
        EffectLauncher launcher(effect);
        EXPECT_TRUE(launcher.tick());
    }
    const auto& objects = scene.getObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), effect), objects.end());
    // Without a level the effect goes with the step (the leak checker would tell otherwise).
    game.setCurrentLevelModel(nullptr);
    EffectLauncher orphan(new SimpleParticleEffect("fx2", 0, 0.0f));
    // There is no tick here, so cancelling and destroying the launcher must dispose of the effect.
    orphan.cancel();
}

TEST(EmitStopper, SwitchesEmissionOffOnce) {
    // The effect lives on the stack, so the stopper must not take ownership of it.
    SimpleParticleEffect effect("fx", 0, 0.0f);
    effect.setEmitting(true);
    EmitStopper stopper(&effect);
    EXPECT_TRUE(stopper.tick());
    EXPECT_FALSE(effect.isEmitting());
    // Switched on again by hand, so that a second application by cancel would show as false below.
    effect.setEmitting(true);
    stopper.cancel(); // applied already
    EXPECT_TRUE(effect.isEmitting());
}

// Answers every id with the one sound it owns and records the id, so it must outlive whoever holds
// that pointer.
class FlagSounds : public Tesk::ResourceManager {
public:
    FlagSounds() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    Tesk::Sound* getSound(const std::string& id) override {
        requested.push_back(id);
        return &sound;
    }
    testmedia::TestSound sound{"flag"};
    std::vector<std::string> requested;
};

// Checks the arguments inside each call, so an unexpected loop or volume fails even when the count
// is right.
class CountingPlayer : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound*, bool loop, float volume) override {
        ++plays;
        EXPECT_FALSE(loop);
        EXPECT_FLOAT_EQ(volume, 1.0f);
    }
    int plays = 0;
};

TEST(OCDFlagPopper, GrowsThroughItsTableOver13TicksWithOneSound) {
    FakeEnvironment env;
    FlagSounds sounds;
    CountingPlayer player;
    env.setResourceManager(&sounds);
    env.setSoundPlayer(&player);
    // Starts at full scale, so the 0.15 expected after the first tick shows that the table value
    // replaces the scale.
    ImageDrawable flag(nullptr, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    OCDFlagPopper popper(&flag);
    EXPECT_TRUE(popper.getDeleteWhenFinished());
    // Overshoots to 1.2 on the tenth tick, then settles through 1.12 and 1.05 to 1.0 on the 13th.
    const float expected[] = {0.15f, 0.3f,  0.45f, 0.6f,  0.75f, 0.9f, 1.03f,
                              1.1f,  1.15f, 1.2f,  1.12f, 1.05f, 1.0f};
    for (float scale : expected) {
        // Still false on the 13th tick, although the flag has its final size by then.
        EXPECT_FALSE(popper.tick());
        EXPECT_FLOAT_EQ(flag.getScaleX(), scale);
        EXPECT_FLOAT_EQ(flag.getScaleY(), scale);
    }
    EXPECT_TRUE(popper.tick()); // the 14th
    EXPECT_EQ(player.plays, 1);
    EXPECT_EQ(sounds.requested, std::vector<std::string>{"SOUND_GLOBAL_OCD_FLAG"});

    // Cancelled before its first tick: full size at once, silent.
    ImageDrawable other(nullptr, 255, 0xFFFFFF, 0.0f, 0.1f, 0.1f);
    // The flag starts at 0.1, so the 1.0 below can only come from cancel.
    OCDFlagPopper skipped(&other);
    skipped.cancel();
    EXPECT_FLOAT_EQ(other.getScaleX(), 1.0f);
    EXPECT_TRUE(skipped.tick());
    // The player is shared with the first popper, so an unchanged count of 1 means the cancelled
    // one played nothing.
    EXPECT_EQ(player.plays, 1);
}

} // namespace
