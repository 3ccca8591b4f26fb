// LevelModel: the whistle, the earthquake and the sweep bodies of dragged balls.
#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelSounds.h"
#include "game/levels/SweepGeom.h"
#include "physics/World.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kQuakeSound = "SOUND_GLOBAL_EARTHQUAKE";
// A ball swept into geometry is dropped with at most this speed.
const float kSweptSpeed = 20.0f;
// A drop of linear kinetic energy over two ticks beyond this shakes the camera.
const float kQuakeThreshold = 2500.0f;
const float kQuakeScale = 0.0035f;
// Bounds the magnitude that detectEarthquake() computes and logs. startEarthquake() lowers it
// again to kQuakeCap, so a logged 20 shakes as 10.
const float kQuakeLogCap = 20.0f;
const float kQuakeCap = 10.0f;
// Added to the strand distance of built balls so that the whistled ball's 0 pulls them.
const float kWhistleDistance = 1000.0f;

std::string whistleEffectId(int cursor) {
    char id[40];
    std::snprintf(id, sizeof id, "whistle_particles_%d", cursor);
    return id;
}

bool whistleUnlocked() {
    return GameServices::exists() && GameServices::instance()->isWhistleUnlocked();
}

float gameTime() {
    return GameServices::exists() ? GameServices::instance()->getGameTime() : 0.0f;
}

} // namespace

// Claims a sound when on, gives it back when off. The search starts at a random one of four and
// moves past those other cursors hold: with r = 6 it tries number 2 first, then 3. The result is
// empty for a bad cursor or when each sound tried is taken.
std::string LevelModel::pickWhistleSound(int cursor, bool on) {
    if (!validCursor(cursor)) {
        return std::string();
    }
    if (!on) {
        // Only the claim is dropped. The name stays and is returned, so that stopWhistle() knows
        // which sound to stop.
        mWhistleSoundInUse[cursor] = false;
        return mWhistleSound[cursor];
    }
    const int r = ParticleRandom::next();
    for (int k = 0; k < NUM_CURSORS; ++k) {
        char id[40];
        std::snprintf(id, sizeof id, "SOUND_GLOBAL_WHISTLE_%d", (r % 4 + k) % 4);
        bool taken = false;
        for (int other = 0; other < NUM_CURSORS; ++other) {
            taken = taken || (mWhistleSoundInUse[other] && mWhistleSound[other] == id);
        }
        if (!taken) {
            mWhistleSound[cursor] = id;
            mWhistleSoundInUse[cursor] = true;
            return id;
        }
    }
    return std::string();
}

// Serves both to begin a whistle and to refresh one: tick() calls it again now and then while the
// cursor whistles. Nothing changes when no ball is found near the point.
void LevelModel::startWhistle(int cursor) {
    if (!validCursor(cursor) || !whistleUnlocked() || mLevelEnding || mScene == nullptr) {
        return;
    }
    TeskLib::Vector2 point;
    if (Tesk::Environment::exists() && Tesk::Environment::instance()->getMouse(cursor) != nullptr &&
        mScene->getCamera() != nullptr) {
        point = mScene->getCamera()->screenToWorld(
            Tesk::Environment::instance()->getMouse(cursor)->getPosition(), 0.0f);
    }
    NolpBall* nearest = nullptr;
    if (findClosestBalls(point, &nearest, 1, true, false, -1.0f, nullptr) < 1 ||
        nearest == nullptr) {
        return;
    }
    // Effect and sound are set up once per whistle; a refresh goes straight to the distances
    // below. A missing effect does not prevent the whistle.
    if (!mWhistling[cursor]) {
        const std::string id = whistleEffectId(cursor);
        SimpleParticleEffect* effect = mScene->findAs<SimpleParticleEffect>(id);
        // stopWhistle() only turns emission off, so an effect from an earlier whistle can be
        // reused instead of adding a second one with the same id.
        if (effect != nullptr) {
            effect->setEmitting(true);
        } else if (EffectsFactory::exists()) {
            effect = EffectsFactory::instance()->createEmitter(id, "whistle", 0.0f);
            if (effect == nullptr) {
                TeskLib::logLine("WARNING: startWhistle: no particle effect \"whistle\"\n");
            } else {
                effect->setTopLayer(true);
                mScene->addObject(effect);
            }
        }
        if (effect != nullptr) {
            effect->setPosition(point);
        }
        LevelSounds::play(pickWhistleSound(cursor, true), true, 1.0f, "startWhistle");
        mWhistling[cursor] = true;
    }
    // Built balls are pushed 1000 further away and strandless ones set to 0. A built ball at 250
    // thus becomes 1250, while the nearest ball gets 0. That ball must be set and propagated after
    // this loop, which would otherwise overwrite the result.
    for (NolpBall* ball : mBalls) {
        ball->setDistanceToExit(
            ball->hasEnabledStrand() ? ball->getDistanceToExit() + kWhistleDistance : 0.0f);
    }
    nearest->setDistanceToExit(0.0f);
    nearest->propagateStrandDistance(3);
    // Only the target changes here; tick() eases the actual ball speed towards it.
    mBallSpeedTarget = 3.0f;
}

void LevelModel::stopWhistle(int cursor) {
    if (!validCursor(cursor) || !whistleUnlocked() || !mWhistling[cursor]) {
        return;
    }
    mWhistling[cursor] = false;
    if (mScene != nullptr) {
        SimpleParticleEffect* effect =
            mScene->findAs<SimpleParticleEffect>(whistleEffectId(cursor));
        if (effect != nullptr) {
            effect->setEmitting(false);
        }
    }
    // Another cursor may still be whistling, so the normal speed returns only with the last one.
    if (!isAnyCursorWhistling()) {
        mBallSpeedTarget = 1.0f;
    }
    for (NolpBall* ball : mBalls) {
        ball->setDistanceToExit(
            ball->hasEnabledStrand() ? ball->getDistanceToExit() + kWhistleDistance : 0.0f);
    }
    // Runs after the loop above, so that the distances it works out are not raised by 1000 again.
    updateExitDistances();
    LevelSounds::stop(pickWhistleSound(cursor, false));
}

void LevelModel::stopAllWhistles() {
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        stopWhistle(cursor);
    }
}

// Compares the energy of the built balls with that of two ticks ago; a sudden large loss means the
// structure hit something. The history must shift oldest first, or the latest value would fill
// both older slots.
void LevelModel::detectEarthquake() {
    mEnergy[2] = mEnergy[1];
    mEnergy[1] = mEnergy[0];
    float energy = 0.0f;
    for (NolpBall* ball : mBalls) {
        if (ball->hasEnabledStrand()) {
            energy += ball->getLinearKineticEnergy();
        }
    }
    mEnergy[0] = energy;
    const float previous = mEnergy[2];
    // The sum must still be above zero, so a structure whose strands have all gone does not count
    // as an impact.
    if (previous - energy > kQuakeThreshold && previous > 0.0f && energy > 0.0f) {
        // A loss of 3500 is 1000 over the threshold and gives 1000 * 0.0035 = 3.5.
        const float magnitude =
            std::min((previous - energy - kQuakeThreshold) * kQuakeScale, kQuakeLogCap);
        startEarthquake(magnitude, 1.0f);
        resetBallExitDistances();
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("earthquake! magnitude=%0.2f\n", magnitude);
        }
    }
}

// While a quake runs, a new one replaces it only if it beats the strength the old one began with,
// not what is left of it. After a quake of 4 has faded to 1, a new 3 is still ignored.
void LevelModel::startEarthquake(float magnitude, float duration) {
    magnitude = std::min(magnitude, kQuakeCap);
    if (mQuakeCurve != nullptr) {
        if (!(magnitude > mQuakeCurve->evaluate(0.0f))) {
            return;
        }
        mQuakeCurve.reset();
        LevelSounds::stop(kQuakeSound);
    }
    mQuakeCurve.reset(new TeskLib::SmoothTransitionFunction(0.0f, duration, magnitude, 0.0f));
    mQuakeStart = gameTime();
    LevelSounds::play(kQuakeSound, true, 1.0f, "startEarthquake");
}

void LevelModel::updateEarthquake() {
    if (!(mQuakeStart > 0.0f) || mQuakeCurve == nullptr) {
        return;
    }
    const float t = gameTime() - mQuakeStart;
    if (mQuakeCurve->isDefined(t)) {
        const float a = mQuakeCurve->evaluate(t);
        Tesk::Camera* camera =
            GameServices::exists() ? GameServices::instance()->getGameCamera() : nullptr;
        if (camera != nullptr) {
            // The camera swings vertically three times per unit of game time, with the curve's
            // current value as the amplitude.
            camera->setOffset(0.0f, a * std::sin(t * 6.28318f * -3.0f));
        }
        // The rumble fades with the shaking: an amplitude of 4 plays at 0.4, and 10, the cap, at
        // full volume.
        LevelSounds::setVolume(kQuakeSound, std::fabs(a) > 10.0f ? 1.0f : std::fabs(a) / 10.0f);
        return;
    }
    // The camera keeps its last offset.
    mQuakeCurve.reset();
    // A negative start marks that no quake is running, so the test at the top returns early until
    // the next one.
    mQuakeStart = -1.0f;
    LevelSounds::stop(kQuakeSound);
}

// Called with true just before the physics step and with false just after it. A dragged ball can
// jump far between ticks, so a body spanning the jump stands in for the path and reports geometry
// in between.
void LevelModel::setSweepGeometry(bool on) {
    PhysTesk::World* world = mScene != nullptr ? mScene->getWorld() : nullptr;
    if (world == nullptr) {
        return;
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        // A body left over from a step that did not end (or copied into an undo copy) goes first:
        // one id, one body.
        PhysTesk::Body* old = world->getBodyById(SweepGeom::idFor(cursor));
        if (old != nullptr) {
            // Right after the step, a sweep that met geometry lets its ball go where the sweep
            // began (a copy's leftover is a plain body, and a leftover is never acted on).
            auto* sweep = on ? nullptr : dynamic_cast<SweepGeom*>(old);
            const bool hit = sweep != nullptr && sweep->isHit();
            const TeskLib::Vector2 start = hit ? sweep->getStart() : TeskLib::Vector2();
            // The world must let go of the body before it is deleted, or it would keep a dangling
            // pointer.
            world->remove(old);
            delete old;
            NolpBall* held = mHand->getHeldBall(cursor);
            if (hit && held != nullptr) {
                held->setPosition(start);
                releaseBall(cursor, held->getPosition(), false);
                // Read after the release, so that the limit applies to whatever velocity the
                // release leaves. The direction is kept: (30, 40) has speed 50 and becomes (12,
                // 16).
                TeskLib::Vector2 v = held->getLinearVelocity();
                const float speed = v.length();
                if (speed > kSweptSpeed) {
                    v = TeskLib::Vector2(v.x * kSweptSpeed / speed, v.y * kSweptSpeed / speed);
                    held->setLinearVelocity(v);
                }
            }
        }
        NolpBall* ball = mHand->getHeldBall(cursor);
        if (!on || ball == nullptr) {
            continue;
        }
        const TeskLib::Vector2 start = ball->getSampledPosition(false);
        const TeskLib::Vector2 end = ball->getPosition();
        // Movement of up to 5 units since the last sample gets no sweep body.
        if ((end - start).length() > 5.0f) {
            auto* sweep = new SweepGeom(cursor, start, end);
            if (!admitToWorld(world, sweep, "sweep a held ball")) {
                // A body the world did not take still belongs to this method.
                delete sweep;
            }
        }
        // Sampled whether or not a body was added, so the next sweep starts where this one ended
        // and covers one tick's movement only.
        ball->samplePosition(true);
    }
}
