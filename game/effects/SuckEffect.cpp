/*
 * Feeds dust into the current level's exit and switches between a weak and a strong pull.
 * setActive scales the emission rate and the speed factor; newParticle reads the flag and the
 * factor for each particle it makes, so a switch changes later particles while those in flight
 * keep the acceleration they were given. The exit is looked up afresh at each use and no pointer
 * to it is kept.
 */
#include "game/effects/SuckEffect.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/core/LevelServices.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/ParticleTemplate.h"
#include "game/effects/SuckEffectParticle.h"

#include <cmath>

namespace {

const float TWO_PI = 6.2831855f;
const float PI = 3.1415927f;

LevelExit* currentExit() {
    LevelServices* level = GameServices::instance()->getCurrentLevelModel();
    return level != nullptr ? level->getExit() : nullptr;
}

ParticleTemplate* dustTemplate(std::vector<std::string> images) {
    return new ParticleTemplate(images, false, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f);
}

// Null without a resource manager, but the environment itself must exist.
Tesk::Sound* sound(const char* id) {
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    return resources != nullptr ? resources->getSound(id) : nullptr;
}

} // namespace

SuckEffect::SuckEffect(bool active, float depth)
    : SimpleParticleEffect("", 32, depth), mActive(false), mSpeedFactor(0.0005f) {
    // The order matters: newParticle takes template 0 when switched off and template 1 when
    // switched on.
    addParticleTemplate(dustTemplate({"IMAGE_FX_DUST1", "IMAGE_FX_DUST2"}));
    addParticleTemplate(dustTemplate({"IMAGE_FX_DUST1", "IMAGE_FX_DUST2", "IMAGE_FX_DUST3"}));
    setRate(0.03f);
    setInitialCount(0);
    setEmitting(true);
    LevelExit* exit = currentExit();
    if (exit != nullptr) {
        setPosition(exit->getPosition());
    }
    // Comes last because switching on multiplies the rate set above. mActive starts false, so
    // passing false returns at once and plays nothing.
    setActive(active);
}

SuckEffect* SuckEffect::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new SuckEffect(*this));
}

void SuckEffect::setActive(bool active) {
    if (active == mActive) {
        return;
    }
    mActive = active;
    if (active) {
        // The other branch divides by the same numbers: the rate goes from 0.03 to 1.8 and the
        // factor from 0.0005 to 0.006, and back. The early return above keeps the scaling from
        // being applied twice.
        setRate(getRate() * 60.0f);
        mSpeedFactor *= 12.0f;
        Tesk::SoundPlayer* player = Tesk::Environment::instance()->getSoundPlayer();
        Tesk::Sound* begin = sound("SOUND_GLOBAL_SUCK_BEGIN");
        Tesk::Sound* loop = sound("SOUND_GLOBAL_SUCK_LOOP");
        if (player != nullptr && begin != nullptr && loop != nullptr) {
            player->playSequence({begin, loop}, true);
        }
    } else {
        setRate(getRate() / 60.0f);
        mSpeedFactor /= 12.0f;
        stopSuckSound();
    }
    resetCounters(1, 1);
}

void SuckEffect::stopSuckSound() {
    Tesk::SoundPlayer* player = Tesk::Environment::instance()->getSoundPlayer();
    Tesk::Sound* loop = sound("SOUND_GLOBAL_SUCK_LOOP");
    Tesk::Sound* end = sound("SOUND_GLOBAL_SUCK_END");
    if (player == nullptr) {
        return;
    }
    if (loop != nullptr) {
        player->stop(loop);
    }
    if (end != nullptr) {
        player->play(end, false, 1.0f);
    }
}

Particle* SuckEffect::newParticle() {
    const float a = ParticleRandom::unit();
    LevelExit* exit = currentExit();
    const ParticleTemplate* source = getParticleTemplate(mActive ? 1 : 0);
    if (exit == nullptr || source == nullptr) {
        return nullptr;
    }
    const TeskLib::Vector2 centre = exit->getPosition();
    // For draws from 0 to 1 the start lies 0.7 to 1.1 radii from the centre, so some dust begins
    // outside the exit's circle; the acceleration below varies by a fifth either way.
    const float distance = exit->getRadius() * (0.7f + 0.4f * ParticleRandom::unit());
    const float angle = TWO_PI * a - PI;
    const float acceleration = mSpeedFactor * (0.8f + 0.4f * ParticleRandom::unit());
    return new SuckEffectParticle(*source, centre.x + distance * std::cos(angle),
                                  centre.y + distance * std::sin(angle), centre, acceleration);
}
