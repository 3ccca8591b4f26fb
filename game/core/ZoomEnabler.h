#pragma once
// ZoomEnabler: a one-shot script step that sets the current level's zoom-easing flag, under which
// the level's tick eases the camera zoom. Without a current level it does nothing.
#include "game/core/OneShotStep.h"

class ZoomEnabler : public OneShotStep {
public:
    explicit ZoomEnabler(bool enabled) : mEnabled(enabled) {}

protected:
    void apply() override;

private:
    bool mEnabled;
};
