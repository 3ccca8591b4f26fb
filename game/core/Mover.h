#pragma once
// Mover: a script step that moves a positionable (a scene camera, an object) to a target with a
// cosine ease over a whole number of fixed updates (Pause::updatesIn of the seconds).
//
// Without a start position the ease runs from where the object is on the step's first tick.
// Each tick sets the position for the current frame index and advances it; the last position
// set is the ease at frame count - 1, and the step reports finished on the tick after it. A step
// of zero frames puts the object on the target and finishes in its first tick. Cancelling does
// nothing (the object stays where it got to). Flagged delete-when-finished.
//
// Rules of use: the object is not owned and must outlive the step or see its script cancelled
// first. Positions are set as local positions from absolute ones (the objects moved have no
// parent).
#include "engine/lib/Tickable.h"
#include "engine/lib/Vector2.h"

#include <memory>

namespace TeskLib {
class Function;
class Positionable;
} // namespace TeskLib

class Mover : public TeskLib::Tickable {
public:
    Mover(TeskLib::Positionable* object, float targetX, float targetY, float seconds);
    Mover(TeskLib::Positionable* object, float startX, float startY, float targetX, float targetY,
          float seconds);
    ~Mover() override;
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    bool tick() override;

    int getFrameCount() const { return mFrameCount; }
    int getFrameIndex() const { return mFrameIndex; }

private:
    void makeFunctions(const TeskLib::Vector2& start);

    TeskLib::Positionable* mObject;
    TeskLib::Vector2 mTarget;
    int mFrameCount;
    int mFrameIndex;
    std::unique_ptr<TeskLib::Function> mX;
    std::unique_ptr<TeskLib::Function> mY;
};
