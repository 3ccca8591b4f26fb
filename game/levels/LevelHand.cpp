// LevelHand's slots: construction, the undo copy, what the level tells it to forget, and the
// grab marker. The moves are in LevelHandDrag.cpp and LevelHandPreview.cpp.
#include "game/levels/LevelHand.h"

#include "engine/lib/Cloneable.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/levels/HandLevel.h"
#include "physics/World.h"

#include <algorithm>
#include <iterator>

namespace {

// Keeps a set of slots per cursor (held ball, hovered ball, preview strands, pull-back spring,
// marker step) that the drag and preview code reads and fills. Getters answer null or 0 for an
// invalid cursor. The hand owns only the springs: it creates them, puts them into the level's
// world and deletes them, while balls and preview strands are borrowed pointers that forgetBall,
// forgetStrand or clearSlots must empty before those objects go. An undo copy takes over hovered
// balls only, with held balls let go and springs removed. The marker step moves once per
// updateCursorMarker call and indexes the scale table.
const float kMarkerScales[LevelHand::MARKER_STEPS] = {0.0f,  0.35f, 0.7f, 0.9f, 1.1f,  1.2f, 1.25f,
                                                      1.35f, 1.25f, 1.2f, 1.1f, 1.05f, 1.0f};

// The state a held ball takes when its hand lets go of it without a move.
int releasedState(int state) {
    switch (state) {
    case NolpBall::DRAGGING:
    case NolpBall::DETACHED:
        return NolpBall::FALLING;
    case NolpBall::DETACHING:
        return NolpBall::ATTACHED;
    case NolpBall::STUCK_DETACHING:
        return NolpBall::STUCK;
    // A state that does not come from being held passes through unchanged.
    default:
        return state;
    }
}

} // namespace

LevelHand::LevelHand(HandLevel& level) : mLevel(level) {
}

LevelHand::LevelHand(const LevelHand& source, const TeskLib::CloneMap& map, HandLevel& level)
    : mLevel(level), mDragZoom(source.mDragZoom) {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        mHoveredBall[cursor] = TeskLib::Cloneable::remapped(map, source.mHoveredBall[cursor]);
        // The copied spring is entered in the slot first, so that removeDetachmentStrand below can
        // find it, take it out of the copy's world and delete it.
        mDetachmentStrand[cursor] =
            TeskLib::Cloneable::remapped(map, source.mDetachmentStrand[cursor]);
        // The held ball is only used locally: mHeldBall keeps its null initialiser, so the copy
        // starts with empty hands.
        NolpBall* held = TeskLib::Cloneable::remapped(map, source.mHeldBall[cursor]);
        if (held != nullptr) {
            held->setState(releasedState(held->getState()));
            held->startAttenuation(held->getType()->attenuationDrop.get());
        }
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        removeDetachmentStrand(cursor);
    }
}

LevelHand::~LevelHand() = default;

bool LevelHand::validCursor(int cursor) {
    TESK_ASSERT(cursor >= 0 && cursor < NUM_CURSORS);
    // The range is tested again after the assert, so callers can still fall back to null, 0 or no
    // action where the assert does not stop the program.
    return cursor >= 0 && cursor < NUM_CURSORS;
}

// --- slots ---

NolpBall* LevelHand::getHeldBall(int cursor) const {
    return validCursor(cursor) ? mHeldBall[cursor] : nullptr;
}

NolpBall* LevelHand::getHoveredBall(int cursor) const {
    return validCursor(cursor) ? mHoveredBall[cursor] : nullptr;
}

void LevelHand::setHeldBall(int cursor, NolpBall* ball) {
    if (validCursor(cursor)) {
        mHeldBall[cursor] = ball;
    }
}

void LevelHand::setHoveredBall(int cursor, NolpBall* ball) {
    if (validCursor(cursor)) {
        mHoveredBall[cursor] = ball;
    }
}

bool LevelHand::isHeld(const NolpBall* ball) const {
    // The argument should be a real ball: a null pointer would match an empty slot.
    return std::find(std::begin(mHeldBall), std::end(mHeldBall), ball) != std::end(mHeldBall);
}

void LevelHand::clearHovered() {
    std::fill(std::begin(mHoveredBall), std::end(mHoveredBall), nullptr);
}

int LevelHand::getPreviewCount(int cursor) const {
    return validCursor(cursor) ? mPreviewCount[cursor] : 0;
}

NolpStrand* LevelHand::getPreviewStrand(int cursor, int index) const {
    if (!validCursor(cursor) || index < 0 || index >= mPreviewCount[cursor]) {
        return nullptr;
    }
    return mPreviewStrands[cursor][index];
}

bool LevelHand::addPreviewStrand(int cursor, NolpStrand* strand) {
    if (!validCursor(cursor) || strand == nullptr || mPreviewCount[cursor] >= MAX_PREVIEW_STRANDS) {
        return false;
    }
    // Entries fill the row from index 0 without gaps; getPreviewStrand relies on this when it
    // checks an index against the count.
    mPreviewStrands[cursor][mPreviewCount[cursor]++] = strand;
    return true;
}

void LevelHand::clearPreviews(int cursor) {
    // The cursor is not checked here, so callers must pass a valid one. The strands themselves are
    // not deleted.
    std::fill(std::begin(mPreviewStrands[cursor]), std::end(mPreviewStrands[cursor]), nullptr);
    mPreviewCount[cursor] = 0;
}

DetachmentStrand* LevelHand::createDetachmentStrand(int cursor, NolpBall* ball) {
    if (!validCursor(cursor) || ball == nullptr) {
        return nullptr;
    }
    // The earlier spring goes first, so a cursor has at most one. It is gone even when the world
    // then refuses the new one.
    removeDetachmentStrand(cursor);
    DetachmentStrand* strand = new DetachmentStrand(ball);
    Tesk::Scene* scene = mLevel.getScene();
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    // Without a world the spring is still kept in the slot, just not in a world. If admission is
    // refused it is deleted and the caller gets null.
    if (world != nullptr && !mLevel.admitToWorld(world, strand, "pull a ball off")) {
        delete strand;
        return nullptr;
    }
    mDetachmentStrand[cursor] = strand;
    return strand;
}

DetachmentStrand* LevelHand::getDetachmentStrand(int cursor) const {
    return validCursor(cursor) ? mDetachmentStrand[cursor] : nullptr;
}

void LevelHand::removeDetachmentStrand(int cursor) {
    if (!validCursor(cursor) || mDetachmentStrand[cursor] == nullptr) {
        return;
    }
    DetachmentStrand* strand = mDetachmentStrand[cursor];
    // The slot is emptied before the spring is destroyed, and the spring leaves its world before
    // the delete, so neither keeps a dangling pointer.
    mDetachmentStrand[cursor] = nullptr;
    if (strand->isInWorld()) {
        strand->getWorld()->remove(strand);
    }
    delete strand;
}

void LevelHand::forgetBall(NolpBall* ball) {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (mHeldBall[cursor] == ball) {
            mHeldBall[cursor] = nullptr;
        }
        if (mHoveredBall[cursor] == ball) {
            mHoveredBall[cursor] = nullptr;
        }
        // The spring holds a pointer to its ball, so it cannot stay once the ball leaves the
        // level.
        if (mDetachmentStrand[cursor] != nullptr && mDetachmentStrand[cursor]->getBall() == ball) {
            removeDetachmentStrand(cursor);
        }
    }
}

void LevelHand::forgetStrand(NolpStrand* strand) {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        // Closes the gaps in place and keeps the order: with A, B, C and B forgotten, C moves to
        // index 1, index 2 becomes null and the count drops to 2.
        int kept = 0;
        for (int i = 0; i < mPreviewCount[cursor]; ++i) {
            if (mPreviewStrands[cursor][i] != strand) {
                mPreviewStrands[cursor][kept++] = mPreviewStrands[cursor][i];
            }
        }
        for (int i = kept; i < mPreviewCount[cursor]; ++i) {
            mPreviewStrands[cursor][i] = nullptr;
        }
        mPreviewCount[cursor] = kept;
    }
}

void LevelHand::clearSlots() {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        // Springs are left alone here; they need removeDetachmentStrand while their world still
        // exists.
        clearPreviews(cursor);
        mHeldBall[cursor] = nullptr;
        mHoveredBall[cursor] = nullptr;
    }
}

// --- grab marker ---

float LevelHand::getCursorMarkerScale(int cursor) const {
    if (!validCursor(cursor)) {
        return 0.0f;
    }
    // Clamped so that the index stays inside the table whatever the counter holds.
    const int step = std::min(std::max(mMarkerCounter[cursor], 0), MARKER_STEPS - 1);
    return kMarkerScales[step];
}

int LevelHand::getMarkerCounter(int cursor) const {
    return validCursor(cursor) ? mMarkerCounter[cursor] : 0;
}

void LevelHand::updateCursorMarker(int cursor) {
    if (!validCursor(cursor)) {
        return;
    }
    // Shrinking runs twice as fast as growing: from 5 the steps are 3, 1, 0, and from 12 the
    // marker is gone after six calls. The separate case for 1 keeps the counter from going
    // negative.
    int& counter = mMarkerCounter[cursor];
    if (mHoveredBall[cursor] != nullptr) {
        counter = std::min(counter + 1, MARKER_STEPS - 1);
    } else if (counter == 1) {
        counter = 0;
    } else if (counter > 1) {
        counter -= 2;
    }
}
