#pragma once
// LevelHand: the players' hands on a level, one per cursor (mouse): the ball each one holds and
// the ball under it, the disabled strands previewing where a held ball would attach, the
// pull-back spring while a ball is torn off or slung, the ghost of a ball over a walkable strand,
// the grab marker, the camera zoom of the slingshot and the undo point a pick-up asks for while
// the physics world cannot be copied. With them the code that moves them: hovering, picking up,
// the drag step, tearing off, the slingshot, previews, letting go and the camera's edge panning.
//
// Owned by one LevelModel, the level it works on through HandLevel (its balls, strands and
// scene, and the strand rules); the level keeps the order of the tick and calls in. Every pointer
// kept here names an object of that level, and the level clears the slots of a ball or strand that
// leaves it (forgetBall, forgetStrand) before it goes. The detachment strands live in the level's
// world: the owner removes them at its own point of its teardown (removeDetachmentStrand), because
// the world outlives neither order. Cursor indexes 0 to NUM_CURSORS - 1 (another index is a
// programming error).
#include "engine/lib/Vector2.h"
#include "game/core/LevelServices.h"
#include "game/levels/AttachRule.h"

namespace TeskLib {
class CloneMap;
} // namespace TeskLib

class DetachmentStrand;
class HandLevel;
class NolpBall;
class NolpStrand;

class LevelHand {
public:
    static const int NUM_CURSORS = LevelServices::NUM_CURSORS;
    static const int MAX_PREVIEW_STRANDS = AttachRule::MAX_STRANDS;
    static const int MARKER_STEPS = 13;

    explicit LevelHand(HandLevel& level);
    // The hand of an undo copy, working on `level` (the copy): hovered balls are the map's copies
    // (the map must hold them); held balls are let go (the ball takes the state and the size
    // curve of a release) and the copied detachment strands leave the copy's world, so that the
    // copy holds nothing; no previews, ghosts, marker steps or waiting undo points.
    LevelHand(const LevelHand& source, const TeskLib::CloneMap& map, HandLevel& level);
    LevelHand(const LevelHand&) = delete;
    LevelHand& operator=(const LevelHand&) = delete;
    ~LevelHand();

    static bool validCursor(int cursor);

    // --- slots ---
    NolpBall* getHeldBall(int cursor) const;
    NolpBall* getHoveredBall(int cursor) const;
    void setHeldBall(int cursor, NolpBall* ball);
    void setHoveredBall(int cursor, NolpBall* ball);
    bool isHeld(const NolpBall* ball) const;
    void clearHovered();
    int getPreviewCount(int cursor) const;
    NolpStrand* getPreviewStrand(int cursor, int index) const;
    // Appends a strand (already added with LevelModel::addStrand) to the cursor's previews;
    // false when full.
    bool addPreviewStrand(int cursor, NolpStrand* strand);
    // A pull-back spring for the ball, in the level's world; replaces an earlier one.
    DetachmentStrand* createDetachmentStrand(int cursor, NolpBall* ball);
    DetachmentStrand* getDetachmentStrand(int cursor) const;
    void removeDetachmentStrand(int cursor);
    // Clears every slot that names the ball (a spring pulling it is removed) or the strand.
    void forgetBall(NolpBall* ball);
    void forgetStrand(NolpStrand* strand);
    // Forgets every held, hovered and preview pointer at once (the level's teardown).
    void clearSlots();

    // --- grab marker ---
    // Grab-marker scale looked up by the cursor's marker step (0 to 12).
    float getCursorMarkerScale(int cursor) const;
    int getMarkerCounter(int cursor) const;
    // Once per drawn frame: up by 1 to 12 while hovering; else 1 drops to 0, more drops by 2.
    void updateCursorMarker(int cursor);

    // --- hover, pick-up, drag and release ---
    // Positions come from the environment's mouse of the same index
    // (Tesk::Environment::getMouse), screen pixels converted through the level camera at depth 0.
    // The cursor's mouse position in world coordinates; false without a usable mouse.
    bool getCursorWorldPosition(int cursor, TeskLib::Vector2* point) const;
    // forced: a ball to hover regardless of the mouse (a spawned ball), usually null.
    void updateHover(int cursor, NolpBall* forced);
    // The best ball at a world point: discovered, in a world, not held by a slingshot and not
    // detaching; strands as asked; a draggable one beats an undraggable one, then the nearest.
    NolpBall* findBallAt(bool wantStrands, bool wantNoStrands, bool includeUndraggable,
                         bool burningOnly, bool ignoreShape, const TeskLib::Vector2& point) const;
    // The press of a cursor's button; true when the press was not used for a ball.
    bool mouseDown(int cursor);
    void pickUpBall(int cursor, NolpBall* ball, bool retrieved);
    void updateDrag(int cursor);
    void updateFlingLaunch(int cursor);
    // The drag force towards a world point for a held ball (spring, capped, damped).
    void applyDragForce(NolpBall* ball, const TeskLib::Vector2& target);
    float getDragZoom() const { return mDragZoom; }
    // Lets go of the cursor's ball at a world point; attach builds strands from the previews.
    void releaseBall(int cursor, const TeskLib::Vector2& point, bool attach);
    // The hold of a torn-off ball snaps back into the structure (its pull strand stays).
    void reattachBall(int cursor);
    // Every cursor with a mouse lets go of its ball where the mouse points (at the ball itself
    // without a usable mouse), attaching nothing.
    void letGoAtCursors();

    // --- previews, ghost and the drop ---
    void updatePreview(int cursor, const TeskLib::Vector2& target, bool noForce,
                       bool withoutGeometry, bool force, float maxSpeed);
    void updatePreviewStrength(NolpStrand** previews, int count);
    float getPreviewStrength(NolpStrand* strand) const;
    void removePreviewStrands(int cursor);
    void showGhost(int cursor, const TeskLib::Vector2& point);
    void dropBall(int cursor, const TeskLib::Vector2& point, bool attach);

    // --- undo points of a pick-up ---
    // Undo captures asked for while the physics world could not be copied (inside its collision
    // pass, or with a sweep body in it) are made now when it can; every drag step calls this
    // first.
    void captureDeferredUndoPoints();
    bool hasDeferredUndoCapture(int cursor) const;

    // --- edge panning ---
    // Once per drawn frame: the controlling cursor near a screen edge pans the camera. A cursor
    // that rests where it was while the game held the view (panning off, a screen change, the
    // letterbox) pans nothing until it moves.
    void updateEdgePanning(float dt);
    // The screen of this hand's level opens now: the controlling cursor, wherever the click that
    // opened it left it (at an edge, often), pans nothing until it moves. A screen shown again
    // keeps its hand, whose last resting point is of another visit.
    void restPointer();
    // The camera push of a screen point on a w by h screen: within 0.2 h of an edge it grows
    // linearly to the speed at the edge; the whole push is at most the speed long.
    static TeskLib::Vector2 edgePanPush(const TeskLib::Vector2& point, float w, float h,
                                        float speed);

private:
    bool physicsBusy() const;
    void requestUndoCapture(int cursor);
    void flingBall(int cursor, NolpBall* ball);
    void pullOffStructure(int cursor, NolpBall* ball, const TeskLib::Vector2& target);
    void pullSlingshot(int cursor, const TeskLib::Vector2& target);
    void attachDroppedBall(NolpBall* ball, float oldBest);
    // The cursor's previews are the level's strands now (or gone): the slots are emptied.
    void clearPreviews(int cursor);

    HandLevel& mLevel;
    NolpBall* mHeldBall[NUM_CURSORS] = {};
    NolpBall* mHoveredBall[NUM_CURSORS] = {};
    NolpStrand* mPreviewStrands[NUM_CURSORS][MAX_PREVIEW_STRANDS] = {};
    int mPreviewCount[NUM_CURSORS] = {};
    DetachmentStrand* mDetachmentStrand[NUM_CURSORS] = {};
    int mMarkerCounter[NUM_CURSORS] = {};
    bool mGhostShown[NUM_CURSORS] = {};
    bool mUndoCaptureDeferred[NUM_CURSORS] = {};
    float mDragZoom = 1.0f;
    // Where the controlling cursor rested while the game held the view, and whether it still
    // rests there (see updateEdgePanning).
    TeskLib::Vector2 mPanRest;
    bool mPanResting = false;
};
