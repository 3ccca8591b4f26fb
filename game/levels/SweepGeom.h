#pragma once
// SweepGeom: the thin static body that stands, for one physics step, along the path a held ball
// was dragged since the previous step, so that the level's contact rules see what the drag swept
// across. Id "sweep_geom_<cursor>"; it touches level geometry only and nothing sticks to it.
//
// Rules of use: made by LevelModel::setSweepGeometry just before the step and taken out of the
// world and deleted just after it. The contact rules only mark a sweep that met geometry: the
// held ball is let go when the sweep is taken out, after the step (moved and released inside
// the collision pass, the ball would be stepped with the contacts of where it was, and flung). A
// sweep body is never copied: clone gives a plain static body of the same id, which the copy's own
// setSweepGeometry(false) removes.
#include "engine/lib/Vector2.h"
#include "physics/Body.h"

class SweepGeom : public PhysTesk::Body {
public:
    static constexpr unsigned long CATEGORY = 8192;
    static constexpr unsigned long COLLIDE = 224;
    static constexpr float HEIGHT = 5.0f;

    SweepGeom(int cursor, const TeskLib::Vector2& start, const TeskLib::Vector2& end);
    SweepGeom& operator=(const SweepGeom&) = delete;

    // The body's id for a cursor.
    static std::string idFor(int cursor);

    int getCursor() const { return mCursor; }
    const TeskLib::Vector2& getStart() const { return mStart; }
    const TeskLib::Vector2& getEnd() const { return mEnd; }
    void markHit() { mHit = true; }
    bool isHit() const { return mHit; }

private:
    TeskLib::Vector2 mStart;
    TeskLib::Vector2 mEnd;
    int mCursor;
    bool mHit = false;
};
