#pragma once
// Circle: a disc given by its centre and radius; points on the circle are inside.
#include "engine/lib/Boundary.h"

namespace TeskLib {

class Circle : public Boundary {
public:
    Vector2 centre;
    float radius;

    Circle() : radius(0.0f) {}
    Circle(float cx, float cy, float r) : centre(cx, cy), radius(r) {}
    ~Circle() override = default;

    bool contains(const Vector2& point) const override;
    Circle* clone() const override;
};

} // namespace TeskLib
