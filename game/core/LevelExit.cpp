/*
 * Holds an exit's place, radius and type filter, and answers whether a point is near enough and
 * whether a type name is taken. The two tests are independent, so a caller that needs both must
 * ask both.
 */
#include "game/core/LevelExit.h"

#include "engine/core/SplitString.h"

#include <algorithm>
#include <cmath>

LevelExit::LevelExit(float x, float y, float radius) : mRadius(radius) {
    setPosition(x, y);
}

LevelExit* LevelExit::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new LevelExit(*this));
}

LevelExit* LevelExit::clone() {
    return clone(nullptr);
}

void LevelExit::setFilter(const std::string& text) {
    // splitString replaces the list it is given, so split into a list of its own.
    std::vector<std::string> names;
    Tesk::splitString(text, ", ", names);
    mFilter.insert(mFilter.end(), names.begin(), names.end());
}

bool LevelExit::accepts(const std::string& typeName) const {
    return mFilter.empty() || std::find(mFilter.begin(), mFilter.end(), typeName) != mFilter.end();
}

bool LevelExit::isInRange(const TeskLib::Vector2& point, float* distance) {
    const TeskLib::Vector2& p = getPosition();
    const float dx = point.x - p.x;
    const float dy = point.y - p.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (distance != nullptr) {
        *distance = d;
    }
    // With radius 50, an offset of (30, 40) gives d = 50 and is out of range.
    return d < mRadius;
}
