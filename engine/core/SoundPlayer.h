#pragma once
// Plays sounds on a fixed set of mixer channels, reached through the environment.
//
// Rules of use: a sound plays on at most one channel; playing a sound that already plays
// restarts it on its channel. Volumes are 1.0 for full; the master volume multiplies every
// channel's volume and is never below 0. A sequence chains sounds: each starts when its
// predecessor's channel finishes, with the predecessor's volume; with loop set the last one
// repeats for ever. `stop` also drops the rest of the sound's chain. The player does not own
// the sounds.
#include <vector>

namespace Tesk {

class Sound;

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound* sound, bool loop, float volume) = 0;
    virtual void playSequence(const std::vector<Sound*>& sounds, bool loop) = 0;
    virtual void stop(Sound* sound) = 0;
    virtual void stopAll() = 0;
    // Sets the volume of a playing sound; nothing when it does not play.
    virtual void setVolume(Sound* sound, float volume) = 0;
    virtual void setMasterVolume(float volume) = 0;
    virtual float getMasterVolume() = 0;
    virtual void fadeIn(Sound* sound, bool loop, float seconds) = 0;
    virtual void fadeOut(Sound* sound, float seconds) = 0;
    // Called once per fixed update.
    virtual void update() = 0;
    // Gets the sound ready to start without delay, e.g. a music loop whose level or map was just
    // chosen: a player that decodes music in the background starts on it now. Cheap; nothing
    // when it is ready already.
    virtual void prepare(Sound* sound) { (void)sound; }
    virtual bool isPlaying(Sound* sound) = 0;
};

} // namespace Tesk
