/*
 * Flies a ball about a level as a clickable bug that steers for points near the top and side edges
 * of the screen and starts the game's undo when clicked. Each tick advances the ball and the
 * effect, may choose a new target through flee, then moves the bug by a damped pull towards that
 * target. Once the level's goal is reached or the level is ending, setActive(false) pushes the
 * target outwards, and tick reports the end when the bug has left the screen.
 */
#include "game/levels/TimeBug.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Circle.h"
#include "engine/lib/CloneMap.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/core/ScreenSize.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleRandom.h"
#include "game/levels/LevelModel.h"

#include <vector>

namespace {

const float kHitRadius = 30.0f;
const float kDampedSpeed = 0.3f;
const float kDamping = 0.94f;
const float kPull = 0.002f;
const float kWanderChance = 0.006f;
const float kOffScreenMargin = 100.0f;

float nowReal() {
    return GameServices::exists() ? GameServices::instance()->getRealTime() : 0.0f;
}

// A point drawn uniformly in the rectangle: one looks draw per axis (the flight is shown, the level
// is untouched), each times 2^-31.
TeskLib::Vector2 pointIn(const TeskLib::Rect& r) {
    const float r1 = ParticleRandom::unit();
    const float r2 = ParticleRandom::unit();
    return TeskLib::Vector2(r.left + r1 * (r.right - r.left), r.top + r2 * (r.bottom - r.top));
}

} // namespace

TimeBug* TimeBug::create(float depth) {
    // Without its ball no bug is made, so the other methods use mBall without a null test.
    NolpBall* ball =
        BallFactory::exists() ? BallFactory::instance()->createBall(BALL_TYPE) : nullptr;
    if (ball == nullptr) {
        TeskLib::logLine("WARNING: TimeBug: the ball type \"%s\" is missing; no time bug is made\n",
                         BALL_TYPE);
        return nullptr;
    }
    return new TimeBug(depth, ball);
}

TimeBug::TimeBug(float depth, NolpBall* ball)
    : Tesk::SceneObject("", depth), mBall(ball), mBallTickToggle(true), mActive(true),
      mHovered(false), mCreationTime(nowReal()) {
    mBall->setParent(this, true);
    setTopLayer(true);
    setBoundary(new TeskLib::Circle(0.0f, 0.0f, kHitRadius));
}

// The copy gets its own ball, starts at rest and unhovered and has no effect until handleAdd. It
// keeps the creation time, so the click delay still counts from the source's creation.
TimeBug::TimeBug(const TimeBug& other)
    : Tesk::SceneObject(other), mBall(other.mBall->clone(nullptr)), mBallTickToggle(true),
      mActive(other.mActive), mHovered(false), mTarget(other.mTarget), mVelocity(0.0f, 0.0f),
      mCreationTime(other.mCreationTime) {
    mBall->setParent(this, true);
    setTopLayer(true);
}

TimeBug::~TimeBug() {
    // The ball's parent pointer dies with the bug: unhook it first.
    mFizz.reset();
    mBall.reset();
}

TimeBug* TimeBug::clone(TeskLib::CloneMap* map) {
    TimeBug* copy = recordCopy(map, new TimeBug(*this));
    if (map != nullptr) {
        // The ball was cloned with a null map, so its pair is entered here for references to it to
        // be remapped.
        TeskLib::Positionable* ball = mBall.get();
        (*map)[ball] = static_cast<TeskLib::Positionable*>(copy->mBall.get());
    }
    return copy;
}

void TimeBug::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
}

bool TimeBug::tick() {
    LevelModel* level =
        GameServices::exists()
            ? dynamic_cast<LevelModel*>(GameServices::instance()->getCurrentLevelModel())
            : nullptr;
    if (level != nullptr && (level->isGoalReached() || level->isLevelEnding())) {
        // Reached on each tick of an ended level; setActive returns early when nothing changes, so
        // the target is pushed outwards once.
        setActive(false);
    }
    // The ball ticks on every second tick of the bug, beginning with the first; the effect ticks
    // each time.
    if (mBallTickToggle) {
        mBall->tick();
    }
    mBallTickToggle = !mBallTickToggle;
    if (mFizz != nullptr) {
        mFizz->tick();
    }
    Tesk::Camera* camera = getScene() != nullptr ? getScene()->getCamera() : nullptr;
    if (mActive && !mHovered) {
        // A target off screen or at exactly (0, 0) is replaced at once; the random draw is made
        // only when both those tests fail. Hovering stops the choice of targets, not the motion
        // below.
        if ((camera != nullptr && !camera->isOnScreen(mTarget, mDepth, 0.0f)) ||
            (mTarget.x == 0.0f && mTarget.y == 0.0f) ||
            ParticleRandom::range(0.0f, 1.0f) < kWanderChance) {
            flee();
        }
    }
    // Speeds above 0.3 lose 6% a tick and slower ones nothing, so the bug keeps swaying about its
    // target. A target 100 units away adds 0.2 to the velocity each tick.
    if (mVelocity.length() > kDampedSpeed) {
        mVelocity = mVelocity * kDamping;
    }
    const TeskLib::Vector2 position = getPosition();
    mVelocity = mVelocity + (mTarget - position) * kPull;
    setPosition(position + mVelocity);
    if (mActive) {
        return false;
    }
    // The margin keeps an inactive bug alive until it is well outside the view; without a camera
    // it finishes at once.
    return camera == nullptr || !camera->isOnScreen(getPosition(), mDepth, kOffScreenMargin);
}

void TimeBug::setActive(bool active) {
    if (active == mActive) {
        return;
    }
    mActive = active;
    Tesk::Camera* camera = getScene() != nullptr ? getScene()->getCamera() : nullptr;
    TeskLib::Vector2 d = getPosition();
    if (camera != nullptr) {
        d = d - camera->getPosition();
    }
    // A bug right at the camera has no way out of its own: it leaves upwards.
    d = d.length() != 0.0f ? d * (1.0f / d.length()) : TeskLib::Vector2(0.0f, 1.0f);
    // A bug at (30, 40) from the camera has direction (0.6, 0.8); on a screen 800 wide its target
    // moves by (480, 640).
    mTarget = mTarget + d * ScreenSize::current().width;
}

void TimeBug::flee() {
    Tesk::Camera* camera = getScene() != nullptr ? getScene()->getCamera() : nullptr;
    if (camera == nullptr) {
        return;
    }
    const ScreenSize screen = ScreenSize::current();
    const float w = screen.width;
    const float h = screen.height;
    const TeskLib::Rect strips[3] = {
        TeskLib::Rect(false, 50.0f, 50.0f, w - 100.0f, 100.0f),       // top
        TeskLib::Rect(false, 50.0f, 50.0f, 100.0f, h - 100.0f),       // left
        TeskLib::Rect(false, w - 150.0f, 50.0f, 100.0f, h - 100.0f)}; // right
    const TeskLib::Vector2 s = camera->worldToScreen(getPosition(), mDepth);
    // On an 800 by 600 screen a bug at screen (400, 120) has a box from x 250 to 550 that meets
    // only the top strip, giving a point with y from 50 to 150. Near a top corner two strips give
    // a candidate each.
    const TeskLib::Rect around(false, s.x - 150.0f, s.y - 150.0f, 300.0f, 300.0f);
    std::vector<TeskLib::Vector2> candidates;
    for (const TeskLib::Rect& strip : strips) {
        if (around.intersects(strip)) {
            candidates.push_back(pointIn(around.getIntersection(strip)));
        }
    }
    // With no strip in reach a point is drawn from a whole strip, so candidates is not empty at
    // the modulo below.
    if (candidates.empty()) {
        // 0 left, 1 right, 2 top.
        const int k = ParticleRandom::next() % 3;
        const TeskLib::Rect& strip = k == 0 ? strips[1] : k == 1 ? strips[2] : strips[0];
        candidates.push_back(pointIn(strip));
    }
    const size_t pick = size_t(ParticleRandom::next()) % candidates.size();
    mTarget = camera->screenToWorld(candidates[pick], mDepth);
}

void TimeBug::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    mBall->markDirty();
    mBall->draw(graphics, camera, 0.0f, 0.0f);
    if (mFizz != nullptr) {
        mFizz->draw(graphics, camera);
    }
}

void TimeBug::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    if (!EffectsFactory::exists()) {
        return;
    }
    mFizz.reset(EffectsFactory::instance()->createEffect("", FIZZ_EFFECT, 1.0f));
    if (mFizz != nullptr) {
        mFizz->setTransient(true);
        mFizz->setParent(this, false);
    }
}

void TimeBug::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mFizz.reset();
}

void TimeBug::mouseEnter(Tesk::Mouse*) {
    mHovered = true;
    mBall->setState(NolpBall::STANDING);
}

void TimeBug::mouseLeave(Tesk::Mouse*) {
    mHovered = false;
    mBall->setState(NolpBall::FALLING);
}

void TimeBug::mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2&, int) {
    if (!GameServices::exists() || mouse == nullptr) {
        return;
    }
    GameServices* game = GameServices::instance();
    // A running undo overlay does not refuse the click: the first undo is done at the overlay's
    // first tick, so a click during its ramp asks for one more step back, and the two overlays
    // share the ramp (each raises the time scale, and both end when it reaches 1).
    if (game->getRealTime() - mCreationTime < CLICK_DELAY || game->isInputDisabled() || !mActive ||
        mouse->getIndex() != game->getControllingMouse() || !game->canUndo()) {
        return;
    }
    game->startUndoEffect(this);
}
