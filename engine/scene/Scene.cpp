#include "engine/scene/Scene.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/PerfTimer.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneListener.h"
#include "engine/scene/SceneObject.h"
#include "physics/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>

namespace Tesk {

Scene::Scene(const std::string& name, bool withPhysics)
    : mName(name), mCamera(new Camera("")), mWorld(withPhysics ? new PhysTesk::World() : nullptr),
      mMinX(-FLT_MAX), mMaxX(FLT_MAX), mMinY(-FLT_MAX), mMaxY(FLT_MAX), mExtentsValid(false),
      mExtentMinX(1e8f), mExtentMinY(1e8f), mExtentMaxX(-1e8f), mExtentMaxY(-1e8f),
      mBackgroundColor(0), mListener(nullptr), mWarnedDegenerateBounds(false), mTeardown(nullptr) {
}

Scene::~Scene() {
    destroyObjects();
    delete mWorld;
    delete mCamera;
}

// The state of a scene's destruction. The objects leave in the order that taking, again and
// again, the first suitable object of the list would give (first the first parentless one, then
// the first whose parent is not in the scene), but without searching and shifting the list
// at every step, which made the destruction of a large scene grow with the square of its
// objects: the objects are taken out of the list at once, the ones that leave are crossed out
// where they stood, and a child waits, filed under its parent, until that parent leaves.
struct Scene::Teardown {
    // The objects to go, in list order; null where one has left.
    std::vector<SceneObject*> order;
    // Where each object still to go stands in `order`.
    std::unordered_map<const SceneObject*, size_t> place;
    // Children whose parent was still in the scene when their turn came, by that parent.
    std::unordered_map<const TeskLib::Positionable*, std::vector<size_t>> waiting;
    // Places of children whose parent has left since, earliest first: they come before every
    // object not yet looked at, which all stand after them.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> woken;

    // Called by removeObject for every object that leaves, also one that an object being deleted
    // takes out itself.
    void left(SceneObject* object) {
        const auto at = place.find(object);
        if (at != place.end()) {
            order[at->second] = nullptr;
            place.erase(at);
        }
        const auto children = waiting.find(static_cast<const TeskLib::Positionable*>(object));
        if (children != waiting.end()) {
            for (size_t child : children->second) {
                woken.push(child);
            }
            waiting.erase(children);
        }
    }
};

void Scene::destroyObjects() {
    // Addresses this destruction has freed, as positionables: a child whose parent is among
    // them is detached before anything (the listener included) can read its position.
    std::unordered_set<const TeskLib::Positionable*> deleted;
    Teardown teardown;
    mTeardown = &teardown;
    // An object that a destructor adds to the scene meanwhile goes in a further round.
    while (!mObjects.empty()) {
        teardown.order = mObjects.items();
        mObjects.clear();
        teardown.place.clear();
        teardown.place.reserve(teardown.order.size());
        for (size_t i = 0; i < teardown.order.size(); ++i) {
            teardown.place.emplace(teardown.order[i], i);
        }
        destroyParentless(deleted);
        destroyChildren(deleted);
    }
    mTeardown = nullptr;
}

void Scene::destroyParentless(std::unordered_set<const TeskLib::Positionable*>& deleted) {
    // Parentless objects first, in list order: an owner (a drop-down list, say) goes before
    // the objects it owns and takes them out itself, which crosses them out of the order.
    const std::vector<SceneObject*>& order = mTeardown->order;
    for (size_t i = 0; i < order.size(); ++i) {
        SceneObject* object = order[i];
        if (object != nullptr && object->getParent() == nullptr) {
            removeObject(object);
            release(object, deleted);
        }
    }
}

void Scene::destroyChildren(std::unordered_set<const TeskLib::Positionable*>& deleted) {
    // The rest in list order, but never before a parent that is still in the scene.
    Teardown& t = *mTeardown;
    size_t cursor = 0; // the first object not yet looked at
    size_t front = 0;  // no object still to go stands before it
    // The object at this place of the order, or null when it has gone or still waits for a
    // parent in the scene (it is filed under that parent, which wakes it when it leaves).
    auto ready = [&](size_t at) -> SceneObject* {
        SceneObject* object = t.order[at];
        if (object == nullptr) {
            return nullptr;
        }
        if (mMembers.count(object->getParent()) != 0) {
            t.waiting[object->getParent()].push_back(at);
            return nullptr;
        }
        return object;
    };
    for (;;) {
        SceneObject* next = nullptr;
        while (next == nullptr && !t.woken.empty()) {
            // A woken object may have been given another parent in the scene meanwhile.
            const size_t at = t.woken.top();
            t.woken.pop();
            next = ready(at);
        }
        while (next == nullptr && cursor < t.order.size()) {
            next = ready(cursor++);
        }
        if (next == nullptr) {
            // Every object left waits for another (parents in a ring): the first goes.
            while (front < t.order.size() && t.order[front] == nullptr) {
                ++front;
            }
            if (front == t.order.size()) {
                break;
            }
            next = t.order[front];
        }
        if (deleted.count(next->getParent()) != 0) {
            next->setParent(nullptr, next->getInheritRotation());
        }
        removeObject(next);
        release(next, deleted);
    }
    t.waiting.clear();
}

void Scene::release(SceneObject* object,
                    std::unordered_set<const TeskLib::Positionable*>& deleted) {
    // An object with delete-when-finished off has another owner, which deletes it (a ball and
    // the particle effects it keeps): as when it finishes, the scene only lets it go.
    if (object->getDeleteWhenFinished()) {
        deleted.insert(static_cast<TeskLib::Positionable*>(object));
        delete object;
    }
}

void Scene::removeAndDelete(SceneObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->getScene() != nullptr) {
        object->getScene()->removeObject(object);
    }
    delete object;
}

void Scene::addObject(SceneObject* object) {
    TESK_ASSERT(object != nullptr);
    TESK_ASSERT(mMembers.count(object) == 0);
    if (object == nullptr || mMembers.count(object) != 0) {
        return; // a second entry would be deleted twice
    }
    const std::string& id = object->getId();
    if (!id.empty()) {
        if (mIdMap.find(id) != mIdMap.end()) {
            TeskLib::logLine("warning: duplicate ids in scene file (%s)\n", id.c_str());
        }
        mIdMap[id] = object;
    }
    mObjects.insert(sortedIndex(object->getDepth()), object);
    mMembers.insert(object);
    object->handleAdd(this);
    if (mListener != nullptr) {
        mListener->objectAdded(object);
    }
}

size_t Scene::sortedIndex(float depth) const {
    size_t i = mObjects.size();
    while (i > 0 && mObjects[i - 1]->getDepth() > depth) {
        --i;
    }
    return i;
}

void Scene::removeObject(SceneObject* object) {
    // While the scene is destroyed, the objects still to go are out of the list already.
    const bool listed =
        mObjects.remove(object) || (mTeardown != nullptr && mTeardown->place.count(object) != 0);
    TESK_ASSERT(listed);
    if (!listed) {
        return;
    }
    if (mTeardown != nullptr) {
        mTeardown->left(object);
    }
    mMembers.erase(object);
    object->handleRemove(this);
    // An object is listed under its own id or not at all (a later object of the same id took the
    // entry): looking the id up keeps tearing down a large scene linear.
    const std::map<std::string, SceneObject*>::iterator it = mIdMap.find(object->getId());
    if (it != mIdMap.end() && it->second == object) {
        mIdMap.erase(it);
    }
    if (mListener != nullptr) {
        mListener->objectRemoved(object);
    }
}

SceneObject* Scene::find(const std::string& id) const {
    std::map<std::string, SceneObject*>::const_iterator it = mIdMap.find(id);
    return it == mIdMap.end() ? nullptr : it->second;
}

bool Scene::hasObject(const SceneObject* object) const {
    return mMembers.count(object) != 0;
}

void Scene::handleDepthChanged(SceneObject* obj) {
    TESK_ASSERT(obj->getScene() == this);
    const size_t from = mObjects.indexOf(obj);
    if (from == mObjects.npos) {
        // While the scene is destroyed, the objects still to go are out of the list and their
        // order is kept by the teardown.
        TESK_ASSERT(mTeardown != nullptr && mTeardown->place.count(obj) != 0);
        return;
    }
    // Moved, not removed and added: a tick in progress still ticks it once. To the end first,
    // then down past every object of greater depth.
    const size_t last = mObjects.size() - 1;
    mObjects.move(from, last);
    size_t to = last;
    while (to > 0 && mObjects[to - 1]->getDepth() > obj->getDepth()) {
        --to;
    }
    mObjects.move(last, to);
}

void Scene::tick(bool quickStep, float stepSize) {
    if (stepSize == 0.0f) {
        return;
    }
    if (mWorld != nullptr) {
        TeskLib::PerfTimer::begin("Scene::tick (simulation step)");
        mWorld->tick(quickStep, stepSize);
        TeskLib::PerfTimer::end("Scene::tick (simulation step)");
    }
    TeskLib::PerfTimer::begin("Scene::tick (tick objs)");
    // A tick may add, remove or re-sort objects: what has left is skipped, what came waits for
    // the next tick (also a new object at the address of one deleted meanwhile).
    mObjects.forEachReverse([this](SceneObject* object) {
        if (object->tick() && mMembers.count(object) != 0) {
            removeObject(object);
            if (object->getDeleteWhenFinished()) {
                delete object;
            }
        }
    });
    TeskLib::PerfTimer::end("Scene::tick (tick objs)");
}

void Scene::draw(Graphics* graphics, bool inclusive, float minDepth, float maxDepth) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        SceneObject* object = mObjects[i];
        if (object->isTopLayer()) {
            continue;
        }
        float depth = object->getDepth();
        if (depth > maxDepth) {
            break;
        }
        if (depth < minDepth) {
            continue;
        }
        if (!inclusive && (depth == minDepth || depth == maxDepth)) {
            continue;
        }
        if (object->isVisible()) {
            object->draw(graphics, mCamera);
        }
    }
}

void Scene::drawTopLayer(Graphics* graphics) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i]->isTopLayer()) {
            mObjects[i]->draw(graphics, mCamera);
        }
    }
}

void Scene::drawSecondTopLayer(Graphics* graphics) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i]->isSecondTopLayer()) {
            mObjects[i]->draw(graphics, mCamera);
        }
    }
}

SceneObject* Scene::pick(const TeskLib::Vector2& screenPoint) {
    SceneObject* candidate = nullptr;
    for (size_t i = mObjects.size(); i-- > 0;) {
        SceneObject* object = mObjects[i];
        if (!object->isVisible()) {
            continue;
        }
        TeskLib::Vector2 point = screenPoint;
        if (object->usesCamera()) {
            point = mCamera->screenToWorld(screenPoint, object->getDepth());
        }
        if (!object->contains(point)) {
            continue;
        }
        if (candidate == nullptr) {
            candidate = object;
        } else if (object->getDepth() > candidate->getDepth()) {
            if (!candidate->isTopLayer() || object->isTopLayer()) {
                candidate = object;
            }
        } else if (object->isTopLayer() && !candidate->isTopLayer()) {
            candidate = object;
        }
    }
    return candidate;
}

void Scene::updateCamera(bool ignoreExtents) {
    if (Environment::instance()->isFreeCameraMode()) {
        return;
    }
    if (ignoreExtents) {
        clampAndFit(mMinX, mMaxX, mMinY, mMaxY);
    } else {
        clampAndFit(getMinX(), getMaxX(), getMinY(), getMaxY());
        clampAndFit(mMinX, mMaxX, mMinY, mMaxY);
    }
}

void Scene::clampAndFit(float left, float right, float bottom, float top) {
    // Written to refuse NaN as well: a box without inside would give an infinite or negative
    // zoom below.
    if (!(right > left) || !(top > bottom)) {
        if (!mWarnedDegenerateBounds) {
            mWarnedDegenerateBounds = true;
            TeskLib::logLine(
                "WARNING: Scene::updateCamera: scene \"%s\" has empty bounds (x %g to %g, y %g "
                "to %g); the camera is left alone\n",
                mName.c_str(), left, right, bottom, top);
        }
        return;
    }
    Camera* camera = mCamera;

    // The clamped axis takes the bound; the other keeps the camera's own position, without
    // the shake offset, so a shaking camera at an edge does not drift.
    float hw = camera->getVisibleWidth() * 0.5f;
    TeskLib::Vector2 c = camera->getPosition();
    TeskLib::Vector2 own = camera->getPositionWithoutOffset();
    bool leftOut = left > c.x - hw;
    bool rightOut = c.x + hw > right;
    if (leftOut && !rightOut) {
        camera->setPosition(left + hw, own.y);
        camera->getTarget().x = 0.0f;
    } else if (rightOut && !leftOut) {
        camera->setPosition(right - hw, own.y);
        camera->getTarget().x = 0.0f;
    }

    float hh = camera->getVisibleHeight() * 0.5f;
    c = camera->getPosition();
    own = camera->getPositionWithoutOffset();
    const TeskLib::Vector2& offset = camera->getOffset();
    bool topOut = c.y + hh > top;
    bool bottomOut = bottom > c.y - hh;
    if (topOut && !bottomOut) {
        camera->setPosition(own.x, top - hh - offset.y);
        camera->getTarget().y = 0.0f;
    } else if (bottomOut && !topOut) {
        camera->setPosition(own.x, bottom + hh - offset.y);
        camera->getTarget().y = 0.0f;
    }

    TeskLib::Vector2 corner0 = camera->screenToWorld(TeskLib::Vector2(0.0f, 0.0f), 0.0f);
    TeskLib::Vector2 corner1 =
        camera->screenToWorld(TeskLib::Vector2(static_cast<float>(Environment::getScreenWidth()),
                                               static_cast<float>(Environment::getScreenHeight())),
                              0.0f);
    float visibleWidth = corner1.x - corner0.x;
    float visibleHeight = corner0.y - corner1.y;
    float s = camera->getScale() / camera->getBaseZoom();
    float z = s;
    if (right - left < visibleWidth) {
        float zx = s * (visibleWidth / (right - left));
        if (std::isfinite(zx) && zx > 0.0f) {
            z = zx;
            camera->setZoom(z);
        }
    }
    if (top - bottom < visibleHeight) {
        float zy = s * (visibleHeight / (top - bottom));
        if (std::isfinite(zy) && zy > z) {
            camera->setZoom(zy);
        }
    }
}

bool Scene::extentsNarrow(float extentMin, float extentMax) const {
    return mExtentsValid && extentMax > extentMin;
}

float Scene::getMinX() const {
    return extentsNarrow(mExtentMinX, mExtentMaxX) ? std::max(mMinX, mExtentMinX) : mMinX;
}

float Scene::getMaxX() const {
    return extentsNarrow(mExtentMinX, mExtentMaxX) ? std::min(mMaxX, mExtentMaxX) : mMaxX;
}

float Scene::getMinY() const {
    return extentsNarrow(mExtentMinY, mExtentMaxY) ? std::max(mMinY, mExtentMinY) : mMinY;
}

float Scene::getMaxY() const {
    return extentsNarrow(mExtentMinY, mExtentMaxY) ? std::min(mMaxY, mExtentMaxY) : mMaxY;
}

void Scene::setExtents(float minX, float maxX, float minY, float maxY) {
    mExtentMinX = minX;
    mExtentMaxX = maxX;
    mExtentMinY = minY;
    mExtentMaxY = maxY;
}

void Scene::expandExtents(float minX, float maxX, float minY, float maxY) {
    mExtentMinX = std::min(mExtentMinX, minX);
    mExtentMaxX = std::max(mExtentMaxX, maxX);
    mExtentMinY = std::min(mExtentMinY, minY);
    mExtentMaxY = std::max(mExtentMaxY, maxY);
}

bool Scene::contains(const TeskLib::Vector2& point) const {
    return point.x > getMinX() && point.x < getMaxX() && point.y > getMinY() && point.y < getMaxY();
}

Scene* Scene::clone(TeskLib::CloneMap* map) {
    Scene* copy = new Scene(mName, false);
    copy->mMinX = mMinX;
    copy->mMaxX = mMaxX;
    copy->mMinY = mMinY;
    copy->mMaxY = mMaxY;
    copy->mExtentsValid = mExtentsValid;
    copy->mExtentMinX = mExtentMinX;
    copy->mExtentMinY = mExtentMinY;
    copy->mExtentMaxX = mExtentMaxX;
    copy->mExtentMaxY = mExtentMaxY;
    copy->mBackgroundColor = mBackgroundColor;
    delete copy->mCamera;
    copy->mCamera = mCamera->clone(map);
    recordCopy(map, copy);
    std::vector<SceneObject*> clones;
    clones.reserve(mObjects.size());
    for (SceneObject* object : mObjects) {
        if (object->isTransient()) {
            continue;
        }
        if (map != nullptr) {
            TESK_ASSERT(map->find(object) == map->end());
        }
        SceneObject* clone = object->clone(map);
        if (clone == nullptr) {
            continue;
        }
        // References to the object (parents, group members) are re-pointed through the map.
        TESK_ASSERT(map == nullptr || (map->count(object) != 0 && (*map)[object] == clone));
        clones.push_back(clone);
    }
    if (mWorld != nullptr) {
        copy->mWorld = mWorld->clone(map);
    }
    for (SceneObject* clone : clones) {
        copy->addObject(clone);
    }
    return copy;
}

void Scene::remap(const TeskLib::CloneMap& map) {
    mCamera->remap(map);
    if (mWorld != nullptr) {
        mWorld->remap(map);
    }
    for (SceneObject* object : mObjects) {
        if (!object->isTransient()) {
            object->remap(map);
        }
    }
}

bool Scene::merge(Scene* other) {
    TESK_ASSERT(other != nullptr && other != this);
    if (other == nullptr || other == this) {
        return false;
    }
    if (mWorld == nullptr || other->mWorld == nullptr) {
        TeskLib::logLine(
            "WARNING: Scene::merge: scene \"%s\" or \"%s\" has no physics world; not merged\n",
            mName.c_str(), other->mName.c_str());
        return false;
    }
    while (!other->mObjects.empty()) {
        SceneObject* object = other->mObjects.front();
        other->removeObject(object);
        addObject(object);
    }
    // Ids first, then joints (taken out before their bodies so none is deleted with them),
    // bodies and force fields.
    mWorld->mergeFrom(other->mWorld);
    return true;
}

} // namespace Tesk
