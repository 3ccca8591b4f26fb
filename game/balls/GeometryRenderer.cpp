#include "game/balls/GeometryRenderer.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "physics/Body.h"

#include <algorithm>
#include <cmath>

using TeskLib::Vector2;

namespace {

// Line ends are clamped to this many pixels before they become ints. The part of a line that
// crosses the visible area spans at most the screen, so a clamped end is always far off screen
// and the visible part keeps its place.
constexpr float LINE_LIMIT = 1.0e6f;

int toPixel(float v) {
    return static_cast<int>(std::lround(std::max(-LINE_LIMIT, std::min(LINE_LIMIT, v))));
}

// ODE marks the transform geometry deprecated but keeps it; the physics layer builds every
// offset or turned shape with one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID innerGeom(dGeomID transform) {
    return dGeomTransformGetGeom(transform);
}
#pragma GCC diagnostic pop

Vector2 geomPosition(dGeomID geom) {
    const dReal* p = dGeomGetPosition(geom);
    return Vector2(static_cast<float>(p[0]), static_cast<float>(p[1]));
}

} // namespace

float GeometryRenderer::angleOf(const dReal* r) {
    const double c = std::max(-1.0, std::min(1.0, (r[0] + r[5] + r[10] - 1.0) / 2.0));
    const double a = std::acos(c);
    // sin(a) is not negative for a in [0, pi], so the sign of (R10 - R01) / (2 sin a) is the sign
    // of R10 - R01; at a = 0 and a = pi either sign gives the same turn.
    return static_cast<float>(r[4] - r[1] < 0.0 ? -a : a);
}

void GeometryRenderer::fetchImages() {
    // Fetched once: a missing id would otherwise warn on every frame.
    if (!mFetched) {
        mFetched = true;
        mCircleImage = Tesk::Environment::getImage("IMAGE_GLOBAL_CIRCLE_GEOM");
        mRectangleImage = Tesk::Environment::getImage("IMAGE_GLOBAL_RECTANGLE_GEOM");
    }
}

void GeometryRenderer::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) {
    TESK_ASSERT(graphics != nullptr && camera != nullptr && body != nullptr);
    if (graphics == nullptr || camera == nullptr || body == nullptr) {
        return;
    }
    fetchImages();
    graphics->setColorizationEnabled(true);
    dBodyID ode = body->getOdeId();
    graphics->setColor(ode == nullptr        ? STATIC_COLOR
                       : dBodyIsEnabled(ode) ? MOVING_COLOR
                                             : DISABLED_COLOR);
    for (int i = 0; i < body->getGeomCount(); ++i) {
        dGeomID geom = body->getGeom(i);
        int kind = dGeomGetClass(geom);
        if (kind == dPlaneClass) {
            drawLine(graphics, camera, geom);
        } else if (kind == dGeomTransformClass) {
            dGeomID inner = innerGeom(geom);
            if (inner == nullptr) {
                continue;
            }
            float outerAngle = angleOf(dGeomGetRotation(geom));
            Vector2 offset = geomPosition(inner);
            float c = std::cos(outerAngle);
            float s = std::sin(outerAngle);
            Vector2 turned(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
            drawShape(graphics, camera, inner, geomPosition(geom) + turned,
                      outerAngle + angleOf(dGeomGetRotation(inner)));
        } else {
            drawShape(graphics, camera, geom, geomPosition(geom), angleOf(dGeomGetRotation(geom)));
        }
    }
    graphics->setColorizationEnabled(false);
}

void GeometryRenderer::drawShape(Tesk::Graphics* graphics, Tesk::Camera* camera, dGeomID geom,
                                 const Vector2& position, float angle) {
    const float scale = camera->getScale();
    const Vector2 screen = camera->worldToScreen(position, 0.0f);
    int kind = dGeomGetClass(geom);
    if (kind == dSphereClass) {
        // An image without pixels (or none) draws nothing rather than dividing by zero.
        if (mCircleImage == nullptr || mCircleImage->getWidth() <= 0) {
            return;
        }
        float s = 2.0f * static_cast<float>(dGeomSphereGetRadius(geom)) * scale /
                  static_cast<float>(mCircleImage->getWidth());
        drawImage(graphics, mCircleImage, s, s, angle, screen);
    } else if (kind == dBoxClass) {
        if (mRectangleImage == nullptr || mRectangleImage->getWidth() <= 0 ||
            mRectangleImage->getHeight() <= 0) {
            return;
        }
        dVector3 lengths;
        dGeomBoxGetLengths(geom, lengths);
        drawImage(graphics, mRectangleImage,
                  static_cast<float>(lengths[0]) * scale /
                      static_cast<float>(mRectangleImage->getWidth()),
                  static_cast<float>(lengths[1]) * scale /
                      static_cast<float>(mRectangleImage->getHeight()),
                  angle, screen);
    }
}

void GeometryRenderer::drawImage(Tesk::Graphics* graphics, Tesk::Image* image, float scaleX,
                                 float scaleY, float angle, const Vector2& screen) {
    graphics->pushTransform();
    graphics->preScale(scaleX, scaleY);
    graphics->preRotate(angle);
    graphics->preTranslate(screen.x, screen.y);
    graphics->drawImage(image);
    graphics->popTransform();
}

void GeometryRenderer::drawLine(Tesk::Graphics* graphics, Tesk::Camera* camera, dGeomID plane) {
    dVector4 params;
    dGeomPlaneGetParams(plane, params);
    const float a = static_cast<float>(params[0]);
    const float b = static_cast<float>(params[1]);
    const float d = static_cast<float>(params[3]);
    const float scale = camera->getScale();
    // A zero normal is no line at all.
    if ((a == 0.0f && b == 0.0f) || !(scale > 0.0f)) {
        return;
    }
    const Vector2 centre = camera->getPosition();
    const float halfWidth = static_cast<float>(Tesk::Environment::getScreenWidth()) / 2 / scale;
    const float halfHeight = static_cast<float>(Tesk::Environment::getScreenHeight()) / 2 / scale;
    Vector2 p0;
    Vector2 p1;
    // Solve for the coordinate along the larger normal component, so a steep line is cut at the
    // top and bottom edges and a flat one at the left and right edges, whatever the signs.
    if (std::fabs(a) > std::fabs(b)) {
        const float top = centre.y + halfHeight;
        const float bottom = centre.y - halfHeight;
        p0 = Vector2((d - b * top) / a, top);
        p1 = Vector2((d - b * bottom) / a, bottom);
    } else {
        const float left = centre.x - halfWidth;
        const float right = centre.x + halfWidth;
        p0 = Vector2(left, (d - a * left) / b);
        p1 = Vector2(right, (d - a * right) / b);
    }
    const Vector2 s0 = camera->worldToScreen(p0, 0.0f);
    const Vector2 s1 = camera->worldToScreen(p1, 0.0f);
    graphics->drawLine(toPixel(s0.x), toPixel(s0.y), toPixel(s1.x), toPixel(s1.y));
}
