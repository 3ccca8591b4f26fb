/*
 * Starts, stops, fades and chains sounds on SDL_mixer channels. A plain start goes through
 * startOrWait, which passes a decoded sound on to playSound and parks an undecoded one in
 * mWaitingStarts until update finds its samples ready. A sequence instead decodes its sounds up
 * front and fills mSuccessors; each time the mixer reports a finished channel, channelFinished
 * takes the next entry and starts it. Both paths meet in playSound, which records the sound in
 * mChannelSounds, the table that getChannel, volume and stopping rely on. The audio lock keeps the
 * mixer's callback out while these tables change.
 */
#include "engine/platform/LinuxSoundPlayer.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxSound.h"
#include "engine/platform/MusicDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace Tesk {

namespace {

// SDL's audio lock is re-entrant for the thread that holds it, so the callback (which runs
// with it held) may call back into the player.
class AudioLock {
public:
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    // Not copyable: a copy would unlock a second time for a single lock.
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// Converts to whole milliseconds, cutting off fractions: 1.5 gives 1500 and 0.0004 gives 0. The
// negated test also sends NaN to 0, and the upper bound keeps the product within an int, where the
// cast would otherwise be undefined.
int toMilliseconds(float seconds) {
    if (!(seconds > 0.0f)) {
        return 0;
    }
    if (seconds > 2000000.0f) {
        return 2000000000;
    }
    return static_cast<int>(seconds * 1000.0f);
}

} // namespace

LinuxSoundPlayer::LinuxSoundPlayer(int wantedChannels, int bufferSize)
    : mChannelCount(0), mMasterVolume(1.0f), mPauseCount(0), mStartingChannel(-1) {
    if (wantedChannels > MAX_CHANNELS) {
        TeskLib::logLine("WARNING: LinuxSoundPlayer: %d channels asked for, using %d\n",
                         wantedChannels, MAX_CHANNELS);
        wantedChannels = MAX_CHANNELS;
    }
    if (bufferSize < 1 || bufferSize > MAX_BUFFER_SIZE) {
        // Takes the nearer end of the range: 0 becomes 1 and 40000 becomes 32768.
        const int bounded = bufferSize < 1 ? 1 : MAX_BUFFER_SIZE;
        TeskLib::logLine("WARNING: LinuxSoundPlayer: a buffer of %d samples asked for, using %d\n",
                         bufferSize, bounded);
        bufferSize = bounded;
    }

    char driver[128];
    if (SDL_AudioDriverName(driver, sizeof driver) == nullptr) {
        TeskLib::logLine("No audio driver present!\n");
        TeskLib::logLine("LinuxSoundPlayer couldn't open audio mixer!\n");
    } else {
        TeskLib::logLine("Using audio driver: %s\n", driver);
        if (Mix_OpenAudio(MIXER_FREQUENCY, AUDIO_S16SYS, 2, bufferSize) != 0) {
            TeskLib::logLine("LinuxSoundPlayer couldn't open audio mixer!\n");
        } else {
            // A negative request is turned into 0, because SDL_mixer reads a negative count as a
            // query and would keep the channels it has.
            int granted = Mix_AllocateChannels(wantedChannels > 0 ? wantedChannels : 0);
            mChannelCount = granted > 0 ? granted : 0;
            Mix_ChannelFinished(&LinuxSoundPlayer::channelFinishedCallback);
            mDecoder.reset(new MusicDecoder());
            mEffectsDecoder.reset(new MusicDecoder());
        }
    }
    // Both tables have exactly one slot per channel, so an index from 0 to mChannelCount - 1 is
    // valid in each. Without a mixer they are empty and the channel loops do nothing.
    mChannelSounds.assign(static_cast<size_t>(mChannelCount), nullptr);
    mChannelVolumes.assign(static_cast<size_t>(mChannelCount), 0.0f);
}

LinuxSoundPlayer::~LinuxSoundPlayer() {
    stopAll();
    // Ends the workers before the mixer closes.
    mDecoder.reset();
    mEffectsDecoder.reset();
    if (mChannelCount > 0) {
        // Unhooked first, so that a channel the mixer ends while closing does not call into a
        // player that is being destroyed.
        Mix_ChannelFinished(nullptr);
        Mix_CloseAudio();
    }
}

void LinuxSoundPlayer::play(Sound* sound, bool loop, float volume) {
    startOrWait(sound, volume, loop, 0.0f);
}

// The fade rises to channel volume 1, which the master volume still scales.
void LinuxSoundPlayer::fadeIn(Sound* sound, bool loop, float seconds) {
    startOrWait(sound, 1.0f, loop, seconds);
}

// Only gets the samples under way and starts no sound. A null pointer or another kind of sound
// fails the cast and is ignored.
void LinuxSoundPlayer::prepare(Sound* sound) {
    if (LinuxSound* linuxSound = dynamic_cast<LinuxSound*>(sound)) {
        linuxSound->collectDecoded();
        linuxSound->startDecoding(mDecoder.get());
    }
}

void LinuxSoundPlayer::startOrWait(Sound* sound, float volume, bool loop, float fadeInSeconds) {
    LinuxSound* linuxSound = dynamic_cast<LinuxSound*>(sound);
    // Collected before a decode is started, never right after: a start that sets a decode going
    // always waits for an update, however fast the worker is.
    if (linuxSound != nullptr && linuxSound->isBackgroundEffect()) {
        linuxSound->finishDecoding(mEffectsDecoder.get());
    } else if (linuxSound != nullptr) {
        linuxSound->collectDecoded();
        linuxSound->startDecoding(mDecoder.get());
    }
    // Taken only after the decoding calls: finishDecoding may block, and the mixer's callback
    // would have to wait for the lock all that time.
    AudioLock lock;
    if (linuxSound != nullptr && linuxSound->isDecodingDeferred()) {
        // A new start replaces a waiting one, as it restarts a playing sound.
        halt(sound);
        mWaitingStarts[sound] = WaitingStart{volume, loop, fadeInSeconds};
        return;
    }
    // An older waiting start is dropped, or update would start the sound a second time.
    mWaitingStarts.erase(sound);
    playSound(sound, volume, loop, fadeInSeconds);
}

void LinuxSoundPlayer::update() {
    // Can be tested before the lock, since the mixer's callback path, channelFinished and
    // playSound, does not touch this map.
    if (mWaitingStarts.empty()) {
        return;
    }
    AudioLock lock;
    for (auto it = mWaitingStarts.begin(); it != mWaitingStarts.end();) {
        // The static cast holds because startOrWait, the one place that adds entries, does so only
        // after its dynamic cast has succeeded.
        LinuxSound* linuxSound = static_cast<LinuxSound*>(it->first);
        linuxSound->collectDecoded();
        if (linuxSound->isDecodingDeferred()) {
            ++it;
            continue;
        }
        // Copied out because the erase destroys the entry before its values are used.
        const WaitingStart start = it->second;
        it = mWaitingStarts.erase(it);
        // A loop that failed to decode warns here that it is not loaded, as any silent sound.
        playSound(linuxSound, start.volume, start.loop, start.fadeInSeconds);
    }
}

bool LinuxSoundPlayer::isWaitingToStart(Sound* sound) {
    AudioLock lock;
    return mWaitingStarts.count(sound) != 0;
}

// Starts the sound now or logs why it can't. A null sound, a missing chunk, a lack of free
// channels and a refusal by the mixer all end in a warning, with no error returned to the caller.
void LinuxSoundPlayer::playSound(Sound* sound, float volume, bool loop, float fadeInSeconds) {
    AudioLock lock;
    if (sound == nullptr) {
        TeskLib::logLine("Warning: NULL sound passed to SoundPlayer::playSound()\n");
        return;
    }
    LinuxSound* linuxSound = dynamic_cast<LinuxSound*>(sound);
    TESK_ASSERT(linuxSound != nullptr);
    if (linuxSound == nullptr || linuxSound->getChunk() == nullptr) {
        TeskLib::logLine("Warning: tried to play sound \"%s\" which is not loaded!\n",
                         sound->getPath().c_str());
        return;
    }
    // A sound that already holds a channel is restarted there, so one sound never occupies two
    // channels and getChannel has a single answer. Otherwise the lowest free channel is taken.
    int channel = getChannel(sound);
    if (channel < 0) {
        for (int i = 0; i < mChannelCount; ++i) {
            if (mChannelSounds[static_cast<size_t>(i)] == nullptr) {
                channel = i;
                break;
            }
        }
    }
    if (channel < 0) {
        TeskLib::logLine("Warning: no free sound channel available!\n");
        return;
    }
    // Set before the start, so the first samples already have this volume and a fade-in rises
    // towards it.
    setVolume(channel, volume);
    int loops = loop ? -1 : 0;
    int fadeMs = toMilliseconds(fadeInSeconds);
    // Saved and put back rather than reset to -1, so a start nested inside another leaves the
    // outer guard in place.
    int previousGuard = mStartingChannel;
    mStartingChannel = channel;
    int started;
    if (fadeInSeconds > 0.0f) {
        started = Mix_FadeInChannelTimed(channel, linuxSound->getChunk(), loops, fadeMs, -1);
    } else {
        started = Mix_PlayChannelTimed(channel, linuxSound->getChunk(), loops, -1);
    }
    mStartingChannel = previousGuard;
    if (started < 0) {
        // On a failed restart the slot still names the sound, which would then count as playing
        // for ever.
        mChannelSounds[static_cast<size_t>(channel)] = nullptr;
        TeskLib::logLine("Warning: could not start sound \"%s\": %s\n", sound->getPath().c_str(),
                         Mix_GetError());
        return;
    }
    // The lock is still held, so even a very short sound can't be reported as finished before it
    // is recorded here.
    mChannelSounds[static_cast<size_t>(channel)] = sound;
}

// Links the sounds and starts the first; only the last one repeats when loop is set. For A, B, C
// with loop, the entries are A to B without loop and B to C with loop, so A and B sound once and C
// goes on. Entries are keyed by sound, so one listed twice keeps its later entry. The decoding is
// waited for before the lock is taken.
void LinuxSoundPlayer::playSequence(const std::vector<Sound*>& sounds, bool loop) {
    for (Sound* sound : sounds) {
        if (LinuxSound* linuxSound = dynamic_cast<LinuxSound*>(sound)) {
            linuxSound->finishDecoding(linuxSound->isBackgroundEffect() ? mEffectsDecoder.get()
                                                                        : mDecoder.get());
        }
    }
    AudioLock lock;
    for (Sound* sound : sounds) {
        mWaitingStarts.erase(sound);
    }
    if (sounds.empty()) {
        return;
    }
    if (sounds.size() == 1) {
        playSound(sounds[0], 1.0f, loop, 0.0f);
        return;
    }
    for (size_t i = 0; i + 1 < sounds.size(); ++i) {
        mSuccessors[sounds[i]] = Successor{sounds[i + 1], false};
    }
    // The entry of the last sound but one carries the flag for the last. At least two sounds are
    // left here, so the index can't wrap below zero.
    if (loop) {
        mSuccessors[sounds[sounds.size() - 2]].loop = true;
    }
    // Started without loop, because an endless sound never finishes and its successor would never
    // be called.
    playSound(sounds[0], 1.0f, false, 0.0f);
}

// Walks the links from the sound and erases each as it goes, which also ends the walk if the chain
// leads back to itself. With A to B to C, forgetting from B removes B to C and leaves A to B.
void LinuxSoundPlayer::forgetChain(Sound* sound) {
    Sound* current = sound;
    for (auto it = mSuccessors.find(current); it != mSuccessors.end();
         it = mSuccessors.find(current)) {
        current = it->second.sound;
        mSuccessors.erase(it);
    }
}

void LinuxSoundPlayer::stop(Sound* sound) {
    AudioLock lock;
    if (sound == nullptr) {
        TeskLib::logLine("Warning: NULL sound passed to SoundPlayer::stop()\n");
        return;
    }
    // Entries that start this sound after another stay: a chain whose later sound was stopped
    // still plays it when its turn comes.
    forgetChain(sound);
    mWaitingStarts.erase(sound);
    // Halted last: the mixer calls channelFinished from inside the halt, and a successor entry
    // still present would start the next sound.
    halt(sound);
}

void LinuxSoundPlayer::forget(Sound* sound) {
    AudioLock lock;
    if (sound == nullptr) {
        return;
    }
    forgetChain(sound);
    // forgetChain removed what this sound would start; this removes what would start it. Several
    // sounds may lead to it, so the whole map is searched. With A to B to C, forgetting B leaves
    // no entry, and nothing follows A.
    for (auto it = mSuccessors.begin(); it != mSuccessors.end();) {
        if (it->second.sound == sound) {
            it = mSuccessors.erase(it);
        } else {
            ++it;
        }
    }
    mWaitingStarts.erase(sound);
    halt(sound);
}

// Expects the audio lock to be held and a sound that is not null. A sound without a channel is
// left alone.
void LinuxSoundPlayer::halt(Sound* sound) {
    int channel = getChannel(sound);
    if (channel >= 0) {
        Mix_HaltChannel(channel);
        // The halt's callback clears the channel; make sure even if the mixer had already let
        // it go.
        mChannelSounds[static_cast<size_t>(channel)] = nullptr;
    }
}

void LinuxSoundPlayer::stopAll() {
    AudioLock lock;
    // Cleared before the halt, so the callbacks it triggers find no successor to start.
    mSuccessors.clear();
    mWaitingStarts.clear();
    if (mChannelCount > 0) {
        Mix_HaltChannel(-1);
    }
    for (Sound*& channelSound : mChannelSounds) {
        channelSound = nullptr;
    }
}

void LinuxSoundPlayer::setVolume(Sound* sound, float volume) {
    AudioLock lock;
    if (sound == nullptr) {
        return;
    }
    // A waiting sound holds no channel, so the new volume goes into its recorded start. For a
    // sound that neither waits nor plays, the volume is not remembered.
    auto waiting = mWaitingStarts.find(sound);
    if (waiting != mWaitingStarts.end()) {
        waiting->second.volume = volume;
        return;
    }
    int channel = getChannel(sound);
    if (channel >= 0) {
        setVolume(channel, volume);
    }
}

// Scales the product of both volumes to the mixer's range, rounding down: 0.5 at master 0.5 gives
// 0.25 and so 32. A product below 1/128 becomes 0, which fadeOut treats as muted. Negative values
// and NaN give 0, and products above 1 give full volume.
int LinuxSoundPlayer::mixerVolume(float volume) const {
    float product = volume * mMasterVolume;
    if (!(product >= 0.0f)) {
        return 0;
    }
    if (product > 1.0f) {
        return MIXER_FULL_VOLUME;
    }
    return static_cast<int>(product * MIXER_FULL_VOLUME);
}

void LinuxSoundPlayer::setVolume(int channel, float volume) {
    AudioLock lock;
    TESK_ASSERT(channel >= 0);
    if (channel < 0 || channel >= mChannelCount) {
        return;
    }
    // Stored unclamped and without the master volume, so a later master change can be worked out
    // afresh: 2.0 gives 128 at master 1 and 64 at master 0.25.
    mChannelVolumes[static_cast<size_t>(channel)] = volume;
    Mix_Volume(channel, mixerVolume(volume));
}

float LinuxSoundPlayer::getChannelVolume(int channel) {
    AudioLock lock;
    if (channel < 0 || channel >= mChannelCount) {
        return 0.0f;
    }
    return mChannelVolumes[static_cast<size_t>(channel)];
}

void LinuxSoundPlayer::setMasterVolume(float volume) {
    AudioLock lock;
    // Negative values and NaN become 0; values above 1 are kept.
    mMasterVolume = volume > 0.0f ? volume : 0.0f;
    for (int i = 0; i < mChannelCount; ++i) {
        // Free channels are skipped, as playSound sets the volume at the next start. A sound at
        // 0.5 goes to 0 when the master is muted and returns to 64 when it is back at 1.
        if (mChannelSounds[static_cast<size_t>(i)] != nullptr) {
            setVolume(i, mChannelVolumes[static_cast<size_t>(i)]);
        }
    }
}

float LinuxSoundPlayer::getMasterVolume() {
    AudioLock lock;
    return mMasterVolume;
}

// Unlike stop, this keeps the chain: when the fade has ended the channel, channelFinished starts
// the successor.
void LinuxSoundPlayer::fadeOut(Sound* sound, float seconds) {
    AudioLock lock;
    // A start still waiting for its samples has made no sound yet: it fades to nothing at once.
    if (sound != nullptr && mWaitingStarts.erase(sound) != 0) {
        return;
    }
    int channel = sound != nullptr ? getChannel(sound) : -1;
    if (channel < 0) {
        TeskLib::logLine("Warning: attempt to fade-out a sound that is not playing!\n");
        return;
    }
    // May be 0 for a very short or negative time. The muted branch below raises that to 1, since
    // an expiry of 0 would cancel the timer instead of ending the sound.
    int ms = toMilliseconds(seconds);
    if (Mix_Volume(channel, -1) == 0) {
        // SDL_mixer ignores a fade-out at volume 0 (muted): the sound would play on silently
        // for ever and its successor never start. End it when the fade would have ended.
        Mix_ExpireChannel(channel, ms > 0 ? ms : 1);
        return;
    }
    Mix_FadeOutChannel(channel, ms);
}

// A paused sound counts as playing, since its slot stays filled. The null test comes first because
// getChannel must not be given null.
bool LinuxSoundPlayer::isPlaying(Sound* sound) {
    AudioLock lock;
    return sound != nullptr && (getChannel(sound) >= 0 || mWaitingStarts.count(sound) != 0);
}

// Free slots hold null, so a null sound would match the first free channel; callers rule it out.
int LinuxSoundPlayer::getChannel(Sound* sound) {
    AudioLock lock;
    TESK_ASSERT(sound != nullptr);
    for (int i = 0; i < mChannelCount; ++i) {
        if (mChannelSounds[static_cast<size_t>(i)] == sound) {
            return i;
        }
    }
    return -1;
}

Sound* LinuxSoundPlayer::getSuccessor(Sound* sound) {
    AudioLock lock;
    auto it = mSuccessors.find(sound);
    return it == mSuccessors.end() ? nullptr : it->second.sound;
}

// Only the first of several nested pauses reaches the mixer. After two pauses, one resume brings
// the count to 1 and changes nothing; the second brings it to 0 and the channels go on.
void LinuxSoundPlayer::pause() {
    AudioLock lock;
    if (mPauseCount == 0 && mChannelCount > 0) {
        Mix_Pause(-1);
    }
    ++mPauseCount;
}

void LinuxSoundPlayer::resume() {
    AudioLock lock;
    TESK_ASSERT(mPauseCount > 0);
    // A resume without a matching pause is ignored, so the count never goes below 0 and the next
    // pause still works.
    if (mPauseCount <= 0) {
        return;
    }
    --mPauseCount;
    if (mPauseCount == 0 && mChannelCount > 0) {
        Mix_Resume(-1);
    }
}

// SDL_mixer takes a plain function pointer without user data, so the player is found through
// instance().
void LinuxSoundPlayer::channelFinishedCallback(int channel) {
    if (LinuxSoundPlayer* player = instance()) {
        player->channelFinished(channel);
    }
}

void LinuxSoundPlayer::channelFinished(int channel) {
    // Runs with the audio lock held (SDL_mixer takes it before calling back).
    if (channel == mStartingChannel) {
        return;
    }
    if (channel < 0 || channel >= mChannelCount ||
        mChannelSounds[static_cast<size_t>(channel)] == nullptr) {
        TeskLib::logLine("Warning: channel finished, but no sound was playing!\n");
        return;
    }
    Sound* finished = mChannelSounds[static_cast<size_t>(channel)];
    // Freed before the successor starts, so that sound can take this channel even when all others
    // are busy.
    mChannelSounds[static_cast<size_t>(channel)] = nullptr;
    auto it = mSuccessors.find(finished);
    if (it == mSuccessors.end()) {
        return;
    }
    // Copied, then erased: each link is used once, so playing the first sound again later does not
    // replay the chain. The successor takes the volume last set on the finished channel, though it
    // may start on another: if the first sound ended on channel 2 while channel 0 was free, the
    // next one starts on 0.
    Successor successor = it->second;
    mSuccessors.erase(it);
    // The chain's sounds were decoded when it started: no decoding may start here.
    playSound(successor.sound, mChannelVolumes[static_cast<size_t>(channel)], successor.loop, 0.0f);
}

} // namespace Tesk
