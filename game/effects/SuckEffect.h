#pragma once
// SuckEffect: dust drawn into the level's exit. Switched off it lets a few particles drift in
// (0.03 per tick); switched on it emits sixty times as many, pulls them twelve times harder and
// plays the suction sound: "SOUND_GLOBAL_SUCK_BEGIN" once, then "SOUND_GLOBAL_SUCK_LOOP" over and
// over; switching off stops the loop and plays "SOUND_GLOBAL_SUCK_END". It always emits and never
// finishes: it lives in the level's scene until the scene deletes it.
//
// Rules of use: made by the level for a level with an exit, at the exit's position, as
// SuckEffect(false, LEVEL_DEPTH): switched off, at the depth the level gives it. The second
// argument is the depth in the scene, not a rate: the rate is the effect's own (0.03 per tick
// off, sixty times that on). Without a current level or exit it makes no particles. A copy (undo
// point) keeps the active flag and the speed factor and starts no sound.
#include "game/effects/SimpleParticleEffect.h"

class SuckEffect : public SimpleParticleEffect {
public:
    // The depth of the level's effect: just in front of the level's objects at depth 0.
    static constexpr float LEVEL_DEPTH = 0.01f;

    SuckEffect(bool active, float depth);
    SuckEffect(const SuckEffect& other) = default;

    SuckEffect* clone(TeskLib::CloneMap* map) override;
    Particle* newParticle() override;

    // Nothing when unchanged.
    void setActive(bool active);
    bool isActive() const { return mActive; }
    void stopSuckSound();
    float getSpeedFactor() const { return mSpeedFactor; }

private:
    bool mActive;
    float mSpeedFactor;
};
