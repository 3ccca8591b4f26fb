// LevelHand's moves: hovering, picking up, dragging, tearing off, the slingshot, letting go and
// the camera's edge panning.
#include "game/levels/LevelHand.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/levels/HandLevel.h"
#include "physics/CollisionManager.h"
#include "physics/World.h"

#include <cfloat>
#include <cmath>
#include <ode/ode.h>

namespace {

// Margins around a ball's shape within which the cursor still counts as over it.
const float kMarginAttached = 30.0f;
// Free balls get twice the margin of balls held by an enabled strand, so they can be caught from
// further away.
const float kMarginFree = 60.0f;

// Null when no environment exists, so the callers below also work without one.
Tesk::Mouse* cursorMouse(int cursor) {
    if (!Tesk::Environment::exists()) {
        return nullptr;
    }
    return Tesk::Environment::instance()->getMouse(cursor);
}

bool usable(Tesk::Mouse* mouse) {
    // Both flags are needed: a mouse that is connected but inactive gives no position to work
    // with.
    return mouse != nullptr && mouse->isActive() && mouse->isConnected();
}

GameServices* game() {
    return GameServices::exists() ? GameServices::instance() : nullptr;
}

float marginFor(NolpBall* ball) {
    // Only enabled strands count. A ball whose strands are all disabled, such as previews, still
    // gets the wide margin.
    return ball->hasEnabledStrand() ? kMarginAttached : kMarginFree;
}

void playEvent(NolpBall* ball, int event) {
    ball->playSound(event, false, 1.0f);
}

} // namespace

bool LevelHand::getCursorWorldPosition(int cursor, TeskLib::Vector2* point) const {
    // When this returns false the point is left untouched. Callers use that by filling in a
    // fallback, such as the ball's position, before the call.
    Tesk::Mouse* mouse = validCursor(cursor) ? cursorMouse(cursor) : nullptr;
    Tesk::Scene* scene = mLevel.getScene();
    if (!usable(mouse) || scene == nullptr || scene->getCamera() == nullptr) {
        return false;
    }
    *point = scene->getCamera()->screenToWorld(mouse->getPosition(), 0.0f);
    return true;
}

// --- hover ---

void LevelHand::updateHover(int cursor, NolpBall* forced) {
    if (!validCursor(cursor)) {
        return;
    }
    GameServices* services = game();
    // While a dialog blocks hovering the slot keeps its present ball; it is not cleared.
    if (services != nullptr && services->isHoverBlockedByDialog()) {
        return;
    }
    Tesk::Mouse* mouse = cursorMouse(cursor);
    // Leaving the window ends the hover, but not while a ball is held, so a drag may run past the
    // window's edge.
    if (!usable(mouse) || (!mouse->isInWindow() && mHeldBall[cursor] == nullptr)) {
        mHoveredBall[cursor] = nullptr;
        return;
    }
    TeskLib::Vector2 p;
    if (!getCursorWorldPosition(cursor, &p)) {
        return;
    }
    NolpBall* old = mHoveredBall[cursor];
    // The present ball keeps the hover as long as the point is within its margin, even if another
    // ball is now nearer. This stops the hover from flickering between neighbours. A forced ball
    // skips this test.
    if (old != nullptr && forced == nullptr && old->containsPoint(p, marginFor(old))) {
        return;
    }
    NolpBall* found = nullptr;
    // Once the level is ending nothing new is found, so the old ball is deselected below.
    if (!mLevel.isLevelEnding()) {
        if (forced != nullptr) {
            found = forced;
        } else {
            // On a tower level balls that cannot be moved may be hovered as well, matching
            // mouseDown, which picks up any ball with an enabled strand there.
            const bool tower = mLevel.isTowerLevel();
            // Two passes: balls without strands first, and balls with strands only if none was
            // found. A loose ball lying over a structure is thus chosen even when a structure ball
            // is nearer.
            found = findBallAt(false, true, tower, false, false, p);
            if (found == nullptr) {
                found = findBallAt(true, false, tower, false, false, p);
            }
        }
        // A ball in the PIPE state is dropped after the search, forced or not, and no second
        // choice is looked for.
        if (found != nullptr && found->getState() == NolpBall::PIPE) {
            found = nullptr;
        }
    }
    mHoveredBall[cursor] = found;
    // The effects below run only on a change, so the sound and the size curve do not restart on
    // every call.
    if (old == found) {
        return;
    }
    // Undoes what selection did: eyes, paused walking, strand highlight and size. Anything added
    // to the selection block below needs its counterpart here.
    if (old != nullptr) {
        old->setEyeMode(old->hasStrands() ? 3 : 1);
        if (old->isWalking()) {
            old->resumeWalking();
        }
        if (old->hasEnabledStrand()) {
            mLevel.setStrandsHighlighted(old, false);
        }
        old->startAttenuation(old->getType()->attenuationDeselect.get());
    }
    if (found != nullptr) {
        if (found->isWalking()) {
            found->pauseWalking();
        }
        found->setEyeMode(2);
        // The marker grows from zero only when coming from no ball. Moving straight from one ball
        // to another keeps its present size.
        if (old == nullptr) {
            mMarkerCounter[cursor] = 0;
        }
        playEvent(found, BallSoundEvents::MARKER);
        found->startAttenuation(found->getType()->attenuationSelect.get());
        if (found->hasEnabledStrand()) {
            mLevel.setStrandsHighlighted(found, true);
        }
    }
}

NolpBall* LevelHand::findBallAt(bool wantStrands, bool wantNoStrands, bool includeUndraggable,
                                bool burningOnly, bool ignoreShape,
                                const TeskLib::Vector2& point) const {
    NolpBall* best = nullptr;
    bool bestDraggable = false;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < mLevel.getBallCount(); ++i) {
        NolpBall* ball = mLevel.getBall(i);
        if (!ball->isDiscovered() || !ball->isInWorld()) {
            continue;
        }
        if ((burningOnly && !ball->isOnFire()) || ball->isHeldForFling() || ball->isDetaching()) {
            continue;
        }
        const bool strands = ball->hasStrands();
        // Balls without strands pass if wantStrands is false or wantNoStrands is true; balls with
        // strands pass only if wantStrands is true. So (false, true) gives loose balls, (true,
        // false) structure balls and (true, true) both.
        if (!(strands == wantStrands || (!strands && wantNoStrands))) {
            continue;
        }
        // A ball in a structure must be detachable and a loose one draggable. Balls with a spawn
        // type pass regardless, since pressing them makes a new ball instead of moving them.
        const bool movable = strands ? ball->isDetachable() : ball->isDraggable();
        if (!movable && !includeUndraggable && !ball->hasSpawnType()) {
            continue;
        }
        if (!ignoreShape && !ball->containsPoint(point, marginFor(ball))) {
            continue;
        }
        const bool draggable = ball->isDraggable();
        const float d = (ball->getPosition() - point).length();
        // Draggable ranks before distance in either order of the list: a draggable ball 40 away
        // beats an undraggable one 5 away. Between two of the same kind the nearer wins, and on a
        // tie the earlier in the list stays.
        if (best == nullptr || (draggable && !bestDraggable) ||
            (draggable == bestDraggable && d < bestDistance)) {
            best = ball;
            bestDraggable = draggable;
            bestDistance = d;
        }
    }
    return best;
}

// --- press and pick-up ---

bool LevelHand::mouseDown(int cursor) {
    if (!validCursor(cursor)) {
        return true;
    }
    GameServices* services = game();
    // Sent for any press on a tower level that has strands, before it is known whether the press
    // hits a ball.
    if (mLevel.isTowerLevel() && mLevel.getStrandCount() > 0 && TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->send("close_nuke_cover");
    }
    Tesk::Mouse* mouse = cursorMouse(cursor);
    NolpBall* h = mHoveredBall[cursor];
    // A press is left to others when no ball is hovered, input is disabled, or a screen object
    // lies over the ball at the mouse position.
    if (h == nullptr || (services != nullptr && services->isInputDisabled()) ||
        (services != nullptr && mouse != nullptr &&
         services->isScreenObjectOverBall(mouse->getPosition()))) {
        return true;
    }
    if (h->hasSpawnType()) {
        NolpBall* spawned = h->createBallOfSameType();
        if (spawned == nullptr) {
            return true;
        }
        spawned->setPosition(h->getPosition());
        mLevel.addBall(spawned);
        const int count = mLevel.getBallCount();
        // addBall returns nothing that is checked here, so success is read from the list: an
        // accepted ball is its last entry. Otherwise the pointer is not used again.
        if (count == 0 || mLevel.getBall(count - 1) != spawned) {
            return true;
        }
        // The new ball is forced into the hover slot, because the old ball is at the same place
        // and would otherwise keep it.
        updateHover(cursor, spawned);
        pickUpBall(cursor, spawned, false);
        return false;
    }
    if (!h->hasEnabledStrand()) {
        if (h->canFling()) {
            pickUpBall(cursor, h, false);
            // The flag is set after the pick-up. pickUpBall may first make another cursor release
            // this ball, and releaseBall clears the flag.
            h->setHeldForFling(true);
            return false;
        }
        // A ball of a flingable type that cannot be flung now is not picked up for an ordinary
        // drag either.
        if (!h->isDraggable() || h->getType()->isFlingable()) {
            return true;
        }
        pickUpBall(cursor, h, false);
        return false;
    }
    if (h->isDetachable() || mLevel.isTowerLevel()) {
        pickUpBall(cursor, h, false);
        return false;
    }
    return true;
}

bool LevelHand::physicsBusy() const {
    Tesk::Scene* scene = mLevel.getScene();
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    if (world == nullptr) {
        return false;
    }
    // During the collision pass the world is in the middle of its step, so it counts as busy.
    if (world->getCollisionManager() != nullptr && world->getCollisionManager()->isColliding()) {
        return true;
    }
    char id[32];
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        // One id per cursor. A body under any of them blocks the copy, whichever cursor asks.
        std::snprintf(id, sizeof(id), "sweep_geom_%d", cursor);
        if (world->getBodyById(id) != nullptr) {
            return true;
        }
    }
    return false;
}

void LevelHand::requestUndoCapture(int cursor) {
    // A copy of the level copies its physics world, which may not be touched inside its step
    // (contacts pending) nor while a sweep body of the step is in it.
    if (physicsBusy()) {
        mUndoCaptureDeferred[cursor] = true;
        return;
    }
    // A capture made now replaces one still waiting, so the same pick-up is not captured twice.
    mUndoCaptureDeferred[cursor] = false;
    if (GameServices* services = game()) {
        services->captureUndoPoint(cursor);
    }
}

void LevelHand::captureDeferredUndoPoints() {
    if (physicsBusy()) {
        return;
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (mUndoCaptureDeferred[cursor]) {
            // The flag is cleared whether or not a capture follows, so an old request cannot fire
            // during a later drag.
            mUndoCaptureDeferred[cursor] = false;
            // The move may already be over (the ball let go meanwhile): nothing to take back.
            if (mHeldBall[cursor] != nullptr) {
                if (GameServices* services = game()) {
                    services->captureUndoPoint(cursor);
                }
            }
        }
    }
}

bool LevelHand::hasDeferredUndoCapture(int cursor) const {
    return validCursor(cursor) && mUndoCaptureDeferred[cursor];
}

void LevelHand::pickUpBall(int cursor, NolpBall* ball, bool /*retrieved*/) {
    if (!validCursor(cursor) || ball == nullptr) {
        return;
    }
    Tesk::Scene* scene = mLevel.getScene();
    // A ball outside the world must be admitted before anything else changes. If it is refused,
    // the slots, the ball's state and the undo point stay as they were.
    if (!ball->isInWorld() && scene != nullptr && scene->getWorld() != nullptr &&
        !mLevel.admitToWorld(scene->getWorld(), ball, "pick up a ball")) {
        return;
    }
    GameServices* services = game();
    // The capture is asked for before the ball is entered as held or changes state. A ball with
    // strands asks for none here; updateDrag calls this method again after a tear-off, once the
    // ball has come near the cursor.
    if (!ball->hasStrands() && services != nullptr && services->getState() == GameState::LEVEL) {
        requestUndoCapture(cursor);
    }
    for (int other = 0; other < NUM_CURSORS; ++other) {
        // A ball has one holder at most. The other cursor lets go first, attaching nothing, so its
        // release effects do not overwrite the state set below.
        if (other != cursor && mHeldBall[other] == ball) {
            TeskLib::Vector2 at = ball->getPosition();
            getCursorWorldPosition(other, &at);
            releaseBall(other, at, false);
        }
    }
    TeskLib::Vector2 p = ball->getPosition();
    getCursorWorldPosition(cursor, &p);
    if (ball->getOdeId() != nullptr) {
        dVector3 rel;
        // Converts the grab point from world to body coordinates, so the offset stays on the same
        // spot of the ball as it turns. applyDragForce rotates it back.
        dBodyGetPosRelPoint(ball->getOdeId(), p.x, p.y, 0.0, rel);
        ball->setDragOffset(TeskLib::Vector2(float(rel[0]), float(rel[1])));
    } else {
        // A static ball has no ODE body: its frame is its position and angle.
        ball->setDragOffset((p - ball->getPosition()).rotated(-ball->getRotation()));
    }
    mHeldBall[cursor] = ball;
    ball->samplePosition(true);
    ball->startAttenuation(ball->getType()->attenuationDrag.get());
    if (ball->canFling()) {
        // A spring that is still there from an earlier shot is kept, so grabbing again neither
        // rebuilds it nor repeats the sound.
        if (mDetachmentStrand[cursor] == nullptr) {
            createDetachmentStrand(cursor, ball);
            playEvent(ball, BallSoundEvents::DETACHING);
        }
        for (int other = 0; other < NUM_CURSORS; ++other) {
            // Other cursors lose their hover on a ball in the slingshot, so they cannot press it
            // as well.
            if (other != cursor && mHoveredBall[other] == ball) {
                mHoveredBall[other] = nullptr;
            }
        }
    } else if (ball->hasStrands()) {
        // The ball stays in the structure for now. The spring created next decides in
        // pullOffStructure when it comes off.
        ball->setState(ball->hasHostBody() ? NolpBall::STUCK_DETACHING : NolpBall::DETACHING);
        createDetachmentStrand(cursor, ball);
        playEvent(ball, BallSoundEvents::DETACHING);
    } else {
        // The ball is stopped and freed from any body it sticks to before it counts as dragged, so
        // neither old motion nor the old host pulls against the cursor.
        ball->setLinearVelocity(0.0f, 0.0f);
        if (ball->hasHostBody()) {
            ball->stickTo(nullptr, nullptr);
        }
        ball->setState(NolpBall::DRAGGING);
        playEvent(ball, BallSoundEvents::PICKUP);
    }
    mLevel.splatAt(ball->getType()->name, ball->getPosition(), ball->getLinearVelocity(), 5);
}

// --- the drag step ---

void LevelHand::updateDrag(int cursor) {
    if (!validCursor(cursor)) {
        return;
    }
    captureDeferredUndoPoints();
    NolpBall* ball = mHeldBall[cursor];
    TeskLib::Vector2 t;
    if (ball == nullptr || !getCursorWorldPosition(cursor, &t)) {
        return;
    }
    // A torn-off ball catches up by halving its distance to the cursor on each call. With the
    // cursor at rest 200 away it moves to 100, then 50; the next midpoint is 25 from the cursor,
    // under 30, so the spring goes and the ball is picked up as a loose one.
    if (ball->getState() == NolpBall::DETACHED) {
        DetachmentStrand* strand = mDetachmentStrand[cursor];
        if (strand != nullptr) {
            strand->setPullPoint(t, -1.0f);
        }
        const TeskLib::Vector2 m = (ball->getPosition() + t) * 0.5f;
        if ((m - t).length() < 30.0f) {
            removeDetachmentStrand(cursor);
            pickUpBall(cursor, ball, true);
        } else {
            ball->setPosition(m);
        }
        return;
    }
    // Tested before the slingshot: a ball still tied into a structure has to be torn off first.
    if (ball->hasEnabledStrand()) {
        pullOffStructure(cursor, ball, t);
        return;
    }
    if (ball->isHeldForFling()) {
        pullSlingshot(cursor, t);
        return;
    }
    updatePreview(cursor, t, false, false, false, FLT_MAX);
}

void LevelHand::applyDragForce(NolpBall* ball, const TeskLib::Vector2& target) {
    if (ball == nullptr) {
        return;
    }
    const BallTemplate* type = ball->getType();
    const float m = ball->getMass();
    const TeskLib::Vector2 v = ball->getLinearVelocity();
    if (!type->hingedrag) {
        // The pull grows with distance and mass and is cut to maxdragforce. With mass 10 and a
        // limit of 500, a target 100 away gives 200, while one 400 away would give 800 and is
        // scaled to 500 in the same direction.
        TeskLib::Vector2 f = (target - ball->getPosition()) * (0.2f * m);
        const float len = f.length();
        if (len > type->maxdragforce) {
            f *= type->maxdragforce / len;
        }
        ball->addForce(f);
        // Damping is a separate force against the velocity, added after the cap, so the cap does
        // not limit it.
        ball->addForce(v * (-type->dragdampeningfactor * m));
        return;
    }
    const TeskLib::Vector2 offset = ball->getDragOffset();
    // With hingedrag the grabbed spot, not the centre, is drawn to the target, so the stored
    // offset is turned by the present rotation first.
    const TeskLib::Vector2 d = target - ball->getPosition() - offset.rotated(ball->getRotation());
    TeskLib::Vector2 f = d * (0.2f * m);
    // Stays 1 below the cap. Above it the damping is reduced by the same factor as the pull, which
    // keeps the two in proportion.
    float k = 1.0f;
    const float len = f.length();
    if (len > type->maxdragforce) {
        k = type->maxdragforce / len;
        f *= k;
    }
    ball->addForce(f);
    ball->addForce(v * (-0.4f * m * k));
    // A constant extra push at the grabbed spot. As it does not act at the centre, it can also
    // turn the ball.
    ball->addForceAtRelPos(0.0f, 30.0f, offset.x, offset.y);
}

void LevelHand::pullOffStructure(int cursor, NolpBall* ball, const TeskLib::Vector2& t) {
    DetachmentStrand* strand = mDetachmentStrand[cursor];
    if (strand == nullptr) {
        return;
    }
    strand->setPullPoint(t, -1.0f);
    // Only types with thrust are aimed; their direction follows the cursor while the spring is
    // pulled.
    if (ball->getType()->thrust != 0.0f) {
        ball->setThrustDirection(t - ball->getPosition());
    }
    // Until the spring is overstretched the ball keeps its strands, and letting go leads to
    // reattachBall.
    if (!strand->isOverstretched()) {
        return;
    }
    if (GameServices* services = game()) {
        // The move is counted when the ball comes off, not when it is grabbed, so a pull that
        // snaps back costs nothing.
        services->countMove();
    }
    mLevel.detachFromStructure(ball, true);
    if (ball->hasHostBody()) {
        ball->stickTo(nullptr, nullptr);
    }
    // From the next call on, updateDrag takes its DETACHED branch and brings the ball to the
    // cursor.
    ball->setState(NolpBall::DETACHED);
    playEvent(ball, BallSoundEvents::DETACHED);
}

void LevelHand::pullSlingshot(int cursor, const TeskLib::Vector2& t) {
    DetachmentStrand* strand = mDetachmentStrand[cursor];
    if (strand == nullptr || strand->getBall() == nullptr) {
        return;
    }
    NolpBall* b = strand->getBall();
    const float L = b->getType()->getFlingMaxLength();
    const TeskLib::Vector2 towards = t - b->getPosition();
    const float d = towards.length();
    // Within reach the pull point is the cursor itself and the zoom falls with the distance: with
    // L = 100 and d = 50 it is 1 - 0.3 * 0.5 = 0.85.
    if (d < L) {
        strand->setPullPoint(t, L);
        mDragZoom = 1.0f - 0.3f * d / L;
    } else {
        // Beyond reach the pull point stays on the circle of radius L in the cursor's direction.
        // The zoom of 0.7 equals the formula's value at d = L, so there is no jump at the limit.
        strand->setPullPoint(b->getPosition() + towards.normalized() * L, L);
        mDragZoom = 0.7f;
    }
}

// --- letting go ---

void LevelHand::releaseBall(int cursor, const TeskLib::Vector2& point, bool attach) {
    if (!validCursor(cursor)) {
        return;
    }
    NolpBall* ball = mHeldBall[cursor];
    if (ball == nullptr) {
        return;
    }
    // One of three endings applies: shoot, snap back into the structure, or drop. They run before
    // the clean-up below, because they still need the held ball, its fling flag and the previews.
    if (ball->isHeldForFling()) {
        flingBall(cursor, ball);
    } else if (ball->hasEnabledStrand()) {
        reattachBall(cursor);
    } else {
        dropBall(cursor, point, attach);
    }
    ball->setHeldForFling(false);
    ball->setShowGhost(false);
    mGhostShown[cursor] = false;
    mLevel.splatAt(ball->getType()->name, ball->getPosition(), ball->getLinearVelocity(), 5);
    ball->startAttenuation(ball->getType()->attenuationDrop.get());
    // The slots are emptied last, and the hover too, so the next updateHover selects afresh and
    // plays its effects again.
    mHeldBall[cursor] = nullptr;
    clearPreviews(cursor);
    mHoveredBall[cursor] = nullptr;
    // A capture still waiting for this cursor is cancelled along with its undo point, since the
    // hold it belonged to is over.
    mUndoCaptureDeferred[cursor] = false;
    if (GameServices* services = game()) {
        services->discardUndoPoint(cursor);
    }
}

void LevelHand::reattachBall(int cursor) {
    NolpBall* ball = validCursor(cursor) ? mHeldBall[cursor] : nullptr;
    if (ball == nullptr) {
        return;
    }
    // Only the state and the sound change. The spring stays, and updateFlingLaunch draws it in and
    // removes it.
    ball->setState(ball->hasHostBody() ? NolpBall::STUCK_ATTACHED : NolpBall::ATTACHED);
    playEvent(ball, BallSoundEvents::SNAP);
}

void LevelHand::flingBall(int cursor, NolpBall* ball) {
    playEvent(ball, BallSoundEvents::SNAP);
    TeskLib::Vector2 v;
    if (DetachmentStrand* strand = mDetachmentStrand[cursor]) {
        // The shot points from the pull point through the ball and grows with the stretch: a pull
        // point 50 to the left with strength 2 gives (100, 0). Without a spring the velocity stays
        // zero.
        v = (ball->getPosition() - strand->getPullPoint()) * ball->getType()->getFlingStrength();
    }
    // The velocity is only stored here; updateFlingLaunch uses it when the spring has closed up.
    ball->setFlingVelocity(v);
    ball->setState(NolpBall::FALLING);
    mDragZoom = 1.0f;
    if (GameServices* services = game()) {
        services->countMove();
    }
}

void LevelHand::updateFlingLaunch(int cursor) {
    if (!validCursor(cursor)) {
        return;
    }
    DetachmentStrand* strand = mDetachmentStrand[cursor];
    if (strand == nullptr || strand->getBall() == nullptr || !strand->isActive()) {
        return;
    }
    NolpBall* b = strand->getBall();
    const TeskLib::Vector2 p = strand->getPullPoint();
    // On each call the pull point moves two thirds of the way to the ball. With the ball at rest,
    // 90 becomes 60, then 40; the next step would leave about 27, under 30, so the launch follows.
    const TeskLib::Vector2 m = p + (b->getPosition() - p) / 3.0f;
    if ((m - b->getPosition()).length() >= 30.0f) {
        strand->setPullPoint(m, -1.0f);
        return;
    }
    const TeskLib::Vector2 fling = b->getFlingVelocity();
    if (fling != TeskLib::Vector2(0.0f, 0.0f)) {
        // Cleared on use, so one shot acts only once.
        b->setFlingVelocity(TeskLib::Vector2(0.0f, 0.0f));
        b->setState(NolpBall::FALLING);
        b->setAttachDelay(0.3f);
        // The stored velocity points from the pull point to the ball; the force is its
        // opposite (kept as the game always had it).
        b->addForce(-fling);
    } else {
        // No stored shot means the spring came from a ball that was let go without a fling; it
        // gets a small kick of 2 away from the pull point.
        b->setLinearVelocity(b->getLinearVelocity() + (b->getPosition() - p).normalized() * 2.0f);
    }
    // The spring is removed last, since the ball and the pull point were read from it. With the
    // slot empty, further calls do nothing.
    removeDetachmentStrand(cursor);
}

void LevelHand::letGoAtCursors() {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (cursorMouse(cursor) != nullptr && mHeldBall[cursor] != nullptr) {
            // The ball's own position is the fallback, kept when the mouse gives no usable point.
            TeskLib::Vector2 at = mHeldBall[cursor]->getPosition();
            getCursorWorldPosition(cursor, &at);
            releaseBall(cursor, at, false);
        }
    }
}

// --- edge panning ---

void LevelHand::updateEdgePanning(float dt) {
    GameServices* services = game();
    Tesk::Scene* scene = mLevel.getScene();
    // Without services there is no controlling mouse; -1 fails the range test below and leaves the
    // mouse null.
    const int c = services != nullptr ? services->getControllingMouse() : -1;
    Tesk::Mouse* mouse = c >= 0 && c < NUM_CURSORS ? cursorMouse(c) : nullptr;
    const int state = services != nullptr ? services->getState() : GameState::INIT;
    // The null tests on scene and camera belong to this condition: the code after the early return
    // uses both without checking again.
    const bool held = services == nullptr || services->isInputDisabled() ||
                      !mLevel.isPanningEnabled() || scene == nullptr ||
                      scene->getCamera() == nullptr ||
                      (state != GameState::LEVEL && state != GameState::ISLAND_MAP) ||
                      (state == GameState::LEVEL && mLevel.isLetterboxShown());
    if (held) {
        // The game places the view now (a new screen opens on what it shows first). The cursor
        // is left where the player put it on the screen before, often at an edge (a button
        // there took the click): until it moves, it asks for no panning, or the new screen
        // slid away from its subject at once (the tower screen opened on bare field).
        if (mouse != nullptr) {
            mPanRest = mouse->getPosition();
            mPanResting = true;
        }
        return;
    }
    const float w = float(Tesk::Environment::getScreenWidth());
    const float h = float(Tesk::Environment::getScreenHeight());
    int connected = 0;
    for (int i = 0; i < NUM_CURSORS; ++i) {
        Tesk::Mouse* each = cursorMouse(i);
        if (each != nullptr && each->isConnected()) {
            ++connected;
        }
    }
    // The edge speed is 10 with one connected mouse and 7 with several.
    const float s = connected <= 1 ? 10.0f : 7.0f;
    if (mouse == nullptr || !mouse->isActive()) {
        return;
    }
    Tesk::Camera* camera = scene->getCamera();
    TeskLib::Vector2 q = mouse->getPosition();
    // Resting ends at the first movement and does not come back if the cursor returns to the same
    // point. It must be worked out before q is replaced by the ball's screen position below.
    mPanResting = mPanResting && q == mPanRest;
    NolpBall* ball = mHeldBall[c];
    // While a ball is dragged, the ball drives the panning instead of the cursor it may lag
    // behind. In the slingshot the cursor stays in charge.
    if (ball != nullptr && !ball->isHeldForFling()) {
        const TeskLib::Vector2 ballScreen = camera->worldToScreen(ball->getPosition(), 0.0f);
        if (!ball->getType()->hingedrag) {
            q = ballScreen;
        } else {
            const TeskLib::Vector2 centre(float(int(w) / 2), float(int(h) / 2));
            // With hingedrag the ball may hang well away from the cursor, so whichever of the two
            // is further from the screen centre, and so nearer an edge, decides.
            if ((ballScreen - centre).length() > (q - centre).length()) {
                q = ballScreen;
            }
        }
    }
    const TeskLib::Vector2 v = mPanResting ? TeskLib::Vector2(0.0f, 0.0f) : edgePanPush(q, w, h, s);
    // Outside the window no new destination is set, but the steps below still run, so movement
    // already under way carries on from the last one.
    if (mouse->isInWindow()) {
        camera->setDestination(v);
    }
    camera->stepTarget(dt);
    const TeskLib::Vector2 target = camera->getTarget();
    if (target != TeskLib::Vector2(0.0f, 0.0f)) {
        // The position without its offset is the base; adding to the offset position would build
        // the offset in again on each frame.
        camera->setPosition(camera->getPositionWithoutOffset() + target * dt);
    }
    scene->updateCamera(false);
}

void LevelHand::restPointer() {
    GameServices* services = game();
    const int c = services != nullptr ? services->getControllingMouse() : -1;
    Tesk::Mouse* mouse = c >= 0 && c < NUM_CURSORS ? cursorMouse(c) : nullptr;
    // Without a controlling mouse the earlier resting point stays as it is.
    if (mouse != nullptr) {
        mPanRest = mouse->getPosition();
        mPanResting = true;
    }
}

TeskLib::Vector2 LevelHand::edgePanPush(const TeskLib::Vector2& q, float w, float h, float s) {
    // The border is measured from the height for both axes, so it is equally wide on all sides:
    // with h = 600 it is 120, and q.x = 30 with s = 10 gives -(120 - 30) / 120 * 10 = -7.5.
    const float g = 0.2f * h;
    TeskLib::Vector2 v(0.0f, 0.0f);
    if (q.x < g) {
        v.x = -(g - q.x) / g * s;
    } else if (q.x > w - g) {
        v.x = (g - (w - q.x)) / g * s;
    }
    // The signs are reversed against x: screen y grows downwards, while the push is positive
    // towards the top of the screen.
    if (q.y < g) {
        v.y = (g - q.y) / g * s;
    } else if (q.y > h - g) {
        v.y = -(g - (h - q.y)) / g * s;
    }
    // In a corner both parts add up: (-10, 10) is about 14.1 long and is cut to about (-7.1, 7.1),
    // so diagonal panning is no faster than straight panning.
    if (v.length() > s) {
        v = v.normalized() * s;
    }
    return v;
}
