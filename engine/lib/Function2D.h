#pragma once
// Function2D: a point as a function of one parameter t, read one axis at a time. clone()
// returns a new function with the same parameters, owned by the caller.

namespace TeskLib {

class Function2D {
public:
    virtual ~Function2D() = default;
    virtual float getX(float t) const = 0;
    virtual float getY(float t) const = 0;
    virtual bool isDefined(float t) const = 0;
    virtual Function2D* clone() const = 0;
};

} // namespace TeskLib
