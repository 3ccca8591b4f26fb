#pragma once
// Scene: a named container of scene objects kept sorted by ascending depth (objects of equal
// depth keep the order in which they were added), with an id map, its own camera, an optional
// physics world, bounds that the camera must not leave, content extents that can narrow those
// bounds, a background colour and one optional listener.
//
// Rules of use:
// - addObject hands the object to the scene; removeObject hands it back. The scene deletes its
//   objects when they finish ticking (if flagged delete-when-finished) and when it is
//   destroyed, parentless objects first so that owners go before what they own. While it is
//   destroyed, getObjects() no longer lists the objects still to go (hasObject and find do).
// - Objects may add and remove objects of the same scene from within their tick: no object is
//   ticked after it has left the scene, and an object added during the walk is ticked at the
//   latest in the next tick.
// - A later object with the same id takes the id over (logged as a warning).
// - Deep copies: clone(map), then remap(map) on the copy. Transient objects are left out.
// - merge moves everything of another scene with physics into this one; it is refused (false,
//   logged) when either scene lacks a world.
// - updateCamera keeps the camera inside the effective bounds and zooms it in until the view
//   fits; bounds whose right is not above their left (or top not above bottom) are refused.
#include "engine/lib/Cloneable.h"
#include "engine/lib/Vector2.h"
#include "engine/lib/WalkSafeList.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace PhysTesk {
class World;
}

namespace TeskLib {
class Positionable;
}

namespace Tesk {

class Camera;
class Graphics;
class SceneListener;
class SceneObject;

class Scene : public TeskLib::Cloneable {
public:
    Scene(const std::string& name, bool withPhysics);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() override;

    Scene* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

    void addObject(SceneObject* object);
    void removeObject(SceneObject* object);
    // Takes an object that its owner holds out of its scene, when it is in one, and deletes it;
    // null does nothing.
    static void removeAndDelete(SceneObject* object);
    SceneObject* find(const std::string& id) const;
    // The object of that id when it is of kind T, else null: ids come from data files, so an
    // object found by id is never assumed to be of the kind its id suggests.
    template <class T> T* findAs(const std::string& id) const { return dynamic_cast<T*>(find(id)); }
    bool hasObject(const SceneObject* object) const;
    void handleDepthChanged(SceneObject* object);
    const std::vector<SceneObject*>& getObjects() const { return mObjects.items(); }

    // A step size of exactly 0 does nothing.
    void tick(bool quickStep, float stepSize);
    // Objects in [minDepth, maxDepth] (or the open interval when not inclusive), in depth
    // order, leaving out the first top layer.
    void draw(Graphics* graphics, bool inclusive, float minDepth, float maxDepth);
    void drawTopLayer(Graphics* graphics);
    void drawSecondTopLayer(Graphics* graphics);
    // The object under a screen point, or null.
    SceneObject* pick(const TeskLib::Vector2& screenPoint);
    void updateCamera(bool ignoreExtents);
    bool merge(Scene* other);

    void setMinX(float v) { mMinX = v; }
    void setMaxX(float v) { mMaxX = v; }
    void setMinY(float v) { mMinY = v; }
    void setMaxY(float v) { mMaxY = v; }
    // Effective bounds: the plain bounds, moved inwards to valid non-empty extents.
    float getMinX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMaxY() const;
    void setExtents(float minX, float maxX, float minY, float maxY);
    void expandExtents(float minX, float maxX, float minY, float maxY);
    void setExtentsValid(bool valid) { mExtentsValid = valid; }
    bool areExtentsValid() const { return mExtentsValid; }
    // Strictly inside the effective bounds.
    bool contains(const TeskLib::Vector2& point) const;

    const std::string& getName() const { return mName; }
    Camera* getCamera() const { return mCamera; }
    PhysTesk::World* getWorld() const { return mWorld; }
    uint32_t getBackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(uint32_t argb) { mBackgroundColor = argb; }
    SceneListener* getListener() const { return mListener; }
    void setListener(SceneListener* listener) { mListener = listener; }

private:
    // Where an object of this depth goes: after every object of the same or a smaller depth.
    size_t sortedIndex(float depth) const;
    void clampAndFit(float left, float right, float bottom, float top);
    // Whether valid extents along one axis are non-empty and so narrow the bounds.
    bool extentsNarrow(float extentMin, float extentMax) const;
    // Takes every object out and deletes it, in time linear in the objects (see Teardown).
    void destroyObjects();
    // Parentless objects of the teardown, in its order; the others wait for the next step.
    void destroyParentless(std::unordered_set<const TeskLib::Positionable*>& deleted);
    // The rest, each after the parent it has in the scene.
    void destroyChildren(std::unordered_set<const TeskLib::Positionable*>& deleted);
    // Deletes an object taken out by destroyObjects unless another owner keeps it, and records
    // the address of a deleted one.
    static void release(SceneObject* object,
                        std::unordered_set<const TeskLib::Positionable*>& deleted);

    struct Teardown;

    std::string mName;
    Camera* mCamera;
    // Ticking walks it while objects add, remove and re-sort objects.
    TeskLib::WalkSafeList<SceneObject*> mObjects;
    // Membership of mObjects by address. Kept as positionables so that a parent can be looked
    // up without being dereferenced.
    std::unordered_set<const TeskLib::Positionable*> mMembers;
    std::map<std::string, SceneObject*> mIdMap;
    PhysTesk::World* mWorld;
    float mMinX;
    float mMaxX;
    float mMinY;
    float mMaxY;
    bool mExtentsValid;
    float mExtentMinX;
    float mExtentMinY;
    float mExtentMaxX;
    float mExtentMaxY;
    uint32_t mBackgroundColor;
    SceneListener* mListener;
    // The degenerate-bounds warning is logged once per scene, not at every update.
    bool mWarnedDegenerateBounds;
    // Set while destroyObjects runs, which has taken the objects out of mObjects.
    Teardown* mTeardown;
};

} // namespace Tesk
