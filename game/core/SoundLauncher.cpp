#include "game/core/SoundLauncher.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"

SoundLauncher::SoundLauncher(const std::string& soundId)
    : TeskLib::Tickable(true), mSound(nullptr) {
    if (Tesk::Environment::exists()) {
        if (Tesk::ResourceManager* resources =
                Tesk::Environment::instance()->getResourceManager()) {
            mSound = resources->getSound(soundId);
        }
    }
}

bool SoundLauncher::tick() {
    // An unknown sound goes on to the sound player, which warns about it.
    Tesk::Environment::playSound(mSound, false, 1.0f);
    return true;
}
