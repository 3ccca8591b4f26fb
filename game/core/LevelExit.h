#pragma once
// LevelExit: a level's exit point. Its absolute position (Positionable::getPosition) is where
// balls are sucked in; the radius is the suction range; the filter lists the ball type names the
// exit takes (an empty filter takes every type). Made by the level loader, owned by the level.
#include "engine/lib/Positionable.h"

#include <string>
#include <vector>

class LevelExit : public TeskLib::Positionable {
public:
    LevelExit(float x, float y, float radius);
    LevelExit(const LevelExit& other) = default;

    // A copy with the same local position, parent, radius and filter, recorded in the map when
    // one is given.
    LevelExit* clone(TeskLib::CloneMap* map) override;
    // A fresh copy, recorded nowhere (the copy of a level takes a fresh exit).
    virtual LevelExit* clone();

    float getRadius() const { return mRadius; }

    // Splits the text at commas and blanks (empty pieces dropped) and APPENDS the pieces to the
    // filter: two calls give the names of both.
    void setFilter(const std::string& text);
    const std::vector<std::string>& getFilter() const { return mFilter; }
    bool hasFilter() const { return !mFilter.empty(); }
    // True for an empty filter, else whether the name is in it (exact, case-sensitive).
    bool accepts(const std::string& typeName) const;

    // Whether the point lies strictly closer than the radius; the distance is written to
    // `distance` when given, in or out of range.
    bool isInRange(const TeskLib::Vector2& point, float* distance = nullptr);

private:
    float mRadius;
    std::vector<std::string> mFilter;
};
