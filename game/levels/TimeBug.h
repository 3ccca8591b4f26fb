#pragma once
// TimeBug: the small flying creature that offers an undo. It hovers in strips along the top, left
// and right edges of the screen, wanders now and then, flees when a ball nears its goal, and
// flies off the screen once the level is won or ending. Clicking it (after its first 1.5 s of
// real time, with input enabled and an undo point to restore) starts the undo overlay through
// GameServices::startUndoEffect.
//
// Rules of use:
// - Lives in a level's scene (the scene owns it) and in that level's list of time bugs; the level
//   forgets it when the scene removes it (LevelModel::objectRemoved), so a finished bug deleted
//   by the scene is never reached through the list.
// - Owns its ball (type "TimeBug", out of any physics world, parented to the bug) and, while in a
//   scene, its fizz effect, which it ticks and draws itself (not added to the scene).
// - A bug whose ball type is missing cannot be made: use create(), which logs a WARNING and
//   returns null then.
// - Deep copies record the bug and its ball, so references to either are re-pointed.
// - Main thread only.
#include "engine/scene/SceneObject.h"

#include <memory>

class NolpBall;
class Effect;

class TimeBug : public Tesk::SceneObject {
public:
    static constexpr const char* BALL_TYPE = "TimeBug";
    static constexpr const char* FIZZ_EFFECT = "timebugFizz";
    // Real seconds a new bug ignores clicks.
    static constexpr float CLICK_DELAY = 1.5f;

    // Null, with "WARNING: TimeBug: ..." logged, when the ball type cannot be made.
    static TimeBug* create(float depth);
    ~TimeBug() override;

    TimeBug* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // True once the bug is inactive and more than 100 pixels off the screen.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;
    void mouseEnter(Tesk::Mouse* mouse) override;
    void mouseLeave(Tesk::Mouse* mouse) override;
    void mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int button) override;

    // A new target near the bug in the screen's edge strips (there is no bottom strip).
    void flee();
    // Only ever switched off: the target moves one screen width further out from the camera.
    void setActive(bool active);

    bool isActive() const { return mActive; }
    bool isHovered() const { return mHovered; }
    const TeskLib::Vector2& getTarget() const { return mTarget; }
    void setTarget(const TeskLib::Vector2& target) { mTarget = target; }
    const TeskLib::Vector2& getVelocity() const { return mVelocity; }
    void setVelocity(const TeskLib::Vector2& velocity) { mVelocity = velocity; }
    NolpBall* getBall() const { return mBall.get(); }
    Effect* getFizz() const { return mFizz.get(); }

private:
    TimeBug(float depth, NolpBall* ball);
    TimeBug(const TimeBug& other);
    TimeBug& operator=(const TimeBug&) = delete;

    std::unique_ptr<NolpBall> mBall;
    bool mBallTickToggle;
    bool mActive;
    bool mHovered;
    TeskLib::Vector2 mTarget;
    TeskLib::Vector2 mVelocity;
    std::unique_ptr<Effect> mFizz;
    float mCreationTime;
};
