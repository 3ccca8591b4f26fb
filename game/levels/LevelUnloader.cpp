#include "game/levels/LevelUnloader.h"

#include "engine/lib/TeskAssert.h"
#include "game/levels/LevelFactory.h"

LevelUnloader::LevelUnloader(LevelModel** slot) : mSlot(slot) {
    TESK_ASSERT(slot != nullptr);
    setDeleteWhenFinished(true);
}

bool LevelUnloader::tick() {
    if (mSlot != nullptr && *mSlot != nullptr) {
        LevelFactory::instance()->destroyLevel(*mSlot);
        *mSlot = nullptr;
    }
    return true;
}
