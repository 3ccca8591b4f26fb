/*
 * Looks the level up afresh on each call, so a criterion need not store it.
 */
#include "game/levels/EndCriteria.h"

#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"

LevelModel* EndCriteria::currentLevel() {
    if (!GameServices::exists()) {
        return nullptr;
    }
    return dynamic_cast<LevelModel*>(GameServices::instance()->getCurrentLevelModel());
}
