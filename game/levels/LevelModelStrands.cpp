// How a ball becomes structure and leaves it: candidates, the pair rule, strands entering and
// leaving, auto-attach, walking onto strands, waking, and the distances to the exit. A held
// ball's previews and its drop are the hand's (LevelHandPreview.cpp).
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/core/Story.h"
#include "game/levels/AttachRule.h"
#include "game/levels/LevelFactory.h"
#include "physics/Joint.h"
#include "physics/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Distance from p to the infinite line through a and b (the distance to a when they coincide).
float distanceToLine(const TeskLib::Vector2& p, const TeskLib::Vector2& a,
                     const TeskLib::Vector2& b) {
    // The cross product over the length: for p (5, 3) and a line from (0, 0) to (10, 0) it is 30 /
    // 10 = 3. A point at (50, 3) also gets 3, so callers that mean the strand itself must check
    // the distance to its ends too.
    const TeskLib::Vector2 ab = b - a;
    const float len = ab.length();
    if (len <= 0.0f) {
        return (p - a).length();
    }
    return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / len;
}

// The angle at the corner between the two sides, in degrees. A zero side (two of the points on
// one spot) makes no triangle: 0, as flat as it gets. The ratio is clamped: for three points on
// one line rounding puts it just beyond 1 (or -1), where acos has no answer.
float cornerAngle(const TeskLib::Vector2& corner, const TeskLib::Vector2& p,
                  const TeskLib::Vector2& q) {
    const TeskLib::Vector2 u = p - corner;
    const TeskLib::Vector2 v = q - corner;
    const float sides = u.length() * v.length();
    // Negated so that a NaN length also ends here, as 0. For sides (1, 0) and (0, 1) the ratio is
    // 0 and the angle 90.
    if (!(sides > 0.0f)) {
        return 0.0f;
    }
    const float ratio = std::min(1.0f, std::max(-1.0f, u.dot(v) / sides));
    return std::acos(ratio) * 180.0f / float(M_PI);
}

} // namespace

// A level the factory does not know is never a tower.
bool LevelModel::isTowerLevel() const {
    if (!LevelFactory::exists() || !LevelFactory::instance()->isRegistered(this)) {
        return false;
    }
    return Story::isTower(LevelFactory::instance()->getLevelName(this));
}

// --- candidates ---

int LevelModel::findStrandCandidates(NolpBall* ball, NolpBall** out) {
    // The caller's array must have MAX_PREVIEW_STRANDS slots. Clearing them first lets the early
    // returns leave no stale balls behind.
    for (int i = 0; i < MAX_PREVIEW_STRANDS; ++i) {
        out[i] = nullptr;
    }
    const BallTemplate* type = ball->getType();
    const int s = type->strands;
    if (s <= 0) {
        return 0;
    }
    if (mExitSuction->takesAt(ball->getPosition(), type->name)) {
        return 0;
    }
    // The search reaches 40 beyond strandMaxLen2: a value of 140 looks as far as 180.
    const float r = float(type->strandMaxLen2) + 20.0f + 20.0f;
    int c = findClosestBalls(ball->getPosition(), out, MAX_PREVIEW_STRANDS, false, false, r, ball);
    if (c == 0) {
        return 0;
    }
    // Comes before the counting rules, so a blocked candidate does not count: four found with two
    // blocked leaves two, and the pair rule decides.
    if (mStrandGeom) {
        c = testStrandsAgainstGeometry(c, ball, out);
    }
    // Cutting the tail and returning the count together keeps the two in step; slots past the
    // returned count are null. It keeps the front of the list, so the order of the candidates
    // matters.
    auto keepNearest = [&](int n) {
        for (int i = n; i < MAX_PREVIEW_STRANDS; ++i) {
            out[i] = nullptr;
        }
        return n;
    };
    // One strand to the first candidate is enough here; the geometry test may have left none.
    if (s == 1 && type->strandHasMaxLen1) {
        return keepNearest(c >= 1 ? 1 : 0);
    }
    if (s == 2) {
        return c < 2 ? keepNearest(0) : choosePair(ball, out, c);
    }
    // A 1-strand type without maxlen1 connects only through the pair rule (kept as it is).
    if (c == 2) {
        return choosePair(ball, out, c);
    }
    // Two-strand types have returned by now, so s < 3 can only mean a one-strand type without
    // maxlen1. With three or more candidates such a ball gets nothing.
    if (c < 2 || s < 3) {
        return keepNearest(0);
    }
    // Five candidates for a three-strand ball give 3; three candidates for a four-strand ball also
    // give 3.
    return keepNearest(std::min(c, s));
}

// The first candidate is always one of the pair; only its partner is searched for. The first pass
// looks for two unlinked balls to bridge, the second asks canJoinPair, so a bridge later in the
// list wins over an earlier partner that could only be joined.
int LevelModel::choosePair(NolpBall* ball, NolpBall** list, int count) {
    NolpBall* first = list[0];
    NolpBall* pair = nullptr;
    const float maxlen1 = float(ball->getType()->strandMaxLen1);
    // Near the straight line through the two is enough, beyond either end as well: the preview
    // shows the bridge before the drop makes it. A level that needs a ball to close a triangle
    // there places its balls or its moves for it; this rule is the same for every level.
    for (int i = 1; i < count && pair == nullptr; ++i) {
        NolpBall* q = list[i];
        // With a maxlen1 of 150, balls 100 apart and a ball 12 off their line make a bridge; at 30
        // off the line they do not.
        if (maxlen1 > (first->getPosition() - q->getPosition()).length() &&
            !first->hasStrandTo(q) &&
            distanceToLine(ball->getPosition(), first->getPosition(), q->getPosition()) < 30.0f) {
            pair = q;
        }
    }
    for (int i = 1; i < count && pair == nullptr; ++i) {
        if (canJoinPair(ball, first, list[i])) {
            pair = list[i];
        }
    }
    // Cleared only now because both searches read the list. It is cleared on failure too, matching
    // the returned 0.
    for (int i = 0; i < MAX_PREVIEW_STRANDS; ++i) {
        list[i] = nullptr;
    }
    if (pair == nullptr) {
        return 0;
    }
    list[0] = first;
    list[1] = pair;
    return 2;
}

bool LevelModel::canJoinPair(NolpBall* ball, NolpBall* first, NolpBall* other) {
    const TeskLib::Vector2 b = ball->getPosition();
    const TeskLib::Vector2 f = first->getPosition();
    const TeskLib::Vector2 q = other->getPosition();
    // Two linked balls would form a triangle with this one, so no corner may be under 20 degrees:
    // 90, 75 and 15 is refused. As the corners add up to 180, none can be over 140 either.
    // Unlinked balls need only be closer than strandMaxLen1.
    if (first->hasStrandTo(other)) {
        for (float angle : {cornerAngle(b, f, q), cornerAngle(f, b, q), cornerAngle(q, b, f)}) {
            // Written so that a NaN (a coordinate that is not a number) joins nothing.
            if (!(angle >= 20.0f)) {
                return false;
            }
        }
        return true;
    }
    return float(ball->getType()->strandMaxLen1) > (f - q).length();
}

// Puts a real trial strand to each candidate into the world, runs one collision detection and
// keeps the candidates whose strands touched nothing. Without a world nothing can be tested, and
// the list passes unchanged.
int LevelModel::testStrandsAgainstGeometry(int count, NolpBall* ball, NolpBall** list) {
    PhysTesk::World* world = mScene != nullptr ? mScene->getWorld() : nullptr;
    if (world == nullptr) {
        return count;
    }
    // A refused trial is stored as null so that trials[i] still belongs to list[i].
    std::vector<NolpStrand*> trials;
    for (int i = 0; i < count; ++i) {
        NolpStrand* trial =
            AttachRule::makeStrand(ball->getType(), ball, list[i], false, true, 0.0f);
        // A trial the full world refused cannot be tested: its candidate is dropped.
        trials.push_back(addStrand(trial) ? trial : nullptr);
    }
    // Raised for this one detection only, so no later detection runs as a trial.
    mTrialPass = true;
    world->detectCollisions();
    mTrialPass = false;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (trials[i] != nullptr && !trials[i]->isTouched()) {
            // Packs the list in place: kept never passes i, so no unread candidate is overwritten
            // and the order stays. A, B, C with B touched becomes A, C.
            list[kept++] = list[i];
        }
    }
    for (int i = kept; i < MAX_PREVIEW_STRANDS; ++i) {
        list[i] = nullptr;
    }
    // Must follow the touch tests, since removeStrand deletes the trial.
    for (NolpStrand* trial : trials) {
        if (trial != nullptr) {
            removeStrand(trial, false, false);
        }
    }
    return kept;
}

// The ball leaves the level's list but lives on inside the strand; removeStrand brings it back
// when the strand goes.
void LevelModel::turnIntoStrand(NolpBall* ball, NolpStrand* strand) {
    removeBall(ball);
    strand->setCarriedBall(ball);
}

// --- strands entering and leaving ---

void LevelModel::detachFromStructure(NolpBall* ball, bool releaseOthers) {
    if (ball == nullptr) {
        return;
    }
    while (ball->hasStrands()) {
        NolpStrand* strand = ball->getStrand(0);
        NolpBall* other = strand->getOtherBall(ball);
        // Done while the strand still exists, as its removal deletes it. removeStrand is told not
        // to release holders, so this block alone decides about the ball at the other end.
        if (releaseOthers && other != nullptr) {
            for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
                if (mHand->getHeldBall(cursor) == other && other->hasEnabledStrand()) {
                    releaseBall(cursor, other->getPosition(), false);
                }
            }
        }
        const size_t before = mStrands.size();
        removeStrand(strand, true, false);
        if (mStrands.size() == before) {
            // Not one of the level's strands: take it off the balls all the same, or the loop
            // would never end.
            strand->detachBalls();
        }
    }
    // A type with stickyunattached keeps its host body after losing its strands.
    if (ball->hasHostBody() && !ball->getType()->stickyunattached) {
        ball->stickTo(nullptr, nullptr);
    }
}

// Takes the strand off cursors, balls, list and world, then deletes it, so the caller's pointer is
// dead afterwards. A strand not in mStrands is left untouched, which killBall and
// detachFromStructure detect by a count that did not change.
void LevelModel::removeStrand(NolpStrand* strand, bool fromPreviews, bool releaseHolders) {
    auto it = std::find(mStrands.begin(), mStrands.end(), strand);
    if (it == mStrands.end()) {
        return;
    }
    NolpBall* a = strand->getBall1();
    NolpBall* b = strand->getBall2();
    // Whatever the strand's state: a climber left on a strand that goes would point at freed
    // memory.
    strand->dropClimbers();
    NolpBall* carried = strand->getCarriedBall();
    if (carried != nullptr) {
        strand->setCarriedBall(nullptr);
        // The carried ball reappears halfway: ends at (0, 0) and (100, 40) put it at (50, 20). If
        // an end is missing it keeps its own position. This comes before the splat, which is drawn
        // where the ball is.
        if (a != nullptr && b != nullptr) {
            carried->setPosition((a->getPosition() + b->getPosition()) * 0.5f);
        }
        splat(carried, 10);
        addBall(carried);
    }
    // No cursor may keep naming the strand once it goes (the release below may drop previews).
    (void)fromPreviews;
    mHand->forgetStrand(strand);
    if (releaseHolders) {
        for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
            NolpBall* held = mHand->getHeldBall(cursor);
            if (held != nullptr && (held == a || held == b)) {
                releaseBall(cursor, held->getPosition(), false);
                break;
            }
        }
    }
    strand->detachBalls();
    // Looked up again because the calls since the first search may have changed mStrands and left
    // the old iterator invalid.
    it = std::find(mStrands.begin(), mStrands.end(), strand);
    if (it != mStrands.end()) {
        mStrands.erase(it);
    }
    // Has to come before the delete, or the world would keep a pointer to freed memory.
    if (strand->isInWorld()) {
        strand->getWorld()->remove(strand);
    }
    delete strand;
}

bool LevelModel::hasDiscoveredStructure() {
    for (NolpStrand* strand : mStrands) {
        NolpBall* first = strand->getBall1();
        NolpBall* second = strand->getBall2();
        if ((strand->isEnabled() && first != nullptr && first->isDiscovered()) ||
            (second != nullptr && second->isDiscovered())) {
            return true;
        }
    }
    return false;
}

// --- balls attaching by themselves ---

void LevelModel::autoAttachBall(NolpBall* ball) {
    // Candidates go through AttachRule, which names the two ends of each strand to make. If the
    // rule bridges a pair, the ball turns into the strand; otherwise it becomes ATTACHED.
    if (ball == nullptr) {
        return;
    }
    NolpBall* list[MAX_PREVIEW_STRANDS] = {};
    const int c = findStrandCandidates(ball, list);
    if (c == 0) {
        return;
    }
    ball->playSound(BallSoundEvents::ATTACH, false, 1.0f);
    const AttachRule rule(ball, list, c);
    NolpStrand* made = nullptr;
    for (int k = 0; k < rule.getStrandCount(); ++k) {
        NolpStrand* strand = AttachRule::makeStrand(ball->getType(), rule.getFirst(k),
                                                    rule.getSecond(k), true, mStrandGeom, 0.0f);
        strand->setLength(strand->getLength());
        // Only strands the level accepted count. If all are refused, the ball keeps its state,
        // though the attach sound has already played.
        if (addStrand(strand)) {
            made = strand;
        }
    }
    if (made != nullptr && rule.bridgesPair()) {
        turnIntoStrand(ball, made);
    } else if (made != nullptr) {
        ball->setState(NolpBall::ATTACHED);
    }
    // New strands change the paths through the structure, so the distances are worked out again.
    updateExitDistances();
}

// --- walking onto strands ---

NolpStrand* LevelModel::findWalkableStrandAt(const TeskLib::Vector2& point) {
    NolpStrand* best = nullptr;
    float bestH = FLT_MAX;
    for (NolpStrand* strand : mStrands) {
        NolpBall* a = strand->getBall1();
        NolpBall* b = strand->getBall2();
        if (!strand->isEnabled() || !strand->isWalkable() || a == nullptr || b == nullptr) {
            continue;
        }
        const float h = distanceToLine(point, a->getPosition(), b->getPosition());
        const float len = strand->getLength();
        // The height is measured to an endless line, so both ends bound it: on a strand of 100, a
        // point 20 past one end is 120 from the other and is refused. The lowest height wins, and
        // a tie stays with the earlier strand.
        if (h < 30.0f && (point - a->getPosition()).length() < len &&
            (point - b->getPosition()).length() < len && h < bestH) {
            best = strand;
            bestH = h;
        }
    }
    return best;
}

void LevelModel::placeOnStrand(NolpBall* ball, NolpStrand* strand) {
    if (ball == nullptr || strand == nullptr || !ball->canShowGhost()) {
        return;
    }
    // Joints are gathered first and removed afterwards, so that the indices do not shift during
    // the walk. Angular motors are left in place.
    std::vector<PhysTesk::Joint*> joints;
    for (int i = 0; i < ball->getJointCount(); ++i) {
        PhysTesk::Joint* joint = ball->getJoint(i);
        if (joint != nullptr && joint->getOdeId() != nullptr &&
            dJointGetType(joint->getOdeId()) != dJointTypeAMotor) {
            joints.push_back(joint);
        }
    }
    PhysTesk::World* world = ball->getWorld();
    for (int i = int(joints.size()) - 1; i >= 0; --i) {
        if (world != nullptr) {
            world->removeJoint(joints[i]);
        }
        delete joints[i];
    }
    NolpBall* first = strand->getBall1();
    NolpBall* second = strand->getBall2();
    // Both ends must exist, which findWalkableStrandAt and seekStrand ensure for the strands they
    // pick. The flag is true when the first ball is at least as far from the exit as the second:
    // 300 and 200 give true, 100 and 200 give false.
    ball->startClimbing(strand, !(second->getDistanceToExit() > first->getDistanceToExit()));
    passMomentumToStrand(ball, strand);
    if (first->isDiscovered() || second->isDiscovered()) {
        ball->setDiscovered(true);
    }
}

void LevelModel::passMomentumToStrand(NolpBall* ball, NolpStrand* strand) {
    // Read before the velocity is zeroed. Mass 2 at speed (3, 0) gives (12, 0), so each end is
    // pushed with (6, 0).
    const TeskLib::Vector2 p = ball->getLinearVelocity() * (2.0f * ball->getMass());
    ball->setLinearVelocity(0.0f, 0.0f);
    strand->getBall1()->addForce(p * 0.5f);
    strand->getBall2()->addForce(p * 0.5f);
}

// A strand within reach is climbed at once and ends the search. Otherwise one strand may be picked
// as a target, and the ball is only pushed towards its middle.
void LevelModel::seekStrand(NolpBall* ball, bool eager, float reach, float range, float strength) {
    if (ball == nullptr || !ball->canShowGhost()) {
        return;
    }
    const TeskLib::Vector2 pos = ball->getPosition();
    const bool falling = ball->getState() == NolpBall::FALLING;
    NolpStrand* target = nullptr;
    // Walked by index, without a copy (this runs for every loose ball every tick): the only
    // call that may change the list, placeOnStrand, ends the walk.
    for (size_t i = 0; i < mStrands.size(); ++i) {
        NolpStrand* strand = mStrands[i];
        NolpBall* a = strand->getBall1();
        NolpBall* b = strand->getBall2();
        // A falling ball may land on a strand that already has climbers; any other ball needs an
        // empty one.
        if (a == nullptr || b == nullptr || !strand->isWalkable() || strand->isBurning() ||
            !strand->isEnabled() || !(falling || strand->getClimberCount() < 1)) {
            continue;
        }
        const float h = distanceToLine(pos, a->getPosition(), b->getPosition());
        if (h < reach) {
            // With a length of 100 and a reach of 4, the ball must be within 104 of both ends.
            // Near the line but past the ends, the strand is not a jump target either.
            const float limit = strand->getLength() + reach;
            if ((pos - a->getPosition()).length() <= limit &&
                (pos - b->getPosition()).length() <= limit) {
                placeOnStrand(ball, strand);
                return;
            }
            continue;
        }
        // With a range of 0 or less only an eager ball jumps; otherwise walking and standing balls
        // may too.
        const bool mayJump = range <= 0.0f ? eager
                                           : (eager || ball->getState() == NolpBall::WALKING ||
                                              ball->getState() == NolpBall::STANDING);
        if (!mayJump) {
            continue;
        }
        // Once there is a target, a further strand is passed over half the time. Three suitable
        // strands are thus picked with chances 1/4, 1/4 and 1/2.
        if (target != nullptr && (GameServices::random().next() & 1) != 0) {
            continue;
        }
        const TeskLib::Vector2 mid = (a->getPosition() + b->getPosition()) * 0.5f;
        if (!eager && !((pos - mid).length() < range)) {
            continue;
        }
        target = strand;
    }
    // A falling ball that is not eager can have picked an occupied strand above; it may land on
    // one but is not pulled towards it.
    if (target == nullptr || (!eager && target->getClimberCount() > 0)) {
        return;
    }
    const float m = ball->getMass();
    const TeskLib::Vector2 d =
        (target->getBall1()->getPosition() + target->getBall2()->getPosition()) * 0.5f - pos;
    // The push grows with distance up to a cap: 100 away gives 2 times the mass, and from 250 on
    // it stays at 5 times.
    TeskLib::Vector2 f = d * (m / 50.0f);
    if (f.length() > 5.0f * m) {
        f = f.normalized() * (5.0f * m);
    }
    // Applied after the cap, so a strength of 3 can push a falling ball with up to 15 times its
    // mass.
    if (falling) {
        f *= strength;
    }
    ball->addForce(f);
}

void LevelModel::wakeBall(NolpBall* ball) {
    if (ball == nullptr || ball->isDiscovered()) {
        return;
    }
    // Set before the jump; together with the test above it lets a ball jump from waking only once
    // while it stays discovered.
    ball->setDiscovered(true);
    if (ball->getType()->jumponwakeup) {
        // Being eager, the ball ignores the range of 100 when choosing a strand.
        seekStrand(ball, true, 4.0f, 100.0f, 3.0f);
    }
}

// --- distances to the exit ---

NolpBall* LevelModel::findGoalBall() {
    if (LevelExit* exit = getExit()) {
        // Reset first, so that a search that fails leaves no distance from an earlier goal ball
        // behind.
        mExitSuction->setSearchDistance(ExitSuction::NO_SEARCH_DISTANCE);
        NolpBall* nearest[1] = {nullptr};
        if (findClosestBalls(exit->getPosition(), nearest, 1, true, false, -1.0f, nullptr) == 0) {
            return nullptr;
        }
        const float d = (nearest[0]->getPosition() - exit->getPosition()).length();
        // Only the one ball found is considered: if it is undiscovered or too far, there is no
        // goal ball, even if another would qualify.
        if (d < getExitSearchDistance() && nearest[0]->isDiscovered()) {
            mExitSuction->setSearchDistance(d);
            return nearest[0];
        }
        return nullptr;
    }
    // Without an exit the goal is the highest discovered ball that has strands and is
    // strandWalkable. On equal height the one later in mBalls wins, as the walk runs backwards.
    NolpBall* best = nullptr;
    for (int i = int(mBalls.size()) - 1; i >= 0; --i) {
        NolpBall* ball = mBalls[i];
        if (!ball->getType()->strandWalkable || !ball->hasStrands() || !ball->isDiscovered()) {
            continue;
        }
        if (best == nullptr || ball->getPosition().y > best->getPosition().y) {
            best = ball;
        }
    }
    return best;
}

void LevelModel::updateExitDistances() {
    NolpBall* goal = findGoalBall();
    // With no goal ball the old distances stay as they are.
    if (goal == nullptr) {
        return;
    }
    const float a =
        getExit() != nullptr ? (goal->getPosition() - getExit()->getPosition()).length() : 0.0f;
    // While a cursor whistles the goal's distance is not set or spread, but the steps below still
    // run.
    if (!isAnyCursorWhistling()) {
        goal->setDistanceToExit(a);
        goal->propagateStrandDistance(2);
    }
    for (NolpBall* ball : mBalls) {
        // Negative distances are left alone: 240 becomes 340, -1 stays -1. This follows the
        // spreading, so values just set are raised as well.
        if (ball->hasStrands() && ball->getDistanceToExit() >= 0.0f) {
            ball->setDistanceToExit(ball->getDistanceToExit() + 100.0f);
        }
    }
    // An empty list would make the modulo below divide by zero. The two draws may pick the same
    // ball.
    if (!mBalls.empty()) {
        for (int i = 0; i < 2; ++i) {
            mBalls[size_t(GameServices::random().next()) % mBalls.size()]->propagateStrandDistance(
                0);
        }
    }
}
