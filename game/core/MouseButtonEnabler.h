#pragma once
// MouseButtonEnabler: a one-shot script step that lets one mouse's buttons through or holds them
// back. The mouse belongs to the environment and outlives every script.
#include "game/core/OneShotStep.h"

namespace Tesk {
class Mouse;
}

class MouseButtonEnabler : public OneShotStep {
public:
    MouseButtonEnabler(Tesk::Mouse* mouse, bool enabled) : mMouse(mouse), mEnabled(enabled) {}

protected:
    void apply() override;

private:
    Tesk::Mouse* mMouse;
    bool mEnabled;
};
