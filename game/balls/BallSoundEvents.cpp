/*
 * Turns event names into numbers through a table that must be filled first, and numbers into names
 * through a constant array that needs no filling.
 */
#include "game/balls/BallSoundEvents.h"

#include <map>

namespace {

// The index is the event number, so the order must follow the Event enum: "snap" at 8 is SNAP.
const char* const kNames[BallSoundEvents::NUM_EVENTS] = {
    "throw",      "drop",     "pickup",      "marker",      "attach",      "attachcloser",
    "detaching",  "detached", "snap",        "death",       "suction",     "ignite",
    "extinguish", "detonate", "collidegeom", "collidesame", "collidediff",
};

std::map<std::string, int>& table() {
    static std::map<std::string, int> gTable;
    return gTable;
}

} // namespace

void BallSoundEvents::fill() {
    for (int i = 0; i < NUM_EVENTS; ++i) {
        table()[kNames[i]] = i;
    }
}

void BallSoundEvents::clear() {
    table().clear();
}

int BallSoundEvents::find(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? -1 : it->second;
}

const char* BallSoundEvents::getName(int event) {
    return event >= 0 && event < NUM_EVENTS ? kNames[event] : "";
}
