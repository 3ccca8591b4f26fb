#pragma once
// Boundary: a two-dimensional region that answers whether a point lies inside and copies
// itself. Scene objects and widgets use one as their hit region, scenes and cameras as bounds.
// clone() returns a new heap object owned by the caller.
#include "engine/lib/Vector2.h"

namespace TeskLib {

class Boundary {
public:
    virtual ~Boundary() = default;
    virtual bool contains(const Vector2& point) const = 0;
    virtual Boundary* clone() const = 0;
};

} // namespace TeskLib
