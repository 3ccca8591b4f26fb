/*
 * Copies an island's marker pointers into a list of its own and searches that by level id.
 */
#include "game/meta/IslandModel.h"

#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"

IslandModel::~IslandModel() {
    // The factory may already be gone, so exists() comes before instance(). Comparing with `this`
    // keeps a model registered later in place.
    if (IslandFactory::exists() && IslandFactory::instance()->getCurrentModel() == this) {
        IslandFactory::instance()->setCurrentModel(nullptr);
    }
}

void IslandModel::setIsland(const Island* island) {
    mLevels.clear();
    mIcon.clear();
    if (island == nullptr) {
        return;
    }
    for (int i = 0; i < island->getLevelCount(); ++i) {
        mLevels.push_back(island->getLevelAt(i));
    }
    mIcon = island->getIcon();
}

IslandLevelMarker* IslandModel::getLevel(const std::string& id) const {
    for (IslandLevelMarker* marker : mLevels) {
        if (marker->id == id) {
            return marker;
        }
    }
    return nullptr;
}
