/*
 * Computes length, direction and rotation, the last in double precision before narrowing to float.
 */
#include "engine/lib/Vector2.h"

#include <cmath>

namespace TeskLib {

float Vector2::length() const {
    return std::sqrt(x * x + y * y);
}

Vector2 Vector2::normalized() const {
    float len = length();
    // Squares of very small components can underflow to 0, so such a vector also comes back
    // unchanged.
    if (len == 0.0f) {
        return *this;
    }
    return *this / len;
}

Vector2 Vector2::rotated(float radians) const {
    double c = std::cos(static_cast<double>(radians));
    double s = std::sin(static_cast<double>(radians));
    // (1, 0) turned by pi/2 gives about (0, 1).
    return Vector2(static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c));
}

Vector2 Vector2::operator/(float s) const {
    return Vector2(x / s, y / s);
}

} // namespace TeskLib
