#pragma once
// MusicPreparer: a script step that asks the sound player to get a level's music ready (its
// music, that music's alternate track and its loop sound), so that a music loop decoded in the
// background is there when the level starts it. The level is read when the step applies, since
// the step is queued before the level is loaded. Sounds the resource manager does not know are
// skipped. Flagged delete-when-finished.
//
// Rules of use: main thread only; without a level, an environment or a sound player it does
// nothing.
#include "game/core/OneShotStep.h"

#include <functional>

class LevelServices;

class MusicPreparer : public OneShotStep {
public:
    explicit MusicPreparer(std::function<const LevelServices*()> level);

    // Prepares the level's sounds now.
    static void prepare(const LevelServices* level);

protected:
    void apply() override;

private:
    std::function<const LevelServices*()> mLevel;
};
