#pragma once
// ExitSuction: a level's exit and what pulls balls into it: the exit point, the suck effect drawn
// around it, the suction force field in the level's world, whether the exit is open (and latched
// open), the pipe hits that pick the hit sound, and how close the nearest ball has come.
//
// Owned by one LevelModel, which decides when the exit opens and what a sucked ball does; this
// class keeps the state consistent. Callers read it through LevelModel::getExitSuction. It asks
// nothing of the level: the scene, the world and the pipe come with the calls that use them. The
// suck effect lives in the level's scene and the field in its world; this class owns both and its
// destructor takes them out and deletes them, so the owner destroys it while the scene and the
// world are still there.
#include <memory>
#include <string>

namespace TeskLib {
class CloneMap;
class Vector2;
} // namespace TeskLib
namespace Tesk {
class Scene;
} // namespace Tesk
namespace PhysTesk {
class RadialForceField;
class World;
} // namespace PhysTesk

class LevelExit;
class Pipe;
class SuckEffect;

class ExitSuction {
public:
    // No ball has come near an exit yet.
    static constexpr float NO_SEARCH_DISTANCE = 1e8f;

    ExitSuction();
    // An undo copy: the exit is copied; the suck effect and the field are the copies the scene
    // copy made (looked up in the map, which must hold them).
    ExitSuction(const ExitSuction& source, const TeskLib::CloneMap& map);
    ExitSuction(const ExitSuction&) = delete;
    ExitSuction& operator=(const ExitSuction&) = delete;
    // Removes the suck effect from its scene and the field from its world, and deletes them.
    ~ExitSuction();

    LevelExit* getExit() const { return mExit.get(); }
    // Keeps the exit (the previous one is deleted); false when it is the one kept already.
    bool replaceExit(LevelExit* exit);

    SuckEffect* getSuckEffect() const { return mSuckEffect; }
    // A new suck effect in the scene replaces (removes and deletes) an earlier one.
    void makeSuckEffect(Tesk::Scene* scene, bool active);

    PhysTesk::RadialForceField* getSuctionField() const { return mSuctionField; }
    // Once: a disabled suction field at the exit, in the world (none when the world refuses it).
    void ensureSuctionField(PhysTesk::World* world);

    bool isOpen() const { return mOpen; }
    bool isLatched() const { return mLatched; }
    // Switches the suck effect, the field and the pipe (when given) to open and records it;
    // latch keeps it open for good. The caller checks isLatched and the change first.
    void switchTo(bool open, bool latch, Pipe* pipe);
    // Whether the open exit would take a ball of this type at this point.
    bool takesAt(const TeskLib::Vector2& point, const std::string& typeName) const;

    int getPipeHits() const { return mPipeHits; }
    // Counts a ball into the pipe; the count stops at 11 (the last hit sound).
    void countPipeHit();

    float getSearchDistance() const { return mSearchDistance; }
    void setSearchDistance(float distance) { mSearchDistance = distance; }

private:
    void deleteSuckEffect();
    void deleteSuctionField();

    std::unique_ptr<LevelExit> mExit;
    SuckEffect* mSuckEffect = nullptr;
    PhysTesk::RadialForceField* mSuctionField = nullptr;
    bool mOpen = false;
    bool mLatched = false;
    int mPipeHits = 0;
    float mSearchDistance = NO_SEARCH_DISTANCE;
};
