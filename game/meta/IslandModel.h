#pragma once
// IslandModel: the game model's view of the island shown now: its markers in island order and
// its icon. The markers stay owned by their Island (which outlives every model); the model owns
// only its list. Main thread only.
#include <string>
#include <vector>

class Island;
class IslandLevelMarker;

class IslandModel {
public:
    IslandModel() = default;
    // Stops being the factory's current model when it was (see IslandFactory::setCurrentModel).
    virtual ~IslandModel();
    IslandModel(const IslandModel&) = delete;
    IslandModel& operator=(const IslandModel&) = delete;

    // Replaces the list by the island's markers and copies its icon; null empties both.
    void setIsland(const Island* island);
    // The first marker of the current island with exactly this id; null when there is none or
    // no island is set.
    IslandLevelMarker* getLevel(const std::string& id) const;
    const std::vector<IslandLevelMarker*>& getLevels() const { return mLevels; }
    const std::string& getIcon() const { return mIcon; }

private:
    std::vector<IslandLevelMarker*> mLevels;
    std::string mIcon;
};
