// LevelModel: the contact rules. Contacts are decided inside the world's collision pass and only
// recorded there; their consequences run in postCollision, after the pass.
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/balls/BallSoundEvents.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelSounds.h"
#include "game/levels/SweepGeom.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const unsigned long kBallBits = 0x41F;
// This mask contains kExplosionBits (0x19E0 includes 0x1000), so an explosion also passes
// isGeometry. Code that tells the two apart has to ask isExplosion first, as collision does.
const unsigned long kGeometryBits = 0x19E0;
const unsigned long kStrandBits = 0x200;
const unsigned long kExplosionBits = 0x1000;
const unsigned long kSweepBits = 0x2000;
// Bump and impact sounds start above this relative speed and are loudest 9.5 above it.
const float kSoundSpeed = 0.5f;
const float kSoundSpan = 9.5f;

bool isBall(PhysTesk::Body* body) {
    return (body->getCategoryBits() & kBallBits) != 0;
}
bool isGeometry(PhysTesk::Body* body) {
    return (body->getCategoryBits() & kGeometryBits) != 0;
}
bool isStrand(PhysTesk::Body* body) {
    return (body->getCategoryBits() & kStrandBits) != 0;
}
bool isExplosion(PhysTesk::Body* body) {
    return (body->getCategoryBits() & kExplosionBits) != 0;
}
bool isSweep(PhysTesk::Body* body) {
    return (body->getCategoryBits() & kSweepBits) != 0;
}

// Without game services the clock reads 0.
float gameTime() {
    return GameServices::exists() ? GameServices::instance()->getGameTime() : 0.0f;
}

// A ball that is asleep and static: not discovered yet, of a staticwhensleeping type.
bool sleepsStatic(NolpBall* ball) {
    return !ball->isDiscovered() && ball->getType()->staticwhensleeping;
}

// Zero means that the first geom is missing or not a sphere, and explosionContact then ignores the
// contact.
float sphereRadius(PhysTesk::Body* body) {
    if (body->getGeomCount() < 1) {
        return 0.0f;
    }
    // An explosion's circle sits at its centre, so it is never wrapped in a transform.
    dGeomID geom = body->getGeom(0);
    return geom != nullptr && dGeomGetClass(geom) == dSphereClass
               ? static_cast<float>(dGeomSphereGetRadius(geom))
               : 0.0f;
}

// Velocity of the body at a world point, which includes the part due to its spin. A body without
// an ODE body counts as at rest.
TeskLib::Vector2 pointVelocity(PhysTesk::Body* body, const TeskLib::Vector2& point) {
    if (body->getOdeId() == nullptr) {
        return TeskLib::Vector2();
    }
    dVector3 v;
    dBodyGetPointVel(body->getOdeId(), point.x, point.y, 0, v);
    return TeskLib::Vector2(float(v[0]), float(v[1]));
}

} // namespace

// The result says whether the contact is kept: false lets the two bodies pass through each other.
// Recording is decided separately, so a contact can be dropped and still have consequences
// (strands, sweeps), or be kept and have none.
bool LevelModel::collision(PhysTesk::World* world, PhysTesk::Body* body1, PhysTesk::Body* body2,
                           const TeskLib::Vector2& position, const TeskLib::Vector2& normal,
                           float depth) {
    if (body1 == nullptr || body2 == nullptr) {
        return true;
    }
    // Explosions are the exception to recording: their force and any shattering are applied right
    // here, during the pass. The test must come before the geometry branches, because explosion
    // bodies also match the geometry mask.
    if (isExplosion(body1) || isExplosion(body2)) {
        explosionContact(world, body1, body2, normal, depth);
        return false;
    }
    // The bodies start in the order given. The mixed branches below reorder them so that
    // postCollision can rely on fixed roles: ball, strand or sweep body each have their own slot.
    CollisionEvent event{0, world, body1, body2, normal, position, depth};
    bool keep = true;
    bool record = false;
    if (isBall(body1) && isBall(body2)) {
        NolpBall* a = dynamic_cast<NolpBall*>(body1);
        NolpBall* b = dynamic_cast<NolpBall*>(body2);
        // A body with ball bits that is not a NolpBall collides normally but triggers no rule.
        if (a == nullptr || b == nullptr) {
            return true;
        }
        if (body1->isFixed() && body2->isFixed()) {
            return false;
        }
        // Each veto returns before the event is recorded, so a vetoed pair makes no sound and
        // spreads no fire either.
        if (exitVetoesBallContact(world, a, b)) {
            return false;
        }
        // Only a mixed pair is dropped here: two static sleepers, or two balls that are not, go on
        // to the next test.
        if (sleepsStatic(a) != sleepsStatic(b) || isDragShove(a, b)) {
            return false;
        }
        event.kind = CollisionEvent::BALLS;
        record = true;
    } else if (isBall(body1) || isBall(body2)) {
        PhysTesk::Body* other = isBall(body1) ? body2 : body1;
        NolpBall* ball = dynamic_cast<NolpBall*>(isBall(body1) ? body1 : body2);
        if (ball == nullptr || !isGeometry(other)) {
            return true;
        }
        // A ball does not collide with the body it is stuck to, and no event means that the host's
        // properties, such as "deadly", don't act on it.
        if (ball->getHostBody() == other) {
            return false;
        }
        event.kind = CollisionEvent::BALL_GEOM;
        event.a = ball;
        event.b = other;
        record = true;
    } else if (isGeometry(body1) && isGeometry(body2)) {
        event.kind = CollisionEvent::GEOM_GEOM;
        record = true;
    } else if ((isGeometry(body1) && isStrand(body2)) || (isStrand(body1) && isGeometry(body2))) {
        event.kind = CollisionEvent::GEOM_STRAND;
        event.a = isGeometry(body1) ? body1 : body2;
        event.b = isGeometry(body1) ? body2 : body1;
        // Strands never push against geometry; the touch is only noted. The cast on the next line
        // is what lets strandTouchedGeometry use a static_cast.
        keep = false;
        record = dynamic_cast<NolpStrand*>(event.b) != nullptr;
    } else if ((isSweep(body1) && isGeometry(body2) && body2->isContactsEnabled()) ||
               (isSweep(body2) && isGeometry(body1) && body1->isContactsEnabled())) {
        event.kind = CollisionEvent::SWEEP_GEOM;
        event.a = isSweep(body1) ? body1 : body2;
        event.b = isSweep(body1) ? body2 : body1;
        // A sweep body only detects. The type check here backs the static_cast in postCollision.
        keep = false;
        record = dynamic_cast<SweepGeom*>(event.a) != nullptr;
    }
    // During a trial pass only strand contacts are recorded, so a trial moves no ball state, plays
    // no contact sound and marks no sweep hit.
    if (record && (!mTrialPass || event.kind == CollisionEvent::GEOM_STRAND)) {
        mCollisionEvents.push_back(event);
    }
    return keep;
}

bool LevelModel::isDragShove(NolpBall* a, NolpBall* b) const {
    const bool aDragged = a->getState() == NolpBall::DRAGGING;
    const bool bDragged = b->getState() == NolpBall::DRAGGING;
    // Both dragged or neither dragged is an ordinary contact.
    if (aDragged == bDragged) {
        return false;
    }
    NolpBall* dragged = aDragged ? a : b;
    NolpBall* other = aDragged ? b : a;
    // A stacking ball in the hand ignores a ball moving faster than 10, so that contact is
    // dropped.
    return dragged->getType()->stacking && other->getLinearVelocity().length() > 10.0f;
}

void LevelModel::postCollision(PhysTesk::World*) {
    // The events are taken out first: a rule below may start a pass of its own (the trial).
    // Two buffers take turns so that neither loses its capacity from tick to tick; a nested
    // pass finds the spare one taken and makes its own.
    std::vector<CollisionEvent> events = std::move(mSpareCollisionEvents);
    // A moved-from vector has no guaranteed content, so both buffers are cleared before use. After
    // the swap, contacts recorded while the rules run land in an empty mCollisionEvents rather
    // than in the list being walked.
    mSpareCollisionEvents.clear();
    events.clear();
    events.swap(mCollisionEvents);
    // Strand events go first, then killed strands are removed, and only then do the ball rules
    // run. ballTouchedGeometry therefore asks hasEnabledStrand after the removals of this tick.
    for (const CollisionEvent& event : events) {
        if (event.kind == CollisionEvent::GEOM_STRAND) {
            strandTouchedGeometry(event);
        } else if (event.kind == CollisionEvent::SWEEP_GEOM && !mTrialPass) {
            // Only marked: the ball is let go after the step (setSweepGeometry).
            static_cast<SweepGeom*>(event.a)->markHit();
        }
    }
    // Walking backwards keeps the remaining indices valid after a removal. The bound is tested
    // again in case one removal shrinks the list by more than one entry.
    for (size_t i = mStrands.size(); i-- > 0;) {
        if (i < mStrands.size() && mStrands[i]->isKilled()) {
            removeStrand(mStrands[i], true, true);
        }
    }
    for (const CollisionEvent& event : events) {
        switch (event.kind) {
        case CollisionEvent::BALL_GEOM:
            ballTouchedGeometry(static_cast<NolpBall*>(event.a), event.b);
            break;
        case CollisionEvent::GEOM_GEOM:
            checkGeomKiller(event);
            break;
        case CollisionEvent::BALLS:
            ballsTouched(event);
            break;
        default:
            break;
        }
    }
    // Clearing keeps the capacity, which the spare buffer carries into the next tick.
    events.clear();
    mSpareCollisionEvents = std::move(events);
}

void LevelModel::strandTouchedGeometry(const CollisionEvent& event) {
    NolpStrand* strand = static_cast<NolpStrand*>(event.b);
    // The strand is told of the touch even in a trial pass or while disabled. Past the return
    // below, an enabled strand can be marked as killed; postCollision removes it later.
    strand->touchedBy(event.a);
    if (mTrialPass || !strand->isEnabled()) {
        return;
    }
    const bool invulnerable =
        strand->getDefinition() != nullptr && strand->getDefinition()->invulnerable;
    // "deadly" kills any enabled strand, while "mostlydeadly" spares the invulnerable ones. A
    // strand without a definition counts as vulnerable.
    if (event.a->hasProperty("deadly") || (event.a->hasProperty("mostlydeadly") && !invulnerable)) {
        strand->setKilled(true);
    }
}

void LevelModel::ballTouchedGeometry(NolpBall* ball, PhysTesk::Body* geometry) {
    if (ball->getState() == NolpBall::DYING) {
        return;
    }
    // A detached ball that is still in a hand and touches geometry loses its detachment strand and
    // is picked up properly by the same cursor.
    if (ball->getState() == NolpBall::DETACHED) {
        for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
            if (mHand->getHeldBall(cursor) == ball) {
                mHand->removeDetachmentStrand(cursor);
                mHand->pickUpBall(cursor, ball, true);
            }
        }
    }
    TeskLib::Vector2 v = ball->getLinearVelocity();
    if (geometry != nullptr) {
        // Speed is taken relative to the geometry, so a ball riding along on a moving body makes
        // no impact sound.
        v = v - geometry->getLinearVelocity();
    }
    // At a relative speed of 5.25 the volume is (5.25 - 0.5) / 9.5 = 0.5; from 10 upwards it stays
    // at 1.
    if (v.length() > kSoundSpeed) {
        ball->playSound(BallSoundEvents::COLLIDEGEOM, true,
                        std::min(1.0f, (v.length() - kSoundSpeed) / kSoundSpan));
    }
    if (geometry == nullptr) {
        return;
    }
    bool held = false;
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        held = held || mHand->getHeldBall(cursor) == ball || mHand->getHeldBall(cursor) == geometry;
    }
    // Held and static balls have had their sound by now, but they skip the state changes and the
    // deadly rules below.
    if (isBall(geometry) || held || ball->isStatic()) {
        return;
    }
    // Tank balls keep their state, yet still go on to the deadly tests.
    if (ball->getState() != NolpBall::TANK) {
        if (ball->hasEnabledStrand()) {
            if (geometry->hasProperty("detaching")) {
                detachFromStructure(ball, true);
            }
        } else if (!ball->hasHostBody()) {
            // "unwalkable" wins when a body carries both properties. Geometry with contacts
            // disabled changes neither state.
            if (geometry->isContactsEnabled() && geometry->hasProperty("unwalkable")) {
                ball->setState(NolpBall::STANDING);
            } else if (geometry->isContactsEnabled() && geometry->hasProperty("walkable") &&
                       !ball->isWalking()) {
                ball->setState(NolpBall::WALKING);
            }
            // The state is read again because the lines above may just have changed it: a falling
            // ball that starts walking on this contact can still be popped by it.
            const int state = ball->getState();
            if (geometry->hasProperty("ballbuster") &&
                (state == NolpBall::WALKING || state == NolpBall::FALLING ||
                 state == NolpBall::STANDING)) {
                ball->pop(false);
            }
        } else if (geometry->hasProperty("detaching")) {
            ball->stickTo(nullptr, nullptr);
        }
    }
    // An invulnerable ball passes this test but not the next one, since "deadly" makes no
    // exception.
    if (geometry->hasProperty("mostlydeadly") && !ball->isInvulnerable()) {
        // DYING is the fallback for a ball that pop refuses. The return keeps a body with both
        // properties from popping the ball twice.
        if (!ball->pop(true)) {
            ball->setState(NolpBall::DYING);
        }
        return;
    }
    if (geometry->hasProperty("deadly") && !ball->pop(true)) {
        ball->setState(NolpBall::DYING);
    }
}

// At most one body shatters per contact, and static geometry is spared. If both carry
// "geomkiller", event.b goes unless it is static, and then event.a is tried.
void LevelModel::checkGeomKiller(const CollisionEvent& event) {
    if (event.a->hasProperty("geomkiller") && !event.b->isStatic()) {
        shatter(event.b);
    } else if (event.b->hasProperty("geomkiller") && !event.a->isStatic()) {
        shatter(event.a);
    }
}

void LevelModel::ballsTouched(const CollisionEvent& event) {
    // Contacts in the tank's own world are ignored, so tank balls neither hop, sound nor pass on
    // fire when they touch.
    if (mTankScene != nullptr && event.world == mTankScene->getWorld()) {
        return;
    }
    NolpBall* a = dynamic_cast<NolpBall*>(event.a);
    NolpBall* b = dynamic_cast<NolpBall*>(event.b);
    if (a == nullptr || b == nullptr) {
        return;
    }
    const float now = gameTime();
    // Two walkers that meet each hop with a random strength between jump.x and jump.y times their
    // mass, up to 30 degrees off vertical. With mass 10, jump (2, 4) and both draws 0.5, the force
    // is 10 * (2 + 0.5 * 2) = 30, straight up.
    if (a->isWalking() && b->isWalking()) {
        for (NolpBall* ball : {a, b}) {
            const TeskLib::Vector2& jump = ball->getType()->jump;
            const float up =
                ball->getMass() * (jump.x + GameServices::random().unit() * (jump.y - jump.x));
            const float angle =
                (-30.0f + GameServices::random().unit() * 60.0f) * 3.14159265f / 180.0f;
            ball->addForce(TeskLib::Vector2(-up * std::sin(angle), up * std::cos(angle)));
        }
        // Both balls must have gone more than a second without a ball contact. The times are
        // updated below on every contact, walking or not, so balls that keep touching stay quiet.
        if (now - a->getLastBumpTime() > 1.0f && now - b->getLastBumpTime() > 1.0f) {
            if (a->getType() == b->getType()) {
                a->playSound(BallSoundEvents::COLLIDESAME, false, 1.0f);
            } else {
                a->playSound(BallSoundEvents::COLLIDEDIFF, false, 1.0f);
                b->playSound(BallSoundEvents::COLLIDEDIFF, false, 1.0f);
            }
        }
    }
    a->setLastBumpTime(now);
    b->setLastBumpTime(now);
    // Fire passes from one ball to the other; when both spread it, only b is set alight again.
    if (a->isSpreadingFire()) {
        b->setOnFire(true);
    } else if (b->isSpreadingFire()) {
        a->setOnFire(true);
    }
    // The speeds are compared at the contact point, so two balls spinning against each other can
    // sound even if their centres hardly move.
    const float difference =
        (pointVelocity(a, event.position) - pointVelocity(b, event.position)).length();
    if (difference > kSoundSpeed) {
        const float volume = std::min(1.0f, (difference - kSoundSpeed) / kSoundSpan);
        if (a->getType()->name == b->getType()->name) {
            a->playSound(BallSoundEvents::COLLIDESAME, true, volume);
        } else {
            a->playSound(BallSoundEvents::COLLIDEDIFF, true, volume);
            b->playSound(BallSoundEvents::COLLIDEDIFF, true, volume);
        }
    }
}

void LevelModel::explosionContact(PhysTesk::World*, PhysTesk::Body* body1, PhysTesk::Body* body2,
                                  const TeskLib::Vector2& normal, float depth) {
    PhysTesk::Body* explosion = isExplosion(body1) ? body1 : body2;
    PhysTesk::Body* other = explosion == body1 ? body2 : body1;
    const float radius = sphereRadius(explosion);
    // This keeps the division by radius below valid.
    if (!(radius > 0.0f)) {
        return;
    }
    TeskLib::Vector2 n = normal;
    const float length = n.length();
    // A zero normal stays zero, and the explosion then gives no push.
    if (length > 0.0f) {
        n = TeskLib::Vector2(n.x / length, n.y / length);
    }
    // The explosion's mass serves as its strength, and the push grows with how deep the body
    // reaches in: mass 100, radius 50 and depth 10 give 100 * 10 / 50 = 20.
    const float scale = explosion->getMass() * depth / radius;
    const TeskLib::Vector2 force(n.x * scale, n.y * scale);
    other->addForce(force);
    if (other->hasProperty("break") && !other->isMarkedForRemoval()) {
        // The force of this one contact is compared with the limit. A push of 20 shatters a body
        // whose "break" is 15 but not one with 25. A value that is missing or not a number counts
        // as 0, so any push is enough.
        const char* value = other->getProperty("break");
        const double strength = value != nullptr ? std::strtod(value, nullptr) : 0.0;
        if (strength <= double(force.length())) {
            shatter(other);
        }
    }
}

void LevelModel::shatter(PhysTesk::Body* body) {
    // A body already marked is left alone, so several contacts in one tick shatter it once.
    if (body == nullptr || body->isMarkedForRemoval()) {
        return;
    }
    if (mScene != nullptr) {
        // The list is copied because the loop adds shards to the scene and removes objects from
        // it.
        const std::vector<Tesk::SceneObject*> objects = mScene->getObjects();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            Tesk::SceneObject* object = *it;
            if (object->getParent() != body) {
                continue;
            }
            ImageDrawable* drawable = dynamic_cast<ImageDrawable*>(object->getDrawable());
            // Only image drawables leave shards; other objects attached to the body just
            // disappear.
            if (drawable != nullptr && drawable->getImage() != nullptr) {
                ShatterParticleEffect* shards = new ShatterParticleEffect(
                    "", drawable->getImage(), object->getPosition(), 10, 10, 0.0f,
                    object->getRotation(), drawable->getScaleX(), drawable->getScaleY());
                shards->setTransient(true);
                shards->setTopLayer(true);
                mScene->addObject(shards);
            }
            // The object leaves the scene before it is deleted, so the scene is not left holding
            // its pointer.
            mScene->removeObject(object);
            delete object;
        }
    }
    LevelSounds::play("SOUND_GLOBAL_SHATTER", false, 1.0f, "shatter");
    // The body is only marked, not deleted: explosionContact can get here during the collision
    // pass, while the world is still working with it.
    body->markForRemoval();
}
