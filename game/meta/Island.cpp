/*
 * Holds the level markers of one island in the order they were added; lookups hand out plain
 * pointers that the island still owns.
 */
#include "game/meta/Island.h"

#include "engine/lib/TeskAssert.h"
#include "game/meta/IslandLevelMarker.h"

Island::Island(const std::string& name, const std::string& map, const std::string& icon)
    : mName(name), mMap(map), mIcon(icon) {
}

Island::~Island() {
    // A vector leaves the order in which it destroys its elements open, so popping from the back
    // fixes it.
    while (!mLevels.empty()) {
        mLevels.pop_back();
    }
}

void Island::addLevel(IslandLevelMarker* marker) {
    TESK_ASSERT(marker != nullptr);
    if (marker != nullptr) {
        mLevels.emplace_back(marker);
    }
}

IslandLevelMarker* Island::getLevelAt(int i) const {
    TESK_ASSERT(i >= 0 && i < getLevelCount());
    if (i < 0 || i >= getLevelCount()) {
        return nullptr;
    }
    return mLevels[static_cast<size_t>(i)].get();
}

IslandLevelMarker* Island::getLevel(const std::string& id) const {
    for (const auto& marker : mLevels) {
        if (marker->id == id) {
            return marker.get();
        }
    }
    return nullptr;
}
