/*
 * Builds the edges from a corner or a centre plus a size, and combines rectangles by taking the
 * larger or smaller of each pair of edges.
 */
#include "engine/lib/Rect.h"

#include <algorithm>

namespace TeskLib {

Rect::Rect() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {
}

Rect::Rect(bool centred, float x, float y, float w, float h) {
    set(centred, x, y, w, h);
}

void Rect::set(bool centred, float x, float y, float w, float h) {
    if (centred) {
        // Centred (10, 10) with size 4 by 6 gives left 8, top 7, right 12, bottom 13.
        left = x - w / 2.0f;
        top = y - h / 2.0f;
        right = x + w / 2.0f;
        bottom = y + h / 2.0f;
    } else {
        left = x;
        top = y;
        right = x + w;
        bottom = y + h;
    }
}

bool Rect::contains(const Vector2& p) const {
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

Rect* Rect::clone() const {
    return new Rect(*this);
}

Rect Rect::getIntersection(const Rect& o) const {
    Rect r;
    r.left = std::max(left, o.left);
    r.top = std::max(top, o.top);
    r.right = std::min(right, o.right);
    r.bottom = std::min(bottom, o.bottom);
    // Crossed edges mean a gap: spans 0..2 and 5..7 give left 5 and right 2. Equal edges pass, so
    // a touch keeps its place.
    if (r.left > r.right || r.top > r.bottom) {
        r = Rect();
    }
    return r;
}

bool Rect::intersects(const Rect& o) const {
    return std::min(right, o.right) > std::max(left, o.left) &&
           std::min(bottom, o.bottom) > std::max(top, o.top);
}

Rect Rect::getUnion(const Rect& o) const {
    Rect r;
    // A default Rect is not neutral here: its zero edges take part and stretch the result to the
    // origin.
    r.left = std::min(left, o.left);
    r.top = std::min(top, o.top);
    r.right = std::max(right, o.right);
    r.bottom = std::max(bottom, o.bottom);
    return r;
}

} // namespace TeskLib
