/*
 * Gives scene objects their shared behaviour: copying, ticking, drawing through an optional
 * drawable and hit testing against an optional boundary. The scene pointer links these steps:
 * handleAdd sets it, handleRemove clears it, setDepth uses it to have the scene sort again, and
 * the destructor asserts that it is null. An object therefore has to leave its scene before it is
 * deleted.
 */
#include "engine/scene/SceneObject.h"

#include "engine/lib/Boundary.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Drawable.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace Tesk {

SceneObject::SceneObject(const std::string& id, float depth)
    : mId(id), mDepth(depth), mTopLayer(false), mSecondTopLayer(false), mDrawable(nullptr),
      mOwnsDrawable(false), mVisible(true), mScene(nullptr), mTransient(false), mBoundary(nullptr),
      mUseCamera(1) {
    setDeleteWhenFinished(true);
}

// The copy starts outside any scene, whatever the source is in, and it is the caller who adds it
// to one.
SceneObject::SceneObject(const SceneObject& other)
    : TeskLib::Positionable(other), TeskLib::Tickable(other), mId(other.mId), mDepth(other.mDepth),
      mTopLayer(other.mTopLayer), mSecondTopLayer(other.mSecondTopLayer), mDrawable(nullptr),
      mOwnsDrawable(false), mVisible(other.mVisible), mScene(nullptr), mTransient(other.mTransient),
      mBoundary(nullptr), mUseCamera(other.mUseCamera) {
    if (other.mDrawable != nullptr) {
        mDrawable = other.mDrawable->clone();
        // A fresh drawable belongs to nobody else, so the copy must delete it; a drawable that
        // clone() hands back shared must be left to whoever owns the source's.
        mOwnsDrawable = mDrawable != nullptr && mDrawable != other.mDrawable;
    }
    if (other.mBoundary != nullptr) {
        mBoundary = other.mBoundary->clone();
    }
}

SceneObject::~SceneObject() {
    TESK_ASSERT(mScene == nullptr);
    delete mBoundary;
    if (mOwnsDrawable) {
        delete mDrawable;
    }
}

SceneObject* SceneObject::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new SceneObject(*this));
}

void SceneObject::remap(const TeskLib::CloneMap& map) {
    TeskLib::Positionable::remap(map);
}

bool SceneObject::tick() {
    markDirty();
    if (mDrawable != nullptr) {
        // The drawable's result becomes the object's own, so an object whose drawable reports
        // finished is finished too.
        return mDrawable->tick();
    }
    return false;
}

void SceneObject::draw(Graphics* graphics, Camera* camera) {
    if (mDrawable != nullptr && isVisible()) {
        mDrawable->draw(graphics, camera, this, mUseCamera == 0);
    }
}

void SceneObject::handleAdd(Scene* scene) {
    mScene = scene;
}

void SceneObject::handleRemove(Scene* scene) {
    TESK_ASSERT(mScene == scene);
    TESK_ASSERT(mScene != nullptr);
    mScene = nullptr;
}

bool SceneObject::contains(const TeskLib::Vector2& point) {
    return mBoundary != nullptr && mBoundary->contains(toLocalFrame(point));
}

// Subtracts the position first and then turns by -r, undoing the object's placement in reverse
// order. With r a quarter turn (c = 0, s = -1), an offset of (0, 1) becomes (1, 0).
TeskLib::Vector2 SceneObject::toLocalFrame(const TeskLib::Vector2& point) {
    TeskLib::Vector2 v = point - getPosition();
    float r = getRotation();
    if (r != 0.0f) {
        double c = std::cos(-static_cast<double>(r));
        double s = std::sin(-static_cast<double>(r));
        v = TeskLib::Vector2(static_cast<float>(v.x * c - v.y * s),
                             static_cast<float>(v.x * s + v.y * c));
    }
    return v;
}

// Screen-space objects need no camera, so null is accepted for them and their position is returned
// as it is.
bool SceneObject::getScreenPosition(Camera* camera, TeskLib::Vector2* position) {
    *position = getPosition();
    if (usesCamera()) {
        TESK_ASSERT(camera != nullptr);
        if (camera == nullptr) {
            return false;
        }
        *position = camera->worldToScreen(*position, mDepth);
    }
    return true;
}

void SceneObject::setDrawable(Drawable* drawable, bool owns) {
    TESK_ASSERT(mDrawable == nullptr);
    mDrawable = drawable;
    mOwnsDrawable = owns;
}

void SceneObject::setBoundary(TeskLib::Boundary* boundary) {
    TESK_ASSERT(boundary != mBoundary);
    if (boundary == mBoundary) {
        return; // deleting it would leave the object holding a freed boundary
    }
    delete mBoundary;
    mBoundary = boundary;
}

void SceneObject::setDepth(float depth) {
    // The scene gets only the object, so the new depth must be stored before the call for the
    // sorting to see it.
    mDepth = depth;
    if (mScene != nullptr) {
        mScene->handleDepthChanged(this);
    }
}

} // namespace Tesk
