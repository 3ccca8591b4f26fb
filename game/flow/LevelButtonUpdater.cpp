/*
 * Brings the buttons, pipes and flags of the current level's scene in line with the player's
 * progress. tick leaves all the work to cancel, so a script that is cut short ends with the same
 * scene as one that ran. Objects are known by the prefix of their id, and the rest is the level id
 * to look up. The constructor's switches choose which kinds are touched, and the flag of the level
 * just completed also gets a queued animation.
 */
#include "game/flow/LevelButtonUpdater.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/Pause.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/OCDFlagPopper.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"

#include <cstring>

namespace {
// The rest of the id after the prefix, when the id begins with it.
bool strip(const std::string& id, const char* prefix, std::string* rest) {
    const size_t n = std::strlen(prefix);
    // An id shorter than the prefix simply does not match. One equal to the prefix matches and
    // leaves an empty rest.
    if (id.compare(0, n, prefix) != 0) {
        return false;
    }
    *rest = id.substr(n);
    return true;
}
} // namespace

LevelButtonUpdater::LevelButtonUpdater(bool buttons, bool pipes, bool flags,
                                       const std::string& justCompleted)
    : TeskLib::Tickable(true), mButtons(buttons), mPipes(pipes), mFlags(flags),
      mJustCompleted(justCompleted) {
}

bool LevelButtonUpdater::tick() {
    cancel();
    return true;
}

void LevelButtonUpdater::cancel() {
    if (!Zav::exists()) {
        return;
    }
    Model* model = Zav::instance()->getModel();
    LevelModel* level = model->getCurrentLevelModel();
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    if (scene == nullptr) {
        return;
    }
    PlayerProfile* profile = Zav::instance()->getCurrentProfile();
    IslandModel* island = model->getIslandModel();
    // Without a profile, or without a marker for the level, the answer is no, so the object is
    // hidden and not left as it was.
    auto playable = [&](const std::string& id) {
        const IslandLevelMarker* marker = island != nullptr ? island->getLevel(id) : nullptr;
        return profile != nullptr && marker != nullptr && profile->isLevelUnlocked(marker, nullptr);
    };
    // A copy: nothing here adds or removes objects, but the walk must not depend on it.
    const std::vector<Tesk::SceneObject*> objects = scene->getObjects();
    for (Tesk::SceneObject* object : objects) {
        const std::string& objectId = object->getId();
        std::string id;
        // The prefix decides the branch and the switch is tested inside it, so a pipe is left
        // untouched when pipes are switched off.
        if (strip(objectId, PIPE_PREFIX, &id)) {
            if (mPipes) {
                object->setVisible(playable(id));
            }
        } else if (strip(objectId, BUTTON_PREFIX, &id)) {
            if (mButtons) {
                object->setVisible(playable(id));
            }
        } else if (strip(objectId, FLAG_PREFIX, &id) && mFlags) {
            // Flags start hidden and come back only for a level that is completed and has its OCD
            // mark. The continue below leaves the others hidden.
            object->setVisible(false);
            if (profile == nullptr || !profile->isLevelCompleted(id) || !profile->hasOcd(-1, id)) {
                continue;
            }
            object->setVisible(true);
            auto* flag = dynamic_cast<ImageDrawable*>(object->getDrawable());
            // The fresh flag is shrunk almost to nothing first, so it does not show at full size
            // during the pause. The pause is queued ahead of the popper, which then takes over the
            // flag. Other earned flags just appear.
            if (id == mJustCompleted && flag != nullptr) {
                flag->setScale(0.001f, 0.001f);
                model->enqueue(new Pause(FLAG_POP_DELAY));
                model->enqueue(new OCDFlagPopper(flag));
            }
        }
    }
}
