/*
 * Looks up dialog resources and settings through the global environment, with a fallback for each.
 * Images, fonts, texts and the sound go through resources(), which gives null without an
 * environment, so each caller checks the manager first.
 */
#include "game/meta/DialogArt.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"

namespace {

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

} // namespace

namespace DialogArt {

Tesk::Image* image(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findLoadedImage(id) : nullptr;
}

Tesk::Font* font(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findUsableFont(id) : nullptr;
}

Tesk::UString text(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    // The && binds tighter than the ?:, so a null manager and an unknown id both end in the id
    // itself.
    return manager != nullptr && manager->hasString(id) ? manager->getString(id)
                                                        : Tesk::UString(id.c_str());
}

int uiInset() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getUiInset() : 0;
}

bool isFreeCameraMode() {
    return Tesk::Environment::exists() && Tesk::Environment::instance()->isFreeCameraMode();
}

void playDialogSound() {
    Tesk::ResourceManager* manager = resources();
    Tesk::Sound* sound =
        manager != nullptr ? manager->findLoadedSound("SOUND_GLOBAL_DIALOG") : nullptr;
    // A sound can only have come from a manager, so the environment exists when playSound is
    // called.
    if (sound != nullptr) {
        Tesk::Environment::playSound(sound, false, 1.0f);
    }
}

} // namespace DialogArt
