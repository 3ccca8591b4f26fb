#pragma once
// Stand-in media for logic tests that need images and sounds without files or a window:
// TestImage (a picture of a fixed size that always initialises), TestSound, and
// QuietSoundPlayer, a sound player that does nothing; recorders derive from it and override
// only the calls they record.
#include "engine/core/Image.h"
#include "engine/core/Sound.h"
#include "engine/core/SoundPlayer.h"

#include <string>
#include <vector>

namespace testmedia {

class TestImage : public Tesk::Image {
public:
    TestImage(const std::string& path, int width, int height)
        : TestImage(nullptr, path, width, height) {}
    TestImage(Tesk::ResourceLoader* loader, const std::string& path, int width, int height)
        : Tesk::Image(loader, path), mWidth(width), mHeight(height) {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
    int getWidth() const override { return mWidth; }
    int getHeight() const override { return mHeight; }

private:
    int mWidth;
    int mHeight;
};

class TestSound : public Tesk::Sound {
public:
    explicit TestSound(const std::string& path) : Tesk::Sound(nullptr, path) {}
    TestSound(Tesk::ResourceLoader* loader, const std::string& path) : Tesk::Sound(loader, path) {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
};

class QuietSoundPlayer : public Tesk::SoundPlayer {
public:
    void play(Tesk::Sound*, bool, float) override {}
    void playSequence(const std::vector<Tesk::Sound*>&, bool) override {}
    void stop(Tesk::Sound*) override {}
    void stopAll() override {}
    void setVolume(Tesk::Sound*, float) override {}
    void setMasterVolume(float) override {}
    float getMasterVolume() override { return 1.0f; }
    void fadeIn(Tesk::Sound*, bool, float) override {}
    void fadeOut(Tesk::Sound*, float) override {}
    void update() override {}
    bool isPlaying(Tesk::Sound*) override { return false; }
};

} // namespace testmedia
