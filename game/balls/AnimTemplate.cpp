/*
 * Answers by linear search whether a template names a given part or ball state; an empty list
 * matches nothing.
 */
#include "game/balls/AnimTemplate.h"

#include <algorithm>

bool AnimTemplate::appliesToPart(const std::string& name) const {
    return std::find(partNames.begin(), partNames.end(), name) != partNames.end();
}

bool AnimTemplate::appliesToState(int state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}
