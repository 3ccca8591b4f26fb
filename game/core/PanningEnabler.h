#pragma once
// PanningEnabler: a one-shot script step that switches the current level's edge panning and then
// its ball picking on or off together. Without a current level it does nothing.
#include "game/core/OneShotStep.h"

class PanningEnabler : public OneShotStep {
public:
    explicit PanningEnabler(bool enabled) : mEnabled(enabled) {}

protected:
    void apply() override;

private:
    bool mEnabled;
};
