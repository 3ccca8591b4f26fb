#include "game/core/Pause.h"

#include "engine/core/Environment.h"

#include <cmath>
#include <limits>

Pause::Pause(float seconds) : TeskLib::Tickable(true), mRemaining(updatesIn(seconds)) {
}

int Pause::updatesIn(float seconds) {
    const float updates =
        static_cast<float>(Tesk::Environment::instance()->getUpdatesPerSecond()) * seconds;
    // Seconds come from data files: a negative, NaN or huge value must not wrap the count.
    if (!(updates >= 1.0f)) {
        return 0;
    }
    return updates < static_cast<float>(std::numeric_limits<int>::max())
               ? static_cast<int>(updates)
               : std::numeric_limits<int>::max();
}

bool Pause::tick() {
    if (mRemaining == 0) {
        return true;
    }
    --mRemaining;
    return false;
}
