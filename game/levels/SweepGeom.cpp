/*
 * Turns one drag segment into a static rectangle HEIGHT thick, centred on the segment's midpoint
 * and turned along it.
 */
#include "game/levels/SweepGeom.h"

#include <cmath>
#include <cstdio>

std::string SweepGeom::idFor(int cursor) {
    char id[32];
    std::snprintf(id, sizeof id, "sweep_geom_%d", cursor);
    return id;
}

SweepGeom::SweepGeom(int cursor, const TeskLib::Vector2& start, const TeskLib::Vector2& end)
    : PhysTesk::Body(idFor(cursor).c_str(), 1), mStart(start), mEnd(end), mCursor(cursor) {
    setCategoryBits(CATEGORY);
    setCollideBits(COLLIDE);
    const float dx = start.x - end.x;
    const float dy = start.y - end.y;
    // A vertical drag divides by zero: atan of an infinity is the right angle, +-pi/2.
    const float angle = std::atan(dy / dx);
    // A drag from (0, 0) to (30, 40) gives length 50, angle atan(4/3) and centre (15, 20); equal
    // ends give 0/0, a NaN, taken as angle 0.
    addRectangleGeom(std::sqrt(dx * dx + dy * dy), HEIGHT, 1.0f, 1.0f, 0.0f, 0.0f,
                     std::isnan(angle) ? 0.0f : angle);
    setPosition((start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f);
    setIsStatic(true);
    setCanStick(false);
}
