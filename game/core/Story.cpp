/*
 * Answers story questions from level ids and progress flags, keeping no state of its own. The
 * tower and moon tests build on one another, and the mail rule is one case of the terms rule.
 */
#include "game/core/Story.h"

#include "game/core/StoryProgress.h"

bool Story::isTower(const std::string& id) {
    return id == TOWER || id == TOWER_DESTROYED || id == TOWER_3D;
}

bool Story::isTowerOrMoon(const std::string& id) {
    return isTower(id) || id == MOON || id == MOON_DESTROYED;
}

const char* Story::towerFor(int chapter, const StoryProgress* progress) {
    // Tested before the chapter, so chapter 4 gives "tolvd" once the corporation is destroyed, not
    // "tolv3d".
    if (progress != nullptr && progress->isCorporationDestroyed()) {
        return TOWER_DESTROYED;
    }
    return chapter == TOWER_3D_CHAPTER ? TOWER_3D : TOWER;
}

const char* Story::towerBaseBallType(const std::string& id) {
    return id == TOWER_3D ? "DrainedIsh" : "Drained";
}

std::string Story::playedForm(const std::string& id, const StoryProgress* progress) {
    // Only "cotm" is mapped; "cotmd" passes through unchanged, so applying this twice is harmless.
    if (id == MOON && progress != nullptr && progress->isCotmDestroyed()) {
        return MOON_DESTROYED;
    }
    return id;
}

bool Story::isMailWaiting(const StoryProgress* progress) {
    return termsOffered(progress) == Terms::OFFERED;
}

bool Story::holdsTheMail(const std::string& id) {
    return id == TOWER_3D;
}

Story::Terms Story::termsOffered(const StoryProgress* progress) {
    // Checked first: accepted terms still give BEFORE_MOM while her level is not completed.
    if (progress == nullptr || !progress->isLevelCompleted(MOM)) {
        return Terms::BEFORE_MOM;
    }
    return progress->hasAcceptedTerms() ? Terms::ACCEPTED : Terms::OFFERED;
}

bool Story::isClosedByTerms(const std::string& id, const StoryProgress* progress) {
    // Looks at acceptance alone, not at MOM's level; null progress keeps the vault closed.
    return id == VAULT && (progress == nullptr || !progress->hasAcceptedTerms());
}

bool Story::isFinale(const std::string& id) {
    return id == FINALE;
}

bool Story::keepsIslandCameraStill(const StoryProgress* progress) {
    // Skipping the first level does not count here, while skipping the second ends the rule.
    return progress != nullptr && progress->isLevelCompleted(FIRST_LEVEL) &&
           !progress->isLevelCompleted(SECOND_LEVEL) && !progress->isLevelSkipped(SECOND_LEVEL);
}

Story::SignStyle Story::signStyle(const std::string& id) {
    if (id == TOWER_3D) {
        return SignStyle::ALTERNATE;
    }
    if (id == TOWER_DESTROYED || id == MOON || id == MOON_DESTROYED) {
        return SignStyle::PLAIN;
    }
    return SignStyle::BY_ISLAND;
}
