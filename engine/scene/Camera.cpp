/*
 * Converts between world and screen by way of one stored angle, the horizontal field of view. The
 * zoom setters recompute that angle; focal length, scale and visible size are derived from it and
 * the current screen size at each call. If the screen width changes and no zoom setter runs, the
 * scale follows the new width while the visible width stays the same.
 */
#include "engine/scene/Camera.h"

#include "engine/core/Environment.h"

#include <cfloat>
#include <cmath>

namespace Tesk {

Camera::Camera(const std::string& id)
    : SceneObject(id, DEFAULT_DEPTH), mFieldOfView(DEFAULT_FIELD_OF_VIEW), mZoom(1.0f),
      mBaseZoom(1.0f), mMinZoom(0.0f), mMaxZoom(FLT_MAX) {
}

Camera::Camera(const Camera& other)
    : SceneObject(other), mFieldOfView(other.mFieldOfView), mZoom(other.mZoom),
      mBaseZoom(other.mBaseZoom), mMinZoom(other.mMinZoom), mMaxZoom(other.mMaxZoom) {
}

Camera* Camera::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Camera(*this));
}

const TeskLib::Vector2& Camera::getPosition() {
    // Kept in a member because a reference is returned. The next call overwrites it, so the
    // projections work on a copy.
    mPositionWithOffset = SceneObject::getPosition() + mOffset;
    return mPositionWithOffset;
}

void Camera::stepTarget(float step) {
    if (mTarget == mDestination) {
        return;
    }
    TeskLib::Vector2 v = mDestination - mTarget;
    float length = v.length();
    // Snaps to the destination instead of overshooting: with step 8, a target 3 units away moves
    // by 2, then takes the last 1 here.
    if (step * 0.25f > length) {
        mTarget = mDestination;
        return;
    }
    if (length != 0.0f) {
        v = v / length;
    }
    mTarget += v * (0.25f * step);
}

void Camera::setBaseZoom(float baseZoom) {
    mBaseZoom = baseZoom;
    updateFieldOfView();
}

void Camera::setZoom(float zoom) {
    // The maximum is applied last and wins if the limits are crossed.
    if (zoom < mMinZoom) {
        zoom = mMinZoom;
    }
    if (zoom > mMaxZoom) {
        zoom = mMaxZoom;
    }
    mZoom = zoom;
    updateFieldOfView();
}

void Camera::setZoomLimits(float minimum, float maximum) {
    mMinZoom = minimum;
    mMaxZoom = maximum;
}

void Camera::updateFieldOfView() {
    int halfWidth = Environment::getScreenWidth() / 2;
    // Makes getScale come out as zoom times base zoom: width 800, depth 800, zoom 2 and base zoom
    // 1 give a tangent of 0.25, and 800 / (2 * 800 * 0.25) = 2.
    mFieldOfView =
        2.0f * std::atan(static_cast<float>(halfWidth) / getDepth() / (mZoom * mBaseZoom));
}

float Camera::getFocalLength() const {
    return static_cast<float>(Environment::getScreenWidth()) /
           (2.0f * std::tan(mFieldOfView / 2.0f));
}

float Camera::getScale() const {
    return static_cast<float>(Environment::getScreenWidth()) /
           (2.0f * getDepth() * std::tan(mFieldOfView / 2.0f));
}

float Camera::getVisibleWidth() const {
    return static_cast<float>(Environment::getScreenWidth()) / getScale();
}

float Camera::getVisibleHeight() const {
    return static_cast<float>(Environment::getScreenHeight()) / getScale();
}

TeskLib::Vector2 Camera::worldToScreen(const TeskLib::Vector2& point, float depth) {
    const TeskLib::Vector2 c = getPosition();
    float f = getFocalLength();
    // Dividing by this distance makes nearer layers move further: with the camera at x 0 and depth
    // 800 and a focal length of 800, x 100 lies 100 pixels from the centre at depth 0 and 200 at
    // depth 400.
    float distance = getDepth() - depth;
    float x =
        static_cast<float>(Environment::getScreenWidth() / 2) + f * (point.x - c.x) / distance;
    float y =
        static_cast<float>(Environment::getScreenHeight() / 2) - f * (point.y - c.y) / distance;
    return TeskLib::Vector2(x, y);
}

// Undoes worldToScreen for the same depth when the screen sizes are even.
TeskLib::Vector2 Camera::screenToWorld(const TeskLib::Vector2& screenPoint, float depth) {
    const TeskLib::Vector2 c = getPosition();
    float f = getFocalLength();
    float distance = getDepth() - depth;
    float x = c.x + distance * (screenPoint.x - Environment::getScreenWidth() * 0.5f) / f;
    float y = c.y - (screenPoint.y - Environment::getScreenHeight() * 0.5f) * distance / f;
    return TeskLib::Vector2(x, y);
}

bool Camera::isOnScreen(const TeskLib::Vector2& point, float depth, float marginX, float marginY) {
    // The margins widen the screen: with marginX 10 and a width of 800, x = -5 and 805 pass, -10
    // and 810 do not.
    TeskLib::Vector2 q = worldToScreen(point, depth);
    return q.x + marginX > 0.0f &&
           q.x - marginX < static_cast<float>(Environment::getScreenWidth()) &&
           q.y + marginY > 0.0f &&
           q.y - marginY < static_cast<float>(Environment::getScreenHeight());
}

} // namespace Tesk
