// LevelModel: a ball's death, explosions of detonating balls, and splat particles.
#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallPartTemplate.h"
#include "game/balls/BallSoundEvents.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/Explosion.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/levels/LevelModel.h"
#include "physics/World.h"

#include <cmath>

namespace {

// Both this and the burst count below are particle counts handed straight to the effects; splatAt
// draws nothing for a count of zero or less.
const int kDeathSplats = 20;
const int kExplosionBurst = 20;
const int kStackShards = 5;

} // namespace

// Works in a fixed order: cursors let go, strands and host body go, the sound or blast follows,
// and only then is the ball passed from removeBall to addDeadBall. The ball is still read after
// that for its body, rotation and velocity, so addDeadBall must not free it.
void LevelModel::killBall(NolpBall* ball) {
    if (ball == nullptr) {
        return;
    }
    // One cursor may hold the ball while another hovers over it, so both links are tested for each
    // cursor.
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (mHand->getHeldBall(cursor) == ball) {
            if (ball->hasEnabledStrand()) {
                mHand->removeDetachmentStrand(cursor);
            }
            releaseBall(cursor, ball->getPosition(), false);
        }
        if (mHand->getHoveredBall(cursor) == ball) {
            mHand->setHoveredBall(cursor, nullptr);
        }
    }
    if (ball->hasEnabledStrand()) {
        for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
            mHand->removePreviewStrands(cursor);
        }
    }
    while (ball->getStrandCount() > 0) {
        NolpStrand* strand = ball->getStrand(0);
        // removeStrand returns without doing anything when the strand is not in mStrands. A count
        // that did not fall reveals that case; without the fallback the loop would never end.
        const int before = ball->getStrandCount();
        removeStrand(strand, true, true);
        if (ball->getStrandCount() >= before) {
            // A strand the level does not hold: only its ends forget it.
            ball->removeStrand(strand);
        }
    }
    if (ball->hasHostBody()) {
        ball->stickTo(nullptr, nullptr);
    }
    const BallTemplate* type = ball->getType();
    // A burning ball with a detonateforce of 0 falls through to the death sound, and a popping
    // ball that does not detonate is silent.
    if (ball->isOnFire() && type->detonateforce > 0.0f) {
        ball->playSound(BallSoundEvents::DETONATE, false, 1.0f);
        if (mScene != nullptr && mScene->getWorld() != nullptr) {
            auto* blast =
                new Explosion(ball->getPosition(), type->detonateradius, type->detonateforce);
            // The blast is deleted here only when the world refuses it; once admitted it must not
            // be freed here.
            if (!admitToWorld(mScene->getWorld(), blast, "detonate a ball")) {
                delete blast;
            }
        }
    } else if (!ball->isPopping()) {
        ball->playSound(BallSoundEvents::DEATH, false, 1.0f);
    }
    // The remains are placed where the ball died, before it leaves the world.
    const TeskLib::Vector2 position = ball->getPosition();
    removeBall(ball);
    addDeadBall(ball);
    // A popping ball leaves no shards, burst or splats.
    if (ball->isPopping() || mScene == nullptr) {
        return;
    }
    BallPart* body = ball->getBodyPart();
    // A stacking ball with a body part ends here even when the part has no image, so it gets
    // neither burst nor splats.
    if (type->stacking && body != nullptr) {
        if (body->image != nullptr) {
            // A template scale of 0.5 on a ball scaled by 1.2 gives shards at 0.6; a part with no
            // template counts as 1.
            const float scale =
                (body->getTemplate() != nullptr ? body->getTemplate()->scale : 1.0f) *
                ball->getScaleFactor();
            ShatterParticleEffect* shards =
                new ShatterParticleEffect("", body->image, position, kStackShards, kStackShards,
                                          0.0f, ball->getRotation(), scale, scale);
            shards->setTransient(true);
            shards->setTopLayer(true);
            mScene->addObject(shards);
        }
        return;
    }
    if (ball->isDetonating() && !type->explosionparticles.empty() && EffectsFactory::exists()) {
        SimpleParticleEffect* burst =
            EffectsFactory::instance()->createEmitter("", type->explosionparticles, 0.0f);
        // A missing effect is only logged, and the splats below still appear.
        if (burst == nullptr) {
            TeskLib::logLine("WARNING: killBall: no particle effect \"%s\"\n",
                             type->explosionparticles.c_str());
        } else {
            burst->setTransient(true);
            burst->setPosition(position);
            burst->setInitialCount(kExplosionBurst);
            mScene->addObject(burst);
        }
    }
    splatAt(type->name, position, ball->getLinearVelocity(), kDeathSplats);
}

void LevelModel::splat(NolpBall* ball, int count) {
    if (ball != nullptr) {
        splatAt(ball->getType()->name, ball->getPosition(), ball->getLinearVelocity(), count);
    }
}

// Works from a type name and plain values, so no live ball is needed. A type that is not loaded,
// or has no splat images, draws nothing.
void LevelModel::splatAt(const std::string& ballType, const TeskLib::Vector2& position,
                         const TeskLib::Vector2& velocity, int count) {
    if (mScene == nullptr || count <= 0 || !BallFactory::exists()) {
        return;
    }
    const BallTemplate* type = BallFactory::instance()->findLoaded(ballType);
    if (type == nullptr || type->splatImages.empty()) {
        return;
    }
    // Straight up is 0 degrees; a horizontal throw also gets 0 (the direction variance of 180
    // spreads it anyway).
    float direction = 0.0f;
    // atan alone cannot tell up from down, hence the half turn for a falling ball: (3, 3) gives 45
    // degrees, (3, -3) gives -45 + 180 = 135. The test for 0 also avoids the division by zero.
    if (velocity.y != 0.0f) {
        direction = std::atan(velocity.x / velocity.y) * 180.0f / 3.14159265f;
        if (velocity.y < 0.0f) {
            direction += 180.0f;
        }
    }
    const float speed = velocity.length();
    SimpleParticleEffect* effect = new SimpleParticleEffect("", count, 0.01f);
    // The two values taken from the speed are 15 and 20 at speed 20, and both are 5 for a ball at
    // rest.
    effect->addParticleTemplate(
        new ParticleTemplate(type->splatImages, true, false, false, direction, 180.0f,
                             0.5f * speed + 5.0f, 0.75f * speed + 5.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             1.0f, 1.0f, 0.0f, 1.0f, 0.0f, -0.2f, 0.3f, 0.4f));
    effect->setPosition(position);
    mScene->addObject(effect);
    effect->emit(count);
}
