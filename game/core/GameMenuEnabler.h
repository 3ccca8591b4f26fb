#pragma once
// GameMenuEnabler: a one-shot script step that allows or forbids the in-game menu (forbidding
// closes it). Without game services it does nothing.
#include "game/core/OneShotStep.h"

class GameMenuEnabler : public OneShotStep {
public:
    explicit GameMenuEnabler(bool allowed) : mAllowed(allowed) {}

protected:
    void apply() override;

private:
    bool mAllowed;
};
