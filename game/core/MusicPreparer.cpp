/*
 * Hands a level's sounds to the sound player ahead of their use, taking them from
 * MusicFader::soundsOf so that the tracks prepared are those the fader later handles.
 */
#include "game/core/MusicPreparer.h"

#include "engine/core/SoundPlayer.h"
#include "game/core/MusicFader.h"

#include <utility>

MusicPreparer::MusicPreparer(std::function<const LevelServices*()> level)
    : mLevel(std::move(level)) {
}

void MusicPreparer::prepare(const LevelServices* level) {
    const MusicFader::LevelSounds sounds = MusicFader::soundsOf(level);
    if (sounds.player == nullptr) {
        return;
    }
    for (Tesk::Sound* sound : {sounds.music, sounds.alternate, sounds.loop}) {
        if (sound != nullptr) {
            sounds.player->prepare(sound);
        }
    }
}

void MusicPreparer::apply() {
    // Calling an empty std::function would throw.
    if (mLevel) {
        prepare(mLevel());
    }
}
