#pragma once
// Rect: an axis-aligned rectangle kept as its four edges; top is the smaller y edge, bottom the
// larger (top plus height). No invariant is enforced: a rectangle built with a negative width
// or height keeps its edges crossed and then contains no point. Every edge belongs to the
// rectangle for contains(); rectangles that only touch do not intersect.
#include "engine/lib/Boundary.h"

namespace TeskLib {

class Rect : public Boundary {
public:
    float left;
    float top;
    float right;
    float bottom;

    // The empty starting value: all four edges 0.
    Rect();
    // centred: (x, y) is the centre; otherwise it is the top-left corner.
    Rect(bool centred, float x, float y, float w, float h);
    Rect(const Rect& other) = default;
    ~Rect() override = default;

    void set(bool centred, float x, float y, float w, float h);
    float getWidth() const { return right - left; }
    float getHeight() const { return bottom - top; }

    bool contains(const Vector2& point) const override;
    Rect* clone() const override;
    virtual Rect& operator=(const Rect& other) = default;
    // Rectangles that do not overlap give all four edges 0; rectangles that only touch give a
    // rectangle of zero width or height.
    virtual Rect getIntersection(const Rect& other) const;
    virtual bool intersects(const Rect& other) const;
    virtual Rect getUnion(const Rect& other) const;
};

} // namespace TeskLib
