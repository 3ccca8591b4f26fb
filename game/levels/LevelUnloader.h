#pragma once
// LevelUnloader: the script step that takes a level out of its owner (the game model) and lets it
// go through its owning type (the level registry forgets it and deletes it). An owner with no
// level only lets the step finish. Made with new and deleted by the script that runs it; the
// owner outlives it. Main thread only.
#include "engine/lib/Tickable.h"
#include "game/levels/LevelModelDeleter.h"

#include <functional>

class LevelUnloader : public TeskLib::Tickable {
public:
    // Gives up the owner's level (empty when it has none).
    using Take = std::function<LevelModelPtr()>;

    explicit LevelUnloader(Take take);
    // Finishes at its first tick.
    bool tick() override;

private:
    Take mTake;
};
