// The main game object's questions about the islands and the current profile, and the game
// flow's side of the sign posts.
#include "game/core/Story.h"
#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

// Null while the profile factory does not exist, and also whenever the factory itself has no
// current profile to give, so callers test the result.
PlayerProfile* Zav::getCurrentProfile() const {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

// Chapters count from 1: a result of 0 from updateWorldButtons gives chapter 1. Needs mModel to be
// set, since it is used here without a test.
int Zav::getChapter() const {
    return mModel->updateWorldButtons(false) + 1;
}

IslandLevelMarker* Zav::getIslandLevel(const std::string& levelId) const {
    if (!IslandFactory::exists()) {
        return nullptr;
    }
    // Islands are searched in index order and the first hit wins, so an id present on islands 1
    // and 3 gives the marker of island 1. An index without an island is passed over.
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        if (IslandLevelMarker* marker = island != nullptr ? island->getLevel(levelId) : nullptr) {
            return marker;
        }
    }
    return nullptr;
}

// Looks only at the island the model holds now, where getIslandLevel searches them all. NO_GOAL is
// the answer for no model, no island and an unknown level alike.
int Zav::getOcdBallsGoal(const std::string& levelName) const {
    const IslandModel* island = mModel != nullptr ? mModel->getIslandModel() : nullptr;
    const IslandLevelMarker* marker = island != nullptr ? island->getLevel(levelName) : nullptr;
    return marker != nullptr ? marker->ocdBalls : IslandLevelMarker::NO_GOAL;
}

bool Zav::isFirstCursorShared() const {
    return isOnFirstIsland() && getConnectedMouseCount() > 1;
}

bool Zav::isOnFirstIsland() const {
    const IslandModel* island = mModel->getIslandModel();
    if (island == nullptr || island->getLevels().empty() || !IslandFactory::exists()) {
        return false;
    }
    // The island is recognised by its first level's id, compared with that of island 0. The test
    // for an empty id keeps two missing ids from counting as a match.
    const std::string first = IslandFactory::instance()->getFirstLevelId(0);
    return !first.empty() && island->getLevels().front()->id == first;
}

// The cast gives null for a handler of another kind, so only a LevelController that is ending can
// hold the sign post back here.
bool Zav::canOpenSignPost() const {
    const LevelController* level =
        mController != nullptr ? dynamic_cast<LevelController*>(mController->getLevelHandler())
                               : nullptr;
    return mModel->isGameMenuAllowed() && !mModel->isUndoEffectRunning() &&
           (level == nullptr || !level->isEnding());
}

// BY_ISLAND means the alternate style only on the first island, once its first level is unlocked
// for the profile. On other islands BY_ISLAND falls into the early return and gives false.
bool Zav::useAlternateSignStyle(const std::string& levelName) const {
    const Story::SignStyle style = Story::signStyle(levelName);
    if (style != Story::SignStyle::BY_ISLAND || !isOnFirstIsland()) {
        return style == Story::SignStyle::ALTERNATE;
    }
    const PlayerProfile* profile = getCurrentProfile();
    // front() below relies on isOnFirstIsland having returned true, which rules out an empty level
    // list.
    const IslandModel* island = mModel->getIslandModel();
    return profile != nullptr && island != nullptr &&
           profile->isLevelUnlocked(island->getLevels().front(), nullptr);
}

void Zav::enqueueMovie(const std::string& name,
                       const std::map<std::string, Tesk::UString>* substitutions, bool realClock,
                       bool lazy, bool skippable) {
    mModel->enqueueMovie(name, substitutions, realClock, lazy, skippable);
}

void Zav::enqueueMovieWith(const std::string& name,
                           const std::map<std::string, Tesk::UString>* substitutions, bool loop,
                           TeskLib::Tickable* step, bool realClock) {
    mModel->enqueueMovieWith(name, substitutions, loop, step, realClock);
}
