#include "game/balls/NolpStrand.h"

#include "engine/core/Environment.h"
#include "engine/lib/TeskAssert.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"

#include <algorithm>
#include <cmath>

namespace {

Tesk::Image* imageOrNull(const std::string& id) {
    if (id.empty() || !Tesk::Environment::hasInstance()) {
        return nullptr;
    }
    return Tesk::Environment::getImage(id);
}

// Body::isFixed reads the ODE body's joints: a ball outside any world is fixed only when static.
bool isFixedEnd(PhysTesk::Body* body) {
    return body->getOdeId() != nullptr ? body->isFixed() : body->isStatic();
}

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
    setRenderer(RendererFactory::exists() ? RendererFactory::instance()->getStrandRenderer()
                                          : nullptr);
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
    mClimberCount = 0;
    mStrengthRamp = 1.0f;
    mBurnt = false;
    mBurnProgress = 0.0f;
    mBurningFromSecond = false;
    if (MaterialFactory::exists()) {
        setMaterial(MaterialFactory::instance()->getMaterial("strand"));
    }
}

NolpStrand::NolpStrand(const NolpStrand& other)
    : Spring(other), mDefinition(other.mDefinition), mImage(other.mImage),
      mInactiveImage(other.mInactiveImage), mBurntImage(other.mBurntImage),
      mCarriedBall(other.mCarriedBall), mHighlighted(other.mHighlighted), mKilled(other.mKilled),
      mSolid(other.mSolid), mStress(other.mStress), mOverloadTicks(other.mOverloadTicks),
      mBroken(other.mBroken), mTouched(other.mTouched), mClimberCount(other.mClimberCount),
      mStrengthRamp(other.mStrengthRamp), mBurnt(other.mBurnt), mBurnProgress(other.mBurnProgress),
      mBurningFromSecond(other.mBurningFromSecond) {
}

NolpStrand::~NolpStrand() {
    // The carried ball was used up to make the strand and is never in a world.
    delete mCarriedBall;
}

NolpStrand* NolpStrand::clone(TeskLib::CloneMap* map) {
    NolpStrand* copy = new NolpStrand(*this);
    copy->mCarriedBall = mCarriedBall != nullptr ? mCarriedBall->clone(map) : nullptr;
    return recordCopy(map, copy);
}

void NolpStrand::remap(const TeskLib::CloneMap& map) {
    Spring::remap(map);
    if (mCarriedBall != nullptr) {
        mCarriedBall->remap(map);
    }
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

void NolpStrand::detachBalls() {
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

void NolpStrand::removedFromWorld() {
    Spring::removedFromWorld();
    setEnabled(false);
}

bool NolpStrand::tick() {
    applyForce();
    if (getWorld() == nullptr) {
        return false;
    }
    // Burning and a strand's own collision geometry are not part of this class yet.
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

// Fire on strands. Being built: until then a strand never burns.
void NolpStrand::ignite(bool, NolpBall*) {}
SimpleParticleEffect* NolpStrand::getFireEffect() const {
    return nullptr;
}
