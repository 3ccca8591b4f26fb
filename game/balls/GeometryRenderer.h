#pragma once
// GeometryRenderer: draws a body's geometry as translucent shapes, for the physics view of a
// level and for explosions: circles and boxes as stretched images, infinite lines as the part of
// the line that crosses the visible area. The colour tells the body's physics state: yellow
// for a static body (no ODE body), green for an enabled one, red for an auto-disabled one.
// See BodyRenderer for the rules of use.
#include "game/balls/BodyRenderer.h"

#include "engine/lib/Vector2.h"

#include <cstdint>
#include <ode/ode.h>

namespace Tesk {
class Image;
}

class GeometryRenderer : public BodyRenderer {
public:
    static constexpr uint32_t STATIC_COLOR = 0x8FFFFF00;
    static constexpr uint32_t MOVING_COLOR = 0x8F00FF00;
    static constexpr uint32_t DISABLED_COLOR = 0x8FFF0000;

    GeometryRenderer() = default;
    GeometryRenderer(const GeometryRenderer&) = delete;
    GeometryRenderer& operator=(const GeometryRenderer&) = delete;

    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) override;

    // The angle about z of an ODE rotation matrix (radians, in [-pi, pi]).
    static float angleOf(const dReal* rotation);

private:
    void fetchImages();
    // A circle or box geom (no transform) at a world position and angle.
    void drawShape(Tesk::Graphics* graphics, Tesk::Camera* camera, dGeomID geom,
                   const TeskLib::Vector2& position, float angle);
    static void drawImage(Tesk::Graphics* graphics, Tesk::Image* image, float scaleX, float scaleY,
                          float angle, const TeskLib::Vector2& screen);
    static void drawLine(Tesk::Graphics* graphics, Tesk::Camera* camera, dGeomID plane);

    Tesk::Image* mCircleImage = nullptr;
    Tesk::Image* mRectangleImage = nullptr;
    bool mFetched = false;
};
