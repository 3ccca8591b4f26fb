#pragma once
// DetachmentStrand: the invisible rubber band between a ball a cursor is pulling off the
// structure and the cursor's point. Each tick it pulls the ball towards the point (a spring
// from the ball to a point, with no second body); it steps the rising fling sound while the
// pull grows, and tells the level when the pull has gone far enough to tear the ball off.
//
// Rules of use:
// - Made by the level for a ball it holds; the ball must outlive the strand in its world (the
//   level removes the strand first).
// - The pull grows with the square of the distance: the force is k x L x d for a distance L
//   along d, not normalised. A force that is not a finite number is never applied.
// - It has no geometry and no ODE body: in a world it only records the world.
#include "engine/lib/Vector2.h"
#include "physics/Spring.h"

namespace Tesk {
class Image;
}
class NolpBall;

class DetachmentStrand : public PhysTesk::Spring {
public:
    // The highest fling step; each step has its sound.
    static constexpr int MAX_FLING_STEP = 9;

    explicit DetachmentStrand(NolpBall* ball);
    DetachmentStrand& operator=(const DetachmentStrand&) = delete;
    ~DetachmentStrand() override = default;

    void addedToWorld(PhysTesk::World* world) override;
    void removedFromWorld() override;
    DetachmentStrand* clone(TeskLib::CloneMap* map) override;
    // The spring's remap (its ends), then the ball.
    void remap(const TeskLib::CloneMap& map) override;
    // Pulls the ball towards the pull point; always 0.
    float applyForce() override;
    // The distance from the ball to the pull point.
    float getLength() override;

    // Moves the pull point. With a maximum length above 0 the fling step moves one step towards
    // 10 x distance / maximum (at most 9) and plays the sound of each new step.
    void setPullPoint(const TeskLib::Vector2& point, float maxLength);
    const TeskLib::Vector2& getPullPoint() const { return mPullPoint; }
    int getFlingStep() const { return mFlingStep; }
    // False while the ball is coming off (detaching, detached) or held for a fling.
    bool isActive() const;
    // The pull point is farther from the ball than the type's detach strand length.
    bool isOverstretched();
    NolpBall* getBall() const { return mBall; }
    Tesk::Image* getImage() const { return mImage; }

protected:
    DetachmentStrand(const DetachmentStrand& other) = default;

private:
    Tesk::Image* mImage;
    NolpBall* mBall;
    TeskLib::Vector2 mPullPoint;
    int mFlingStep;
};
