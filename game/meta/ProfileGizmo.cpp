#include "game/meta/ProfileGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/ResourceManager.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cmath>
#include <cstdio>

namespace {

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

Tesk::Image* imageOf(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findLoadedImage(id) : nullptr;
}

Tesk::UString textOf(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr && manager->hasString(id) ? manager->getString(id)
                                                        : Tesk::UString(id.c_str());
}

PlayerProfile* profileOf(int slot) {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getProfile(slot)
                                          : nullptr;
}

std::string islandIconOf(const PlayerProfile& profile) {
    if (!IslandFactory::exists()) {
        return std::string();
    }
    IslandFactory* islands = IslandFactory::instance();
    for (int index = IslandFactory::ISLAND_COUNT - 1; index >= 0; --index) {
        Island* island = islands->getIsland(index);
        if (island == nullptr || island->getLevelCount() == 0) {
            continue;
        }
        const IslandLevelMarker* first = island->getLevel(islands->getFirstLevelId(index));
        if (first != nullptr && profile.isLevelUnlocked(first, nullptr)) {
            return "IMAGE_GLOBAL_ISLAND_" + std::to_string(index + 1) + "_ICON";
        }
    }
    return std::string();
}

} // namespace

ProfileGizmo::ProfileGizmo(int slot, const std::string& id)
    : Tesk::ButtonGizmo(id, nullptr, nullptr, nullptr, nullptr, 10.0f), mSlot(slot),
      mHovered(false) {
    Tesk::ResourceManager* manager = resources();
    if (Tesk::Font* font =
            manager != nullptr ? manager->findUsableFont("FONT_OUTLINE_18") : nullptr) {
        setFont(font);
    }
    refresh();
}

ProfileGizmo* ProfileGizmo::clone(TeskLib::CloneMap*) {
    return nullptr;
}

void ProfileGizmo::mouseEnter(Tesk::Mouse* mouse) {
    Tesk::ButtonGizmo::mouseEnter(mouse);
    mHovered = true;
    refresh();
}

void ProfileGizmo::mouseLeave(Tesk::Mouse* mouse) {
    Tesk::ButtonGizmo::mouseLeave(mouse);
    mHovered = false;
    refresh();
}

void ProfileGizmo::setSlot(int slot) {
    mSlot = slot;
    refresh();
}

std::string ProfileGizmo::formatPlayTime(float seconds) {
    long total = std::isfinite(seconds) && seconds > 0.0f ? static_cast<long>(seconds) : 0L;
    const long secs = total % 60;
    total /= 60;
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 60, total % 60, secs);
    return text;
}

void ProfileGizmo::refresh() {
    if (mSlot < 0) {
        setVisible(false);
        return;
    }
    setVisible(true);
    PlayerProfile* profile = profileOf(mSlot);
    const bool filled = profile != nullptr && mHovered;
    Tesk::Image* up =
        imageOf(filled ? "IMAGE_GLOBAL_PROFILE_BUTTON_UP" : "IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_UP");
    Tesk::Image* over = imageOf(filled ? "IMAGE_GLOBAL_PROFILE_BUTTON_OVER"
                                       : "IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_OVER");
    for (int state = 0; state < NUM_STATES; ++state) {
        const bool upState = state == STATE_UP || state == STATE_DISABLED;
        setImage(static_cast<State>(state), upState ? up : over);
    }
    updateBoundary();
    if (profile == nullptr) {
        mIslandIcon.clear();
        setText(textOf("NEW_PROFILE_TEXT"));
        return;
    }
    mIslandIcon = islandIconOf(*profile);
    std::string text = profile->getName().toUtf8();
    if (mHovered) {
        // "|" breaks the label's lines; a name cannot hold one that would break them again,
        // since the label treats "\|" alone as a literal bar.
        text += "|" + std::to_string(profile->getTotalBalls()) + " " +
                textOf("BALL_COUNT_TEXT").toUtf8() + "   " +
                formatPlayTime(profile->getPlayTime()) + " " + textOf("TIME_PLAYED_TEXT").toUtf8();
    }
    setText(Tesk::UString(text.c_str()));
}
