#pragma once
// MusicFader: a script step that fades the current level's music in or out, applied at once by
// its first tick or by cancel (whichever comes first; once only). Fading out takes the level's
// music, the alternate track that music has (if any) and, when asked, the level's loop sound;
// fading in takes the music and, when asked, the loop sound, never the alternate. Sounds the
// resource manager does not know are skipped. Flagged delete-when-finished.
//
// Rules of use: main thread only; without a current level, an environment or a sound player it
// does nothing.
#include "game/core/OneShotStep.h"

#include <string>

namespace Tesk {
class Sound;
class SoundPlayer;
} // namespace Tesk

class LevelServices;

class MusicFader : public OneShotStep {
public:
    // seconds <= 0 starts (fade in) or stops (fade out) the sounds at once.
    MusicFader(bool fadeIn, bool alsoLoopSound, float seconds);

    // The alternate track of a level music id; empty when it has none.
    static std::string alternateOf(const std::string& musicId);

    // A level's music, that music's alternate track and its loop sound, each null where the
    // level has none or the resource manager does not know it, with the sound player that
    // plays them. Without a level, an environment, a resource manager or a sound player, the
    // player is null and so are the sounds.
    struct LevelSounds {
        Tesk::SoundPlayer* player = nullptr;
        Tesk::Sound* music = nullptr;
        Tesk::Sound* alternate = nullptr;
        Tesk::Sound* loop = nullptr;
    };
    static LevelSounds soundsOf(const LevelServices* level);

protected:
    void apply() override;

private:
    bool mFadeIn;
    bool mAlsoLoopSound;
    float mSeconds;
};
