#pragma once
// The sound player over SDL_mixer: one sound per mixer channel, chains of sounds, fades, a
// master volume and a counted pause for the window focus.
//
// Rules of use:
// - One player per process (asserted); SDL's audio subsystem should be started before it is
//   built. Without an audio driver or mixer it still exists with 0 channels: starts log
//   "no free sound channel" and everything else does nothing at the mixer.
// - Every operation but update holds the SDL audio lock, so SDL_mixer's channel-finished
//   callback (audio thread, or the caller's thread inside a halt or a restart) never runs in
//   the middle of one. The callback starts a finished sound's successor through play.
// - A sound is recorded on a channel only when the mixer really started it. Stopping a sound
//   halts it and drops its chain from it on; an entry that starts it after another sound stays,
//   so it still plays in its turn. Freeing or deleting it (LinuxSound calls forget) also drops
//   every entry that would start it later.
// - pause and resume nest: two pauses need two resumes.
// - A music loop still being decoded (see LinuxSound) is not started at once: its start waits,
//   and update starts it when its samples have arrived. Meanwhile it counts as playing; stop,
//   fade-out and volume act on the waiting start. Chains wait for their sounds' decoding, since
//   their later sounds start from the mixer's callback. Main thread only, like the rest.
// - Sound effects are decoded on a second worker of their own (the effects decoder), handed to
//   it by the resource loader. A start of an effect still being decoded blocks until its
//   samples are there: effects are short and only queue behind other effects, never behind a
//   music loop, so the wait is brief, and a click sounds with the click, not a frame later.
#include "engine/core/SoundPlayer.h"
#include "engine/lib/Singleton.h"

#include <map>
#include <memory>
#include <vector>

namespace Tesk {

class MusicDecoder;

class LinuxSoundPlayer
    : public SoundPlayer,
      public TeskLib::Singleton<LinuxSoundPlayer, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    static constexpr int MIXER_FREQUENCY = 44100;
    static constexpr int MIXER_FULL_VOLUME = 128;
    // The counts come from the configuration file: more channels than this, or a buffer outside
    // 1 to MAX_BUFFER_SIZE samples (SDL keeps the size in 16 bits), are brought into range with
    // a warning.
    static constexpr int MAX_CHANNELS = 256;
    static constexpr int MAX_BUFFER_SIZE = 32768;

    LinuxSoundPlayer(int wantedChannels, int bufferSize);
    ~LinuxSoundPlayer() override;

    // instance(): the one player, owned by the environment (or a test); null when none exists.

    void play(Sound* sound, bool loop, float volume) override;
    void playSequence(const std::vector<Sound*>& sounds, bool loop) override;
    void stop(Sound* sound) override;
    void stopAll() override;
    void setVolume(Sound* sound, float volume) override;
    void setMasterVolume(float volume) override;
    float getMasterVolume() override;
    void fadeIn(Sound* sound, bool loop, float seconds) override;
    void fadeOut(Sound* sound, float seconds) override;
    // Starts the waiting starts whose music has been decoded.
    void update() override;
    // Starts decoding a music loop in the background.
    void prepare(Sound* sound) override;
    bool isPlaying(Sound* sound) override;

    void playSound(Sound* sound, float volume, bool loop, float fadeInSeconds);
    // Stops the sound and drops every chain entry that names it: for a sound whose chunk is
    // freed or which is deleted.
    void forget(Sound* sound);
    // The channel that holds the sound, or -1; the sound must not be null.
    int getChannel(Sound* sound);
    // Stores the channel's volume and sets the mixer's volume from it and the master volume.
    void setVolume(int channel, float volume);
    void pause();
    void resume();

    int getChannelCount() const { return mChannelCount; }
    int getPauseCount() const { return mPauseCount; }
    // The volume last set for the channel's sound, before the master volume.
    float getChannelVolume(int channel);
    // The mixer volume (0 to 128) that a channel volume gives at the current master volume.
    int mixerVolume(float volume) const;
    // The sound that `sound` starts when it ends, or null.
    Sound* getSuccessor(Sound* sound);
    // Whether the sound's start waits for its decoding.
    bool isWaitingToStart(Sound* sound);
    // The decoder of sound effects; null without an open mixer. Its submit may be called from
    // the thread that loads resources.
    MusicDecoder* getEffectsDecoder() { return mEffectsDecoder.get(); }

private:
    struct Successor {
        Sound* sound;
        bool loop;
    };
    struct WaitingStart {
        float volume;
        bool loop;
        float fadeInSeconds;
    };

    static void channelFinishedCallback(int channel);
    void channelFinished(int channel);
    // Drops the successor entries from the sound on.
    void forgetChain(Sound* sound);
    // Halts the sound's channel, if it has one.
    void halt(Sound* sound);
    // Starts the sound now, or records its start to be made when its decoding has finished.
    void startOrWait(Sound* sound, float volume, bool loop, float fadeInSeconds);

    int mChannelCount;
    float mMasterVolume;
    std::vector<Sound*> mChannelSounds;
    std::vector<float> mChannelVolumes;
    std::map<Sound*, Successor> mSuccessors;
    std::map<Sound*, WaitingStart> mWaitingStarts;
    std::unique_ptr<MusicDecoder> mDecoder;
    std::unique_ptr<MusicDecoder> mEffectsDecoder;
    int mPauseCount;
    // The channel a start is being issued on: SDL_mixer reports a busy channel as finished
    // synchronously from inside the start, which must not end the restarted sound's chain.
    int mStartingChannel;
};

} // namespace Tesk
