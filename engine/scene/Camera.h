#pragma once
// Camera: the perspective camera of a Scene, itself a scene object at depth 800 looking towards
// decreasing depth. Objects at depth z are projected through it, so layers at different depths
// scroll at different speeds and depth 0 is the plane of play. World units have y upwards;
// screen positions are virtual-viewport pixels with y downwards. The screen size is read from
// the environment at every call.
//
// Rules of use:
// - getPosition() is the scene-object position plus the shake offset; setPosition sets the
//   position without the offset.
// - The zoom is held between its limits; setZoom and setBaseZoom recompute the field of view
//   from the current screen width.
// - The target is the current pan velocity (world units per step), which the level adds to the
//   position; stepTarget eases it towards the destination.
// - Points at the camera's own depth have no screen position; callers never ask for one.
// - The scene owns its camera and neither ticks nor draws it.
#include "engine/scene/SceneObject.h"

namespace Tesk {

class Camera : public SceneObject {
public:
    static constexpr float DEFAULT_DEPTH = 800.0f;
    // 2 * atan(0.5): the view of an 800-pixel screen from depth 800.
    static constexpr float DEFAULT_FIELD_OF_VIEW = 0.9272952f;

    explicit Camera(const std::string& id);
    // Copies the scene-object part, field of view, zoom, base zoom and limits; offset,
    // destination and target start at (0, 0).
    Camera(const Camera& other);

    Camera* clone(TeskLib::CloneMap* map) override;
    const TeskLib::Vector2& getPosition() override;
    // The scene-object position alone, without the shake offset.
    const TeskLib::Vector2& getPositionWithoutOffset() { return SceneObject::getPosition(); }

    void setOffset(float x, float y) { mOffset = TeskLib::Vector2(x, y); }
    const TeskLib::Vector2& getOffset() const { return mOffset; }

    TeskLib::Vector2& getTarget() { return mTarget; }
    void setTarget(const TeskLib::Vector2& target) { mTarget = target; }
    const TeskLib::Vector2& getDestination() const { return mDestination; }
    void setDestination(const TeskLib::Vector2& destination) { mDestination = destination; }
    // Moves the target towards the destination by 0.25 world units per unit of step.
    void stepTarget(float step);

    float getBaseZoom() const { return mBaseZoom; }
    void setBaseZoom(float baseZoom);
    float getZoom() const { return mZoom; }
    void setZoom(float zoom);
    void setZoomLimits(float minimum, float maximum);
    float getMinZoom() const { return mMinZoom; }
    float getMaxZoom() const { return mMaxZoom; }
    float getFieldOfView() const { return mFieldOfView; }

    // Screen pixels per world unit at depth 0.
    float getScale() const;
    float getVisibleWidth() const;
    float getVisibleHeight() const;

    TeskLib::Vector2 worldToScreen(const TeskLib::Vector2& point, float depth);
    TeskLib::Vector2 screenToWorld(const TeskLib::Vector2& screenPoint, float depth);
    // Strict on every edge: a point exactly on the right edge is not on screen.
    bool isOnScreen(const TeskLib::Vector2& point, float depth, float marginX, float marginY);
    bool isOnScreen(const TeskLib::Vector2& point, float depth, float margin) {
        return isOnScreen(point, depth, margin, margin);
    }

private:
    void updateFieldOfView();
    // Screen pixels per world unit over the distance to the camera, as a float.
    float getFocalLength() const;

    float mFieldOfView;
    float mZoom;
    float mBaseZoom;
    float mMinZoom;
    float mMaxZoom;
    TeskLib::Vector2 mOffset;
    TeskLib::Vector2 mPositionWithOffset;
    TeskLib::Vector2 mDestination;
    TeskLib::Vector2 mTarget;
};

} // namespace Tesk
