/*
 * Calls the stored callback at its tick and destroys the returned level as soon as the inner scope
 * closes.
 */
#include "game/levels/LevelUnloader.h"

#include "engine/lib/TeskAssert.h"

#include <utility>

LevelUnloader::LevelUnloader(Take take) : mTake(std::move(take)) {
    TESK_ASSERT(mTake != nullptr);
    setDeleteWhenFinished(true);
}

bool LevelUnloader::tick() {
    if (mTake) {
        LevelModelPtr level = mTake(); // let go here, through the registry
    }
    return true;
}
