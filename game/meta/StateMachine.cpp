/*
 * Keeps a table of allowed successors and moves the current state only along it. An empty current
 * name stands for "no state", and the methods branch on it first. A state's list has to be set
 * before that state can be made the initial one, and the initial one is the only way in.
 */
#include "game/meta/StateMachine.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>

namespace {
// getTransitions returns a reference, so the empty answer needs an object that outlives the call.
const std::vector<Tesk::UString> kNoStates;
}

void StateMachine::setTransitions(const Tesk::UString& state,
                                  const std::vector<Tesk::UString>& next) {
    mTransitions[state] = next;
}

void StateMachine::setInitialState(const Tesk::UString& state) {
    if (isKnown(state)) {
        mInitial = state;
    }
}

void StateMachine::setState(const Tesk::UString& state) {
    if (mCurrent.length() == 0) {
        if (state == mInitial) {
            mCurrent = state;
        }
        return;
    }
    const std::vector<Tesk::UString>& next = getTransitions(mCurrent);
    // A state may follow itself only when its own list names it.
    if (std::find(next.begin(), next.end(), state) != next.end()) {
        mCurrent = state;
    }
}

int StateMachine::getChoiceCount() const {
    if (mCurrent.length() == 0) {
        return 1;
    }
    return static_cast<int>(getTransitions(mCurrent).size());
}

Tesk::UString StateMachine::getChoice(int index) const {
    if (mCurrent.length() == 0) {
        return mInitial;
    }
    const std::vector<Tesk::UString>& next = getTransitions(mCurrent);
    TESK_ASSERT(index >= 0 && index < static_cast<int>(next.size()));
    if (index < 0 || index >= static_cast<int>(next.size())) {
        return Tesk::UString();
    }
    return next[static_cast<size_t>(index)];
}

const std::vector<Tesk::UString>& StateMachine::getTransitions(const Tesk::UString& state) const {
    auto it = mTransitions.find(state);
    return it == mTransitions.end() ? kNoStates : it->second;
}
