#pragma once
// CursorHider: a one-shot script step that hides or shows the cursors of the four mice; hiding
// also disables the mice (they pass no events on), showing enables them again. Mice the
// environment lacks are skipped.
#include "game/core/OneShotStep.h"

class CursorHider : public OneShotStep {
public:
    explicit CursorHider(bool hide) : mHide(hide) {}

protected:
    void apply() override;

private:
    bool mHide;
};
