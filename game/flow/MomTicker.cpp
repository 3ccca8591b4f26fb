/*
 * The scene test comes before the tick, so a window that leaves its scene while ticking ends this
 * step on the following update.
 */
#include "game/flow/MomTicker.h"

#include "game/flow/MomGizmo.h"

MomTicker::MomTicker(MomGizmo* mom) : Tickable(true), mMom(mom) {
}

bool MomTicker::tick() {
    if (mMom == nullptr || mMom->getScene() == nullptr) {
        return true;
    }
    mMom->tick();
    return false;
}
