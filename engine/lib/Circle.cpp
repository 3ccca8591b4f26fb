/*
 * Compares a point's distance from the centre with the radius, so a negative radius contains no
 * point.
 */
#include "engine/lib/Circle.h"

#include <cmath>

namespace TeskLib {

bool Circle::contains(const Vector2& p) const {
    float dx = p.x - centre.x;
    float dy = p.y - centre.y;
    return std::sqrt(dx * dx + dy * dy) <= radius;
}

Circle* Circle::clone() const {
    return new Circle(*this);
}

} // namespace TeskLib
