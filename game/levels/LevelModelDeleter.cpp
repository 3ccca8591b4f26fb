/*
 * Lets go of a level through the factory when it is registered there, otherwise by plain delete;
 * null is ignored.
 */
#include "game/levels/LevelModelDeleter.h"

#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"

void LevelModelDeleter::operator()(LevelModel* level) const {
    if (level == nullptr) {
        return;
    }
    if (LevelFactory::exists() && LevelFactory::instance()->isRegistered(level)) {
        LevelFactory::instance()->destroyLevel(level);
    } else {
        delete level;
    }
}
