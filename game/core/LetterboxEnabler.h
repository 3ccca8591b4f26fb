#pragma once
// LetterboxEnabler: a one-shot script step that shows or hides the current level's letterbox
// bars, sliding or at once. Without a current level it does nothing.
#include "game/core/OneShotStep.h"

class LetterboxEnabler : public OneShotStep {
public:
    LetterboxEnabler(bool shown, bool atOnce) : mShown(shown), mAtOnce(atOnce) {}

protected:
    void apply() override;

private:
    bool mShown;
    bool mAtOnce;
};
