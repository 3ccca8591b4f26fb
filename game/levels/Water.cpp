/*
 * Simulates water as a row of height samples, each with its own vertical speed, and uses that row
 * both as a force region for the physics and as a triangle strip for drawing. The constructors
 * prepare the speeds and the strip, and handleAdd makes the field that handleRemove later takes
 * away. While enabled, tick turns height differences into speeds, moves the inner samples and
 * writes the new heights into the field's copy too. Crossings reported by the field reach splash,
 * which changes only speeds through pushSurface, so the surface itself moves at the next tick.
 */
#include "game/levels/Water.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/TriStrip.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/Body.h"
#include "physics/ForceField.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Share of the height difference that passes between neighbouring samples per tick.
const float COUPLING = 0.05f;
// Sample speeds above this (either way) lose 5 % per tick; slower ones keep moving forever.
const float DAMPED_SPEED = 1.0f;
const float DAMPING = 0.95f;
// Share of a body's clamped vertical speed that is handed to the surface: at the limit of 20 the
// push is 16.
const float SPLASH_PUSH = 0.8f;
const float SPLASH_DEPTH = 0.01f;

// Uniform in [-2, 2), from a gameplay draw: the waves push the bodies.
float randomVelocity() {
    return GameServices::random().unit() * 4.0f - 2.0f;
}

} // namespace

int Water::intervalsForWidth(float width) {
    const float intervals = width / SAMPLE_SPACING;
    // Written so that NaN lands in the first branch.
    if (!(intervals >= 1.0f)) {
        return 1;
    }
    // Compared as floats before the cast, because converting an infinite or too large float to int
    // is undefined.
    if (intervals >= static_cast<float>(MAX_INTERVALS)) {
        return MAX_INTERVALS;
    }
    // Rounds down, so a width of 100 gives 3 intervals of about 33.3 rather than 4 narrower ones.
    return static_cast<int>(intervals);
}

TeskLib::HeightBoundary Water::surfaceFor(float cx, float cy, float width, float height) {
    return TeskLib::HeightBoundary(intervalsForWidth(width), cy + height / 2, cy - height / 2,
                                   cx - width / 2, cx + width / 2);
}

Water::Water(const std::string& id, int fieldType, const TeskLib::Vector2& force,
             const TeskLib::HeightBoundary& surface, uint32_t color, float dampening,
             float rotationalDampening, float depth, bool antigrav)
    : Tesk::SceneObject(id, depth), mFieldType(fieldType), mForce(force), mDampening(dampening),
      mRotationalDampening(rotationalDampening), mSurface(surface), mAntigrav(antigrav),
      mField(nullptr), mColor(color), mEnabled(true), mSplashes(true) {
    randomizeVelocities();
    makeStrip();
}

Water::Water(const Water& other)
    : Tesk::SceneObject(other), mFieldType(other.mFieldType), mForce(other.mForce),
      mDampening(other.mDampening), mRotationalDampening(other.mRotationalDampening),
      mSurface(other.mSurface), mAntigrav(other.mAntigrav), mField(nullptr),
      mVelocities(other.mVelocities), mColor(other.mColor), mEnabled(other.mEnabled),
      mSplashes(other.mSplashes) {
    makeStrip();
}

// The other water's sample speeds are not copied, because the given surface may have a different
// number of samples and there must be one speed for each.
Water::Water(const Water& other, const TeskLib::HeightBoundary& surface)
    : Tesk::SceneObject(other), mFieldType(other.mFieldType), mForce(other.mForce),
      mDampening(other.mDampening), mRotationalDampening(other.mRotationalDampening),
      mSurface(surface), mAntigrav(other.mAntigrav), mField(nullptr), mColor(other.mColor),
      mEnabled(other.mEnabled), mSplashes(other.mSplashes) {
    randomizeVelocities();
    makeStrip();
}

Water::~Water() {
    // The scene takes every object out (handleRemove) before deleting it.
    TESK_ASSERT(mField == nullptr);
}

void Water::randomizeVelocities() {
    mVelocities.resize(static_cast<size_t>(mSurface.getNumHeights()));
    for (float& velocity : mVelocities) {
        velocity = randomVelocity();
    }
}

// Needs mSurface to be set, since the strip gets two vertices per sample. Without an environment
// the strip stays null and draw does nothing, while the simulation still runs.
void Water::makeStrip() {
    if (Tesk::Environment::exists()) {
        mStrip.reset(Tesk::Environment::instance()->createTriStrip(2 * mSurface.getNumHeights()));
    }
    if (mStrip) {
        mStrip->setColor(mColor);
    }
}

Water* Water::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Water(*this));
}

void Water::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
}

// Also null when the field's boundary is of another type; tick then moves only the water's own
// surface.
TeskLib::HeightBoundary* Water::fieldRegion() const {
    if (mField == nullptr) {
        return nullptr;
    }
    // The field keeps its own copy of the surface, made in handleAdd from a HeightBoundary,
    // and only reads it; the water is its one writer.
    const auto* region = dynamic_cast<const TeskLib::HeightBoundary*>(mField->getBoundary());
    return const_cast<TeskLib::HeightBoundary*>(region);
}

void Water::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    if (world == nullptr) {
        return;
    }
    auto* field = new PhysTesk::LinearForceField(mFieldType, mForce, &mSurface, mDampening,
                                                 mRotationalDampening);
    field->setAntigrav(mAntigrav);
    field->setListener(this);
    field->setCloneable(false);
    // setEnabled may have been called while there was no field, so the remembered state is applied
    // here.
    field->setEnabled(mEnabled);
    if (!world->addForceField(field, nullptr)) {
        TeskLib::logLine(
            "WARNING: Water: the physics world has no room for the field of water '%s'; it "
            "pushes nothing\n",
            mId.c_str());
        // The world did not take the field, so it is still owned here. mField stays null, and the
        // other methods then treat the water as having no field.
        delete field;
        return;
    }
    mField = field;
}

void Water::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    if (mField == nullptr) {
        return;
    }
    // The field must leave the world before it is deleted, or the world would keep a dangling
    // pointer and delete it again on its own destruction.
    PhysTesk::World* world = mField->getWorld();
    if (world != nullptr) {
        world->removeForceField(mField);
    }
    delete mField;
    mField = nullptr;
}

void Water::bodyEntered(PhysTesk::ForceField*, PhysTesk::Body* body) {
    splash(body);
}

// Handled like entering: the sign of the body's vertical speed alone decides whether the surface
// is pushed up or down.
void Water::bodyLeft(PhysTesk::ForceField*, PhysTesk::Body* body) {
    splash(body);
}

void Water::setEnabled(bool enabled) {
    if (mField != nullptr) {
        mField->setEnabled(enabled);
    }
    mEnabled = enabled;
}

void Water::raiseSurface(float amount) {
    for (int i = 0; i < mSurface.getNumHeights(); ++i) {
        mSurface.setHeight(i, mSurface.getHeight(i) + amount);
    }
}

float Water::getVelocity(int i) const {
    TESK_ASSERT(i >= 0 && i < static_cast<int>(mVelocities.size()));
    return mVelocities[static_cast<size_t>(i)];
}

void Water::setVelocity(int i, float velocity) {
    TESK_ASSERT(i >= 0 && i < static_cast<int>(mVelocities.size()));
    mVelocities[static_cast<size_t>(i)] = velocity;
}

void Water::splash(PhysTesk::Body* body) {
    if (body == nullptr) {
        return;
    }
    const float v = body->getLinearVelocity().y;
    // The sign is kept for the push and m is the size for the particles: v = -35 gives s = -20 and
    // m = 20.
    const float s = std::max(-MAX_SPLASH_SPEED, std::min(MAX_SPLASH_SPEED, v));
    const float m = std::fabs(s);
    const float x = body->getPosition().x;
    if (mSplashes && (std::fabs(v) > MAX_SPLASH_SPEED || m >= MIN_SPLASH_PARTICLE_SPEED) &&
        EffectsFactory::exists()) {
        Tesk::Scene* target = mScene;
        if (GameServices::exists() && GameServices::instance()->getCurrentLevelModel() != nullptr &&
            GameServices::instance()->getCurrentLevelModel()->getScene() != nullptr) {
            target = GameServices::instance()->getCurrentLevelModel()->getScene();
        }
        if (target != nullptr) {
            const float y = mSurface.getHeight(mSurface.getIndex(x));
            Effect* effect = EffectsFactory::instance()->createEffect("", "splash", SPLASH_DEPTH);
            effect->setPosition(x, y);
            if (auto* particles = dynamic_cast<SimpleParticleEffect*>(effect)) {
                // Faster crossings throw more and quicker particles: m = 10 gives 20 particles
                // with speeds from 5 to 8.
                particles->setInitialCount(static_cast<int>(2.0f * m));
                if (ParticleTemplate* first = particles->getParticleTemplate(0)) {
                    first->setSpeedRange(0.5f * m, 0.8f * m);
                }
                particles->setColor(mColor);
            }
            effect->setTransient(true);
            target->addObject(effect);
        }
    }
    if (s != 0.0f) {
        pushSurface(x, SPLASH_PUSH * s);
    }
}

// Away from the edges the three changes add up to zero, so a push adds no net speed: -8 gives -8
// at the sample and +4 at each of the two others. Near an edge, a side without a sample two steps
// away is left out.
void Water::pushSurface(float x, float amount) {
    const int count = static_cast<int>(mVelocities.size());
    const int i = mSurface.getIndex(x);
    mVelocities[static_cast<size_t>(i)] += amount;
    if (i > 1) {
        mVelocities[static_cast<size_t>(i - 2)] -= 0.5f * amount;
    }
    if (i < count - 2) {
        mVelocities[static_cast<size_t>(i + 2)] -= 0.5f * amount;
    }
}

bool Water::tick() {
    Tesk::SceneObject::tick();
    if (!mEnabled) {
        return false;
    }
    if (mField != nullptr) {
        mField->setListener(this);
    }
    const int count = static_cast<int>(mVelocities.size());
    // Each pair pulls together: heights 10 and 14 give w = 0.2, added to the lower sample's speed
    // and taken from the higher one's. This pass finishes before any height changes, so every
    // difference is measured on the same surface.
    for (int k = 0; k + 1 < count; ++k) {
        const float w = (mSurface.getHeight(k + 1) - mSurface.getHeight(k)) * COUPLING;
        mVelocities[static_cast<size_t>(k)] += w;
        mVelocities[static_cast<size_t>(k + 1)] -= w;
    }
    TeskLib::HeightBoundary* region = fieldRegion();
    // Leaves out the first and last sample, which hold the surface's ends in place. With only two
    // samples the loop does not run and the water stays flat.
    for (int j = count - 2; j >= 1; --j) {
        float& velocity = mVelocities[static_cast<size_t>(j)];
        const float height = mSurface.getHeight(j) + velocity;
        mSurface.setHeight(j, height);
        // The region is a separate object, so the index is checked against its own sample count.
        if (region != nullptr && j < region->getNumHeights()) {
            region->setHeight(j, height);
        }
        // Damped after the move: a speed of 2 shifts the sample by 2 and then drops to 1.9.
        if (std::fabs(velocity) > DAMPED_SPEED) {
            velocity *= DAMPING;
        }
    }
    return false;
}

void Water::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (!mEnabled || mStrip == nullptr || graphics == nullptr) {
        return;
    }
    if (usesCamera() && camera == nullptr) {
        return;
    }
    // The camera is dereferenced only when usesCamera() holds, and the check above has already
    // ruled out a null camera for that case.
    auto toScreen = [&](float x, float y) {
        const TeskLib::Vector2 point(x, y);
        return usesCamera() ? camera->worldToScreen(point, mDepth) : point;
    };
    graphics->setColor(mColor);
    const float z = graphics->getZ();
    const float bottom = toScreen(0.0f, mSurface.getBottom()).y;
    for (int i = 0; i < mSurface.getNumHeights(); ++i) {
        const TeskLib::Vector2 p = toScreen(mSurface.getX(i), mSurface.getHeight(i));
        // Even vertices lie on the bottom and odd ones on the surface, so each pair of
        // neighbouring samples spans a quad of two triangles.
        mStrip->setPosition(2 * i, p.x, bottom, z);
        mStrip->setPosition(2 * i + 1, p.x, p.y, z);
    }
    // The previous state is saved and put back after the strip, so that later drawing is not
    // affected.
    const bool zWrite = graphics->isZWriteEnabled();
    graphics->setZWriteEnabled(false);
    graphics->drawTriStrip(mStrip.get());
    graphics->setZWriteEnabled(zWrite);
}
