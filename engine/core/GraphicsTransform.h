#pragma once
// The 2D affine transform behind Graphics' transform calls, shared by every renderer so that
// they all compose alike.
//
// Maps x' = a x + c y + tx, y' = b x + d y + ty in virtual pixels (y down). `p * q` applies q
// first: the local operations (translate, rotate, scale) are `current * op`, the pre* forms
// `op * current`. Positive angles turn counter-clockwise on the screen, which on a y-down screen
// is OpenGL's rotation by the negated angle.
#include <cmath>
#include <utility>

namespace Tesk {

struct GraphicsTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    GraphicsTransform operator*(const GraphicsTransform& o) const {
        GraphicsTransform r;
        r.a = a * o.a + c * o.b;
        r.b = b * o.a + d * o.b;
        r.c = a * o.c + c * o.d;
        r.d = b * o.c + d * o.d;
        r.tx = a * o.tx + c * o.ty + tx;
        r.ty = b * o.tx + d * o.ty + ty;
        return r;
    }

    std::pair<float, float> apply(float x, float y) const {
        return {a * x + c * y + tx, b * x + d * y + ty};
    }

    static GraphicsTransform translation(float x, float y) {
        GraphicsTransform r;
        r.tx = x;
        r.ty = y;
        return r;
    }

    static GraphicsTransform scaling(float sx, float sy) {
        GraphicsTransform r;
        r.a = sx;
        r.d = sy;
        return r;
    }

    static GraphicsTransform rotation(float degrees) {
        const double radians = degrees * (M_PI / 180.0);
        GraphicsTransform r;
        r.a = static_cast<float>(std::cos(radians));
        r.b = static_cast<float>(-std::sin(radians));
        r.c = -r.b;
        r.d = r.a;
        return r;
    }

    // The factor of the radian forms (rotate, preRotate) to degrees.
    static constexpr float DEGREES_PER_RADIAN = 57.29578f;
};

} // namespace Tesk
