#pragma once
// SimpleParticleEffect: the emitter of the table's `particleeffect` entries. On its first
// enabled tick it emits its initial burst; while emitting, the total emitted (burst included)
// follows floor(tick count x rate), so a burst larger than that delays the steady emission
// until the product catches up. An emitting effect never finishes; once emission is off it
// finishes in the first tick that leaves no particle.
#include "game/effects/BaseParticleEffect.h"

class SimpleParticleEffectTemplate;

class SimpleParticleEffect : public BaseParticleEffect {
public:
    // No template, rate 0, not emitting; its owner adds templates and emits.
    SimpleParticleEffect(const std::string& id, int capacity, float depth);
    // Rate from the template; emitting when the rate is above 0.
    SimpleParticleEffect(const std::string& id, const SimpleParticleEffectTemplate& source,
                         float depth);
    SimpleParticleEffect(const SimpleParticleEffect& other) = default;

    SimpleParticleEffect* clone(TeskLib::CloneMap* map) override;
    bool tick() override;
    // BaseParticleEffect::emit, counted in the emitted total.
    void emit(int count) override;

    void setInitialCount(int count) { mInitialCount = count; }
    int getInitialCount() const { return mInitialCount; }
    void setEmitting(bool emitting) { mEmitting = emitting; }
    bool isEmitting() const { return mEmitting; }
    void setRate(float rate) { mRate = rate; }
    float getRate() const { return mRate; }
    int getTickCount() const { return mTickCount; }
    int getEmitted() const { return mEmitted; }

protected:
    // Restarts the steady emission's count (after a change of rate).
    void resetCounters(int tickCount, int emitted) {
        mTickCount = tickCount;
        mEmitted = emitted;
    }

private:
    int mTickCount;
    int mEmitted;
    float mRate;
    bool mEmitting;
    int mInitialCount;
};
