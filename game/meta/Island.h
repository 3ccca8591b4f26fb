#pragma once
// Island: one chapter: its name, the level that shows its map, its icon, and its level markers
// in file order. Owned by IslandFactory; holds no progress (that is the player profile's).
//
// Rules of use: addLevel is for loading only and takes ownership; getLevelAt takes
// 0 <= i < getLevelCount(). The markers live as long as the island.
#include <memory>
#include <string>
#include <vector>

class IslandLevelMarker;

class Island {
public:
    Island(const std::string& name, const std::string& map, const std::string& icon);
    // Deletes the markers from the last to the first.
    virtual ~Island();
    Island(const Island&) = delete;
    Island& operator=(const Island&) = delete;

    const std::string& getName() const { return mName; }
    const std::string& getMap() const { return mMap; }
    const std::string& getIcon() const { return mIcon; }

    void addLevel(IslandLevelMarker* marker);
    int getLevelCount() const { return static_cast<int>(mLevels.size()); }
    IslandLevelMarker* getLevelAt(int i) const;
    // The first marker with exactly this id, or null.
    IslandLevelMarker* getLevel(const std::string& id) const;

private:
    std::string mName;
    std::string mMap;
    std::string mIcon;
    std::vector<std::unique_ptr<IslandLevelMarker>> mLevels;
};
