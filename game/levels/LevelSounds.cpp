/*
 * Turns string ids into sound objects and hands them to the environment's sound player, so callers
 * hold ids and not sound pointers. Playing, stopping and changing volume go through the same
 * lookup first, and the player is fetched afresh at each use, so nothing is kept between calls.
 */
#include "game/levels/LevelSounds.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/LogLine.h"

namespace {

Tesk::SoundPlayer* player() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getSoundPlayer() : nullptr;
}

} // namespace

Tesk::Sound* LevelSounds::find(const std::string& id) {
    if (id.empty() || !Tesk::Environment::exists() ||
        Tesk::Environment::instance()->getResourceManager() == nullptr) {
        return nullptr;
    }
    return Tesk::Environment::instance()->getResourceManager()->getSound(id);
}

bool LevelSounds::play(const std::string& id, bool loop, float volume, const char* operation) {
    Tesk::Sound* sound = find(id);
    if (sound == nullptr) {
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("WARNING: %s: no sound \"%s\"\n", operation, id.c_str());
        }
        return false;
    }
    // A sound that was found counts as success even when there is no player: the result tells
    // whether the id resolved, not whether anything is heard.
    if (player() != nullptr) {
        player()->play(sound, loop, volume);
    }
    return true;
}

void LevelSounds::stop(const std::string& id) {
    Tesk::Sound* sound = find(id);
    if (sound != nullptr && player() != nullptr) {
        player()->stop(sound);
    }
}

void LevelSounds::setVolume(const std::string& id, float volume) {
    Tesk::Sound* sound = find(id);
    if (sound != nullptr && player() != nullptr) {
        player()->setVolume(sound, volume);
    }
}
