/*
 * Turns a matching message into an end time that isMet compares with the game clock; until one
 * arrives the end time is FLT_MAX, which the clock does not pass.
 */
#include "game/levels/EndCriteriaMessage.h"

#include "engine/lib/Messenger.h"
#include "game/core/GameServices.h"

#include <cfloat>

namespace {

float gameTime() {
    return GameServices::exists() ? GameServices::instance()->getGameTime() : 0.0f;
}

} // namespace

EndCriteriaMessage::EndCriteriaMessage(const std::string& id, float delay)
    : mId(id), mDelay(delay), mEndTime(FLT_MAX) {
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
    }
}

bool EndCriteriaMessage::isMet() {
    return mEndTime < gameTime();
}

EndCriteria* EndCriteriaMessage::clone() const {
    auto* copy = new EndCriteriaMessage(mId, mDelay);
    // The constructor resets the end time, so a countdown already running is carried over here.
    copy->mEndTime = mEndTime;
    return copy;
}

void EndCriteriaMessage::handleMessage(const std::string& message, TeskLib::MessageSource*, void*) {
    if (message == mId) {
        // A message at 10 with a delay of 2 ends the level just after 12.
        mEndTime = gameTime() + mDelay;
    }
}
