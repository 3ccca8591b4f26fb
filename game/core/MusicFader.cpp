/*
 * Collects the sounds that belong to a level and starts, fades or stops them together. The step
 * asks soundsOf for the current level's sounds, gives up when the player is null, and then walks a
 * short list in which null entries are skipped, so a level lacking a track needs no case of its
 * own. MusicPreparer relies on the same look-up.
 */
#include "game/core/MusicFader.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "game/core/CurrentLevel.h"
#include "game/core/LevelServices.h"

MusicFader::MusicFader(bool fadeIn, bool alsoLoopSound, float seconds)
    : mFadeIn(fadeIn), mAlsoLoopSound(alsoLoopSound), mSeconds(seconds) {
}

std::string MusicFader::alternateOf(const std::string& musicId) {
    if (musicId == "SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1") {
        return "SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE";
    }
    if (musicId == "SOUND_LEVEL_MOM_REVEILLEDNT") {
        return "SOUND_SCENE_MOM_MOMMUSIC";
    }
    // The empty id makes soundsOf skip the look-up. The mapping runs one way: an alternate's own
    // id has no alternate.
    return std::string();
}

MusicFader::LevelSounds MusicFader::soundsOf(const LevelServices* level) {
    LevelSounds sounds;
    if (level == nullptr || !Tesk::Environment::exists()) {
        return sounds;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    Tesk::SoundPlayer* player = env->getSoundPlayer();
    // The player is filled in only after this test, so a null player tells callers that no sound
    // was looked up.
    if (resources == nullptr || player == nullptr) {
        return sounds;
    }
    const std::string musicId = level->getMusicId();
    const std::string alternateId = alternateOf(musicId);
    sounds.player = player;
    sounds.music = musicId.empty() ? nullptr : resources->getSound(musicId);
    sounds.alternate = alternateId.empty() ? nullptr : resources->getSound(alternateId);
    sounds.loop = level->getLoopSound();
    return sounds;
}

void MusicFader::apply() {
    const LevelSounds sounds = soundsOf(currentLevel());
    Tesk::SoundPlayer* player = sounds.player;
    if (player == nullptr) {
        return;
    }
    Tesk::Sound* music = sounds.music;
    Tesk::Sound* alternate = sounds.alternate;
    Tesk::Sound* loop = mAlsoLoopSound ? sounds.loop : nullptr;
    if (mFadeIn) {
        for (Tesk::Sound* sound : {music, loop}) {
            if (sound == nullptr) {
                continue;
            }
            // Zero, negative and NaN times all fail this test and start the sound at once.
            if (mSeconds > 0.0f) {
                player->fadeIn(sound, true, mSeconds);
            } else {
                player->play(sound, true, 1.0f);
            }
        }
        return;
    }
    // The alternate is included because it may be the track playing now, in place of the music.
    for (Tesk::Sound* sound : {music, alternate, loop}) {
        if (sound == nullptr) {
            continue;
        }
        if (mSeconds > 0.0f) {
            // Of a music and its alternate only one plays at a time, and a loop may have ended:
            // a sound that is not playing has nothing to fade (the player would warn about it).
            if (player->isPlaying(sound)) {
                player->fadeOut(sound, mSeconds);
            }
        } else {
            player->stop(sound);
        }
    }
}
