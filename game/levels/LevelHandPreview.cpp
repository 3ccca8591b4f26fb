// LevelHand's previews: the disabled strands that show where a held ball would attach, the ghost
// of a ball over a walkable strand, and the drop that makes the previews real.
#include "game/levels/LevelHand.h"

#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/levels/AttachRule.h"
#include "game/levels/HandLevel.h"
#include "game/levels/LevelHud.h"

#include <algorithm>
#include <iterator>

namespace {

// Null while no game services exist, so each caller tests the result before using it.
GameServices* game() {
    return GameServices::exists() ? GameServices::instance() : nullptr;
}

// Drops a perpendicular from p onto the line through a and b. With a (0,0), b (10,0) and p (3,4),
// the dot product is 30 and the squared length 100, so the result is a + 0.3 * ab = (3,0). The
// factor is not limited to 0..1: p (15,4) gives (15,0), beyond b.
TeskLib::Vector2 nearestOnLine(const TeskLib::Vector2& p, const TeskLib::Vector2& a,
                               const TeskLib::Vector2& b) {
    const TeskLib::Vector2 ab = b - a;
    const float l2 = ab.lengthSquared();
    // Two ends at one spot give no direction, and dividing by their zero squared length would
    // spoil the point.
    if (l2 <= 0.0f) {
        return a;
    }
    return a + ab * ((p - a).dot(ab) / l2);
}

} // namespace

// Rebuilds the cursor's previews from the ball's present position: it gathers candidates, decides
// from the old preview count what to show, removes the old strands and then adds new ones. With
// force set the full pass runs on this call, which dropBall relies on.
void LevelHand::updatePreview(int cursor, const TeskLib::Vector2& target, bool noForce,
                              bool withoutGeometry, bool force, float maxSpeed) {
    NolpBall* b = validCursor(cursor) ? mHeldBall[cursor] : nullptr;
    if (b == nullptr) {
        return;
    }
    NolpStrand* w = mLevel.findWalkableStrandAt(b->getPosition());
    const float v = b->getLinearVelocity().length();
    GameServices* services = game();
    const int tick = services != nullptr ? services->getUpdateCount() : 0;
    // The full search is spread over four ticks, cursor 0 on ticks 0, 4, 8 and cursor 1 on ticks
    // 1, 5, 9. The second modulo keeps a negative count in range: -3 gives -3 + 4 = 1. On the
    // other ticks the ball is still dragged and two or more previews still follow its movement.
    if (!force && ((tick % 4) + 4) % 4 != cursor) {
        applyDragForce(b, target);
        if (mPreviewCount[cursor] > 1) {
            updatePreviewStrength(mPreviewStrands[cursor], mPreviewCount[cursor]);
        }
        return;
    }
    NolpBall* list[MAX_PREVIEW_STRANDS] = {};
    // Over a walkable strand, or above maxSpeed, the ball gets no candidates, so nothing is
    // created and old previews go away.
    const int c = (w != nullptr || v > maxSpeed) ? 0 : mLevel.findStrandCandidates(b, list);
    const int n = mPreviewCount[cursor];
    bool ghost = false;
    bool pull = true;
    bool remove = false;
    bool create = false;
    if (n == 0) {
        create = c > 0;
        ghost = c == 0 && w != nullptr;
    } else if (n == 1) {
        // A lone preview is removed without a ghost in the same pass. If the ball is still over
        // the strand at the next full pass, the count is 0 and the ghost can appear then.
        remove = true;
        create = c > 0;
    } else {
        remove = true;
        create = c > 0;
        if (c == 0 && w != nullptr) {
            ghost = true;
            // Going from several previews to a ghost skips the drag for this one pass; the next
            // pass starts from a count of 0 and pulls again.
            pull = false;
        }
    }
    bool placed = false;
    if (ghost && w != nullptr && mLevel.getSnap() != 0.0f) {
        showGhost(cursor, nearestOnLine(b->getPosition(), w->getBall1()->getPosition(),
                                        w->getBall2()->getPosition()));
        placed = true;
    }
    if (pull && !noForce) {
        applyDragForce(b, target);
    }
    // A ghost lasts only while full passes keep placing it, so leaving the strand or gaining
    // candidates takes it off here.
    if (!placed && mGhostShown[cursor]) {
        b->setShowGhost(false);
        mGhostShown[cursor] = false;
    }
    if (remove) {
        removePreviewStrands(cursor);
    }
    if (!remove && n > 1) {
        updatePreviewStrength(mPreviewStrands[cursor], n);
    }
    if (!create) {
        return;
    }
    const bool solid = !withoutGeometry;
    // The rule turns the candidate balls into pairs to join. Its strands are made disabled, and
    // solid only if the caller wants geometry.
    const AttachRule rule(b, list, c);
    // A bridge's preview shows at full strength; the ball's own strands ramp with their length.
    const float ramp = rule.bridgesPair() ? 1.0f : 0.0f;
    for (int k = 0; k < rule.getStrandCount(); ++k) {
        NolpStrand* strand = AttachRule::makeStrand(b->getType(), rule.getFirst(k),
                                                    rule.getSecond(k), false, solid, ramp);
        // Only strands the level accepted are listed for the cursor, so the preview count can be
        // lower than the rule's strand count.
        if (mLevel.addStrand(strand)) {
            addPreviewStrand(cursor, strand);
        }
    }
    // Strength depends on how many previews there are, so it is set once all of them have been
    // added.
    if (!rule.bridgesPair()) {
        updatePreviewStrength(mPreviewStrands[cursor], mPreviewCount[cursor]);
    }
}

void LevelHand::updatePreviewStrength(NolpStrand** previews, int count) {
    if (count <= 0) {
        return;
    }
    // A single preview between two balls that both have enabled strands is a bridge, and it stays
    // at full strength whatever its length.
    if (count == 1 && previews[0]->getBall1()->hasEnabledStrand() &&
        previews[0]->getBall2()->hasEnabledStrand()) {
        previews[0]->setStrengthRamp(1.0f);
        return;
    }
    float f = 1.0f;
    // One or two previews share the strength of the weakest: 1.0 and 0.4 are both shown at 0.4.
    // With three or more, f stays at 1.
    if (count <= 2) {
        for (int i = 0; i < count; ++i) {
            if (!previews[i]->isEnabled()) {
                f = std::min(f, getPreviewStrength(previews[i]));
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!previews[i]->isEnabled()) {
            previews[i]->setStrengthRamp(f);
        }
    }
}

// Full strength up to the definition's maximum length, then a linear fall to zero over the next 20
// units. With a maximum of 100, a distance of 105 gives 1 - 5/20 = 0.75, and 120 or more gives 0.
float LevelHand::getPreviewStrength(NolpStrand* strand) const {
    const float d =
        (strand->getBall1()->getPosition() - strand->getBall2()->getPosition()).length();
    const float m = float(strand->getDefinition()->strandMaxLen2);
    if (m > d) {
        return 1.0f;
    }
    return std::max(0.0f, 1.0f - (d - m) / 20.0f);
}

void LevelHand::removePreviewStrands(int cursor) {
    if (!validCursor(cursor)) {
        return;
    }
    // Copied first: removeStrand clears the cursor's slots as it goes.
    NolpStrand* previews[MAX_PREVIEW_STRANDS];
    const int n = mPreviewCount[cursor];
    std::copy(mPreviewStrands[cursor], mPreviewStrands[cursor] + MAX_PREVIEW_STRANDS, previews);
    for (int i = 0; i < n; ++i) {
        if (previews[i] != nullptr) {
            mLevel.removeStrand(previews[i], false, false);
        }
    }
    clearPreviews(cursor);
}

void LevelHand::showGhost(int cursor, const TeskLib::Vector2& point) {
    NolpBall* b = validCursor(cursor) ? mHeldBall[cursor] : nullptr;
    if (b == nullptr) {
        return;
    }
    b->setGhostPosition(point);
    if (b->canShowGhost()) {
        b->setShowGhost(true);
        // Remembered per cursor so that updatePreview knows there is a ghost to take off later.
        mGhostShown[cursor] = true;
    }
}

// --- the drop ---

void LevelHand::dropBall(int cursor, const TeskLib::Vector2& point, bool attach) {
    NolpBall* b = validCursor(cursor) ? mHeldBall[cursor] : nullptr;
    if (b == nullptr) {
        return;
    }
    const BallTemplate* type = b->getType();
    GameServices* services = game();
    // Read before updateExitDistances runs below, so attachDroppedBall can compare the ball with
    // the value from before this drop.
    const float oldBest = mLevel.getExitSearchDistance();
    if (attach) {
        // A forced pass without drag, so the strands that attach match where the ball is now and
        // not an earlier tick. A ball faster than maxattachspeed gets no candidates here, loses
        // its previews and attaches to nothing.
        updatePreview(cursor, point, true, !mLevel.getStrandGeometry(), true, type->maxattachspeed);
    }
    removeDetachmentStrand(cursor);
    const int n = mPreviewCount[cursor];
    // The thrust points along the sum of the unit vectors to the two neighbours, so their
    // distances don't matter: one neighbour along +x and one along +y give (1,1).
    if (type->thrust != 0.0f && n == 2) {
        TeskLib::Vector2 sum;
        for (int i = 0; i < 2; ++i) {
            NolpBall* other = mPreviewStrands[cursor][i]->getOtherBall(b);
            if (other != nullptr) {
                sum += (other->getPosition() - b->getPosition()).normalized();
            }
        }
        b->setThrustDirection(sum);
    }
    int attached = 0;
    NolpStrand* lastAttached = nullptr;
    NolpStrand* previews[MAX_PREVIEW_STRANDS];
    // The loop works on a copy because removeStrand clears the cursor's slots.
    std::copy(mPreviewStrands[cursor], mPreviewStrands[cursor] + MAX_PREVIEW_STRANDS, previews);
    for (int i = n - 1; i >= 0; --i) {
        NolpStrand* strand = previews[i];
        if (attach) {
            if (services != nullptr) {
                // The undo point is kept before the strand is enabled, while it is still a
                // preview.
                services->keepUndoPoint(cursor, b);
            }
            strand->setEnabled(true);
            strand->setStrengthRamp(0.0f);
            strand->setSolid(mLevel.getStrandGeometry());
            strand->setLength(strand->getLength());
            ++attached;
            lastAttached = strand;
        } else {
            mLevel.removeStrand(strand, true, false);
        }
    }
    // The previews that became real are the ball's strands now, no longer the cursor's.
    clearPreviews(cursor);
    if (attached > 0) {
        if (services != nullptr) {
            // One drop counts as one move, however many strands it attached.
            services->countMove();
        }
        mLevel.updateExitDistances();
        for (NolpBall*& hovered : mHoveredBall) {
            if (hovered == b) {
                hovered = nullptr;
            }
        }
    } else if (type->stacking && services != nullptr) {
        services->keepUndoPoint(cursor, b);
        services->countMove();
    } else if (mLevel.getExit() == nullptr && services != nullptr) {
        // A level without a pipe is won by where balls land (a pan weighed down, a bell
        // brought up): a ball let go there is a move though it attaches to nothing, so the
        // drop that ends such a level counts in its result and its extra goal.
        services->countMove();
    }
    const bool tower = mLevel.isTowerLevel();
    // Two strands, or one for a type whose strand count is 1, keep the ball as a ball in the
    // structure. A type with two strands that attached just one is turned into that strand
    // instead, except in a tower level with no discovered structure yet.
    if (attached >= 2 || (attached == 1 && type->strands == 1)) {
        attachDroppedBall(b, oldBest);
    } else if (attached == 1) {
        if (tower && !mLevel.hasDiscoveredStructure()) {
            attachDroppedBall(b, oldBest);
        } else {
            // Sound and state are set first, as b is not touched again here once turnIntoStrand
            // has been given it.
            b->playSound(BallSoundEvents::ATTACH, false, 1.0f);
            b->setState(NolpBall::FALLING);
            mLevel.turnIntoStrand(b, lastAttached);
        }
    } else {
        // Nothing attached: the ball goes onto the strand under it if it may show a ghost, and
        // otherwise falls.
        NolpStrand* w = mLevel.findWalkableStrandAt(b->getPosition());
        if (w != nullptr && b->canShowGhost()) {
            mLevel.placeOnStrand(b, w);
        } else {
            b->setState(NolpBall::FALLING);
            const float speed = b->getLinearVelocity().length();
            b->playSound(!(speed < 5.0f) ? BallSoundEvents::THROW : BallSoundEvents::DROP, false,
                         1.0f);
            b->blockIgnition();
        }
    }
}

void LevelHand::attachDroppedBall(NolpBall* b, float oldBest) {
    const BallTemplate* type = b->getType();
    b->setState(NolpBall::ATTACHED);
    b->propagateStrandDistance(1);
    b->setLinearVelocity(0.0f, 0.0f);
    b->setAngularVelocity(0.0f);
    LevelExit* exit = mLevel.getExit();
    // Without an exit d equals oldBest, so the distance test below cannot pass and only a new
    // greatest height earns the text.
    const float d = exit != nullptr ? (b->getPosition() - exit->getPosition()).length() : oldBest;
    if ((oldBest > d || b->getPosition().y > mLevel.getTopBallY()) && type->strandWalkable &&
        mLevel.getTextEffectsEnabled()) {
        b->playSound(BallSoundEvents::ATTACHCLOSER, false, 1.0f);
        Tesk::UString text;
        // The text shows hundredths of world units: a distance of 350 is given as 3.5. Inside the
        // exit's radius a fixed text replaces the number, and without an exit the ball's height is
        // used.
        if (exit != nullptr && d > exit->getRadius()) {
            text = LevelHud::formatString("X_METERS_TO_GO", "f", d / 100.0);
        } else if (exit != nullptr) {
            text = LevelHud::lookUpString("MADE_IT");
        } else {
            text = LevelHud::formatString("X_METERS", "f", b->getPosition().y / 100.0);
        }
        mLevel.addTextEffect("FONT_INGAME36", text, "closer", b->getPosition().x,
                             b->getPosition().y, -1.0f, 0.0f);
    } else {
        b->playSound(BallSoundEvents::ATTACH, false, 1.0f);
    }
    if (mLevel.isTowerLevel()) {
        if (GameServices* services = game()) {
            services->updateTowerHud();
        }
    }
}
