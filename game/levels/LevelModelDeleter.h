#pragma once
// LevelModelDeleter and LevelModelPtr: the one owner type of a level model, so that there is one
// way for a level to go. Letting go of a level (reset, overwrite, the owner's end) hands it to
// the level registry when the registry knows it (the registry forgets it, then deletes it) and
// deletes it otherwise; nothing that drops a level can leave the registry naming freed memory.
// Main thread only, as the registry.
#include <memory>

class LevelModel;

struct LevelModelDeleter {
    void operator()(LevelModel* level) const;
};

using LevelModelPtr = std::unique_ptr<LevelModel, LevelModelDeleter>;
