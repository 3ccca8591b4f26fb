#include "game/balls/NolpStrand.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/GameServices.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>

namespace {

Tesk::Image* imageOrNull(const std::string& id) {
    if (id.empty() || !Tesk::Environment::exists()) {
        return nullptr;
    }
    return Tesk::Environment::getImage(id);
}

// Body::isFixed reads the ODE body's joints: a ball outside any world is fixed only when static.
bool isFixedEnd(PhysTesk::Body* body) {
    return body->getOdeId() != nullptr ? body->isFixed() : body->isStatic();
}

// The collision filter of a solid strand's box: its own category, and it meets level geometry.
constexpr unsigned long SOLID_CATEGORY = 512;
constexpr unsigned long SOLID_COLLIDE = 224;
// The width of a solid strand's box across the strand.
constexpr float SOLID_WIDTH = 10.0f;
// The angle of a vertical strand.
constexpr float QUARTER_TURN = 1.57079632679489662f;

} // namespace

NolpStrand::NolpStrand(const BallTemplate* definition, NolpBall* first, NolpBall* second)
    : Spring("", first, second, definition->strandDampFac, 0.0f, definition->strandSpringConstMax,
             definition->strandType == BallTemplate::STRAND_ROPE ? 0.0f
                                                                 : definition->strandSpringConstMax,
             definition->strandMaxForce),
      mDefinition(definition) {
    init();
    setLength((second->getPosition() - first->getPosition()).length());
    first->addStrand(this);
    second->addStrand(this);
}

NolpStrand::NolpStrand(const BallTemplate* definition, NolpBall* first, NolpBall* second,
                       float springConstant, float length)
    : Spring("", first, second, definition->strandDampFac, 0.0f, springConstant,
             definition->strandType == BallTemplate::STRAND_ROPE ? 0.0f : springConstant,
             definition->strandMaxForce),
      mDefinition(definition) {
    init();
    setLength(length);
    first->addStrand(this);
    second->addStrand(this);
}

void NolpStrand::init() {
    setRenderer(RendererFactory::instance()->getStrandRenderer());
    mImage = imageOrNull(mDefinition->strandImage);
    mInactiveImage = imageOrNull(mDefinition->strandInactiveImage);
    mBurntImage = imageOrNull(mDefinition->strandBurntImage);
    mCarriedBall = nullptr;
    mHighlighted = false;
    mKilled = false;
    mSolid = false;
    mStress = 0.0f;
    mOverloadTicks = 0;
    mBroken = false;
    mTouched = false;
    mClimbers.clear();
    mStrengthRamp = 1.0f;
    mBurnt = false;
    mBurnProgress = 0.0f;
    mBurningFromSecond = false;
    mFireEffect = nullptr;
    if (MaterialFactory::exists()) {
        setMaterial(MaterialFactory::instance()->getMaterial("strand"));
    }
}

NolpStrand::NolpStrand(const NolpStrand& other)
    : Spring(other), mDefinition(other.mDefinition), mImage(other.mImage),
      mInactiveImage(other.mInactiveImage), mBurntImage(other.mBurntImage),
      mCarriedBall(other.mCarriedBall), mHighlighted(other.mHighlighted), mKilled(other.mKilled),
      mSolid(other.mSolid), mStress(other.mStress), mOverloadTicks(other.mOverloadTicks),
      mBroken(other.mBroken), mTouched(other.mTouched), mStrengthRamp(other.mStrengthRamp),
      mBurnt(other.mBurnt), mBurnProgress(other.mBurnProgress),
      mBurningFromSecond(other.mBurningFromSecond),
      mFireEffect(other.mFireEffect != nullptr ? other.mFireEffect->clone(nullptr) : nullptr) {
    // A copy starts without geometry: a solid copy makes its box when it is added to a world.
    dropGeometry();
}

NolpStrand::~NolpStrand() {
    // The level detaches a strand before deleting it; whatever still points here (a strand
    // deleted with its world, or by a path that skipped detachBalls) is unhooked without being
    // moved: the balls may be on their way out too.
    std::vector<NolpBall*> climbers;
    climbers.swap(mClimbers);
    for (NolpBall* climber : climbers) {
        climber->forgetClimbedStrand(this);
    }
    for (NolpBall* end : {getBall1(), getBall2()}) {
        if (end != nullptr) {
            end->forgetStrand(this);
        }
    }
    mBody0 = nullptr;
    mBody1 = nullptr;
    // The carried ball was used up to make the strand and is never in a world.
    delete mCarriedBall;
    delete mFireEffect;
}

NolpStrand* NolpStrand::clone(TeskLib::CloneMap* map) {
    NolpStrand* copy = new NolpStrand(*this);
    copy->mCarriedBall = mCarriedBall != nullptr ? mCarriedBall->clone(map) : nullptr;
    return recordCopy(map, copy);
}

void NolpStrand::remap(const TeskLib::CloneMap& map) {
    Spring::remap(map);
    if (mCarriedBall != nullptr) {
        // Its own remap re-points its motor too.
        mCarriedBall->remap(map);
    }
    if (mFireEffect != nullptr) {
        mFireEffect->remap(map);
    }
}

void NolpStrand::destroy(NolpStrand* strand) {
    if (strand->isInWorld()) {
        strand->getWorld()->remove(strand);
    }
    strand->detachBalls();
    delete strand;
}

NolpBall* NolpStrand::getBall1() const {
    return static_cast<NolpBall*>(mBody0);
}

NolpBall* NolpStrand::getBall2() const {
    return static_cast<NolpBall*>(mBody1);
}

NolpBall* NolpStrand::getOtherBall(const NolpBall* ball) const {
    return ball == getBall1() ? getBall2() : getBall1();
}

void NolpStrand::dropClimbers() {
    // Each fall takes the ball off the list; a copy, as the list shrinks under the walk.
    const std::vector<NolpBall*> climbers(mClimbers);
    for (NolpBall* climber : climbers) {
        climber->fallOffStrand(this);
    }
    TESK_ASSERT(mClimbers.empty());
}

void NolpStrand::addClimber(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (std::find(mClimbers.begin(), mClimbers.end(), ball) == mClimbers.end()) {
        mClimbers.push_back(ball);
    }
}

void NolpStrand::removeClimber(NolpBall* ball) {
    if (ball != nullptr) {
        ball->fallOffStrand(this);
    }
}

void NolpStrand::eraseClimber(const NolpBall* ball) {
    auto it = std::find(mClimbers.begin(), mClimbers.end(), ball);
    if (it != mClimbers.end()) {
        mClimbers.erase(it);
    }
}

void NolpStrand::forgetBall(const NolpBall* ball) {
    if (mBody0 == ball || mBody1 == ball) {
        setEnabled(false);
    }
    if (mBody0 == ball) {
        mBody0 = nullptr;
    }
    if (mBody1 == ball) {
        mBody1 = nullptr;
    }
    eraseClimber(ball);
}

void NolpStrand::detachBalls() {
    dropClimbers();
    NolpBall* first = getBall1();
    NolpBall* second = getBall2();
    if (first != nullptr) {
        first->removeStrand(this);
    }
    if (second != nullptr) {
        second->removeStrand(this);
    }
    mBody0 = nullptr;
    mBody1 = nullptr;
}

bool NolpStrand::isWalkable() const {
    return mDefinition->strandWalkable;
}

bool NolpStrand::canBurn() const {
    return !mDefinition->strandBurntImage.empty() && mDefinition->strandBurnSpeed > 0.0f;
}

void NolpStrand::setLength(float length) {
    setRestLength(length);
    float span = static_cast<float>(mDefinition->strandMaxLen2 - mDefinition->strandMinLen);
    // With no span between the two lengths (both unset by default) every length counts as
    // short: the strand keeps its maximum stiffness instead of a NaN.
    float t = span != 0.0f ? (length - mDefinition->strandMinLen) / span : 0.0f;
    t = std::isfinite(t) ? std::min(1.0f, std::max(0.0f, t)) : 0.0f;
    float k = mDefinition->strandSpringConstMax +
              (mDefinition->strandSpringConstMin - mDefinition->strandSpringConstMax) * t;
    setStretchConstant(k);
    setCompressConstant(mDefinition->strandType == BallTemplate::STRAND_ROPE ? 0.0f : k);
}

float NolpStrand::getLengthRatio() {
    float span = static_cast<float>(mDefinition->strandMaxLen2 - mDefinition->strandMinLen);
    return span != 0.0f ? (getLength() - mDefinition->strandMinLen) / span : 0.0f;
}

Tesk::Image* NolpStrand::getCurrentImage() {
    return isEnabled() ? mImage : mInactiveImage;
}

void NolpStrand::touchedBy(PhysTesk::Body* body) {
    if (body != nullptr && body->isContactsEnabled()) {
        mTouched = true;
    }
}

float NolpStrand::applyForce() {
    if (mDefinition->strandType == BallTemplate::STRAND_RIGID || mBody0 == nullptr ||
        mBody1 == nullptr || (isFixedEnd(mBody0) && isFixedEnd(mBody1))) {
        return 0.0f;
    }
    float force = Spring::applyForce();
    float max = getMaxForce();
    mStress = force > 0.0f && max != 0.0f ? force / max : 0.0f;
    if (force >= max) {
        ++mOverloadTicks;
        if (mOverloadTicks > MAX_OVERLOAD_TICKS) {
            mBroken = true;
        }
    } else {
        mOverloadTicks = 0;
    }
    return force;
}

void NolpStrand::addedToWorld(PhysTesk::World* world) {
    if (mSolid && getGeomCount() == 0) {
        // A unit box of mass 1: ODE needs mass for the body; followBalls sizes the box.
        addRectangleGeom(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        setCategoryBits(SOLID_CATEGORY);
        setCollideBits(SOLID_COLLIDE);
    }
    Spring::addedToWorld(world);
    // Without an ODE body Body's addForce drops every force, as this class's always does.
    declareForcesAsBody(getOdeId() == nullptr);
    if (getOdeId() != nullptr) {
        followBalls();
    }
}

void NolpStrand::removedFromWorld() {
    Spring::removedFromWorld();
    dropGeometry();
    setEnabled(false);
    declareForcesAsBody(getOdeId() == nullptr);
}

void NolpStrand::dropGeometry() {
    while (getGeomCount() > 0) {
        removeGeom(getGeomCount() - 1);
    }
    dMass none;
    dMassSetZero(&none);
    replaceMass(none);
}

void NolpStrand::followBalls() {
    if (getOdeId() == nullptr || getGeomCount() == 0 || mBody0 == nullptr || mBody1 == nullptr) {
        return;
    }
    const TeskLib::Vector2 p1 = mBody0->getPosition();
    const TeskLib::Vector2 p2 = mBody1->getPosition();
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // ODE refuses a box without length (and one of NaN size).
    if (!(length > 0.0f) || !std::isfinite(length)) {
        length = 1.0f;
    }
    dGeomBoxSetLengths(getGeom(0), length, SOLID_WIDTH, 1.0f);
    const float angle = dx != 0.0f ? std::atan(dy / dx) : QUARTER_TURN;
    setRotation(std::isfinite(angle) ? angle : 0.0f);
    const TeskLib::Vector2 middle((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f);
    if (std::isfinite(middle.x) && std::isfinite(middle.y)) {
        setPosition(middle.x, middle.y);
    }
    setLinearVelocity(0.0f, 0.0f);
}

bool NolpStrand::tick() {
    applyForce();
    if (getWorld() == nullptr) {
        return false;
    }
    if (mFireEffect != nullptr) {
        burn();
    }
    followBalls();
    if (mStrengthRamp < 1.0f && isEnabled()) {
        mStrengthRamp =
            mStrengthRamp > 0.99f ? 1.0f : mStrengthRamp + (1.0f - mStrengthRamp) * 0.03f;
    }
    float rest = getRestLength();
    float grow = mDefinition->strandMinLen - rest;
    if (grow > 0.0f && grow < 1.0f) {
        setLength(static_cast<float>(mDefinition->strandMinLen));
        rest = getRestLength();
    } else if (grow >= 1.0f) {
        setLength(rest + std::min(grow * 0.02f, 0.5f));
        rest = getRestLength();
    }
    if (mCarriedBall != nullptr) {
        return false;
    }
    float shrink = rest - mDefinition->strandShrinkLen;
    if (shrink > 0.0f && shrink < 1.0f) {
        setLength(static_cast<float>(mDefinition->strandShrinkLen));
    } else if (shrink >= 1.0f) {
        setLength(rest - std::min(shrink * 0.02f, 0.5f));
    }
    return false;
}

void NolpStrand::ignite(bool on, NolpBall* fromBall) {
    if (on == (mFireEffect != nullptr) || (on && mBurnt) || !canBurn()) {
        return;
    }
    if (!on) {
        mFireEffect->setEmitting(false);
        return;
    }
    const std::string& name = mDefinition->strandFireParticles;
    mFireEffect = EffectsFactory::instance()->createEmitter("", name, 0.0f);
    if (mFireEffect == nullptr) {
        TeskLib::logLine("WARNING: NolpStrand::ignite: ball type \"%.64s\" names no particle "
                         "effect \"%.64s\" for its strand fire; the strand does not burn\n",
                         mDefinition->name.c_str(), name.c_str());
        return;
    }
    mBurningFromSecond = fromBall != nullptr && fromBall == getBall2();
    mBurnProgress = mBurningFromSecond ? 1.0f : 0.0f;
    // Where the fire starts, so that the first particles do not appear at the origin.
    NolpBall* start = mBurningFromSecond ? getBall2() : getBall1();
    if (start != nullptr) {
        mFireEffect->setPosition(start->getPosition());
    }
}

void NolpStrand::burn() {
    const bool finished = mFireEffect->tick();
    if (!mFireEffect->isEmitting()) {
        // Put out, or arrived: the particles fade, then the effect goes. A burnt strand keeps its
        // fading fire until the last particle is gone.
        if (finished) {
            delete mFireEffect;
            mFireEffect = nullptr;
        }
        return;
    }
    NolpBall* first = getBall1();
    NolpBall* second = getBall2();
    if (first == nullptr || second == nullptr) {
        return;
    }
    const float direction = mBurningFromSecond ? -1.0f : 1.0f;
    const float timeScale =
        GameServices::exists() ? GameServices::instance()->getTimeScale() : 1.0f;
    const float length = getLength();
    // A strand without length (or of a length that is not a number) is crossed at once.
    float progress =
        length > 0.0f && std::isfinite(length)
            ? (direction * mDefinition->strandBurnSpeed * timeScale + length * mBurnProgress) /
                  length
            : direction;
    if (!std::isfinite(progress)) {
        progress = direction;
    }
    if (progress <= 0.0f || progress >= 1.0f) {
        NolpBall* reached = mBurningFromSecond ? first : second;
        mBurnProgress = mBurningFromSecond ? 0.0f : 1.0f;
        mFireEffect->setEmitting(false);
        mBurnt = true;
        reached->setOnFire(true);
        return;
    }
    mBurnProgress = progress;
    const TeskLib::Vector2 p1 = first->getPosition();
    const TeskLib::Vector2 p2 = second->getPosition();
    mFireEffect->setPosition(p1.x + (p2.x - p1.x) * progress, p1.y + (p2.y - p1.y) * progress);
}

SimpleParticleEffect* NolpStrand::getFireEffect() const {
    return mFireEffect;
}
