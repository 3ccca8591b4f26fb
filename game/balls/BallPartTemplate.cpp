/*
 * Records the states a part shows in and draws its pupils.
 */
#include "game/balls/BallPartTemplate.h"
#include "game/effects/ParticleRandom.h"

#include <cstdlib>

BallPartTemplate::BallPartTemplate() = default;

void BallPartTemplate::addState(int state) {
    // Set even for an ignored number; showsInState still needs a flag of its own to return true.
    mHasStates = true;
    if (state >= 0 && state < NUM_STATE_FLAGS) {
        mStates[state] = true;
    }
}

bool BallPartTemplate::showsInState(int state) const {
    return mHasStates && state >= 0 && state < NUM_STATE_FLAGS && mStates[state];
}

std::string BallPartTemplate::getRandomPupil() const {
    if (pupils.empty()) {
        return std::string();
    }
    return pupils[static_cast<size_t>(ParticleRandom::next()) % pupils.size()];
}
