#pragma once
// LevelSounds: the level's global sounds by id. A sound the resources lack (or the empty id, as
// when all four whistle sounds are taken) is logged once per call with a WARNING naming the
// operation and never reaches the sound player; stopping or changing the volume of a missing
// sound does nothing.
//
// Rules of use: main thread only; without an environment, a resource manager or a sound player
// every call does nothing.
#include <string>

namespace Tesk {
class Sound;
}

class LevelSounds {
public:
    // Null for the empty id and for an id the resources lack.
    static Tesk::Sound* find(const std::string& id);
    // False (with the WARNING line naming `operation`) when the sound is missing.
    static bool play(const std::string& id, bool loop, float volume, const char* operation);
    static void stop(const std::string& id);
    static void setVolume(const std::string& id, float volume);
};
