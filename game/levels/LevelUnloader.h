#pragma once
// LevelUnloader: the script step that destroys the level held in a level slot of the game model
// (through the level registry, which forgets it and deletes it) and empties the slot. An empty
// slot only reports finished. Made with new and deleted by the script that runs it; the slot
// outlives it. Main thread only.
#include "engine/lib/Tickable.h"

class LevelModel;

class LevelUnloader : public TeskLib::Tickable {
public:
    explicit LevelUnloader(LevelModel** slot);
    // Finishes at its first tick.
    bool tick() override;

private:
    LevelModel** mSlot;
};
