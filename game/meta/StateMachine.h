#pragma once
// A small machine over named states: for each known state the ordered list of states that may
// follow it. Without a current state it offers only its initial state; with one, the entries
// of that state's list. MOM's conversations are its only user (see MomBrain).
//
// Rules of use: a state is known when it has a list (setTransitions); a listed next state need
// not be known, and a current state without a list offers nothing. getChoice's index must lie
// below getChoiceCount (asserted; the empty name where assertions are compiled out).
#include "engine/core/UString.h"

#include <map>
#include <vector>

class StateMachine {
public:
    StateMachine() = default;
    virtual ~StateMachine() = default;

    // The state's list becomes `next` (replacing any earlier one).
    void setTransitions(const Tesk::UString& state, const std::vector<Tesk::UString>& next);
    // Only a known state becomes the initial state; otherwise nothing changes.
    void setInitialState(const Tesk::UString& state);
    // Without a current state: becomes the initial state when `state` equals it. With one:
    // becomes `state` when it stands in the current state's list. Otherwise nothing changes.
    void setState(const Tesk::UString& state);
    // Back to no current state.
    void clearState() { mCurrent = Tesk::UString(); }

    // 1 without a current state, else the length of the current state's list (0 without one).
    int getChoiceCount() const;
    // The initial state without a current state, else entry `index` of the current list.
    Tesk::UString getChoice(int index) const;

    const Tesk::UString& getCurrentState() const { return mCurrent; }
    const Tesk::UString& getInitialState() const { return mInitial; }
    bool isKnown(const Tesk::UString& state) const { return mTransitions.count(state) != 0; }
    // The state's list; empty for a state that is not known.
    const std::vector<Tesk::UString>& getTransitions(const Tesk::UString& state) const;

private:
    Tesk::UString mCurrent;
    Tesk::UString mInitial;
    std::map<Tesk::UString, std::vector<Tesk::UString>> mTransitions;
};
