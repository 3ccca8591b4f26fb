/*
 * Emits particles by comparing a running total with a target computed from the tick count, which
 * avoids accumulating fractions. Direct emit() calls enter the same total and so hold back later
 * steady emission. A disabled effect returns early, freezing its tick count.
 */
#include "game/effects/SimpleParticleEffect.h"

#include "game/effects/SimpleParticleEffectTemplate.h"

#include <limits>

SimpleParticleEffect::SimpleParticleEffect(const std::string& id, int capacity, float depth)
    : BaseParticleEffect(id, capacity, depth), mTickCount(0), mEmitted(0), mRate(0.0f),
      mEmitting(false), mInitialCount(0) {
}

SimpleParticleEffect::SimpleParticleEffect(const std::string& id,
                                           const SimpleParticleEffectTemplate& source, float depth)
    : BaseParticleEffect(id, source, depth), mTickCount(0), mEmitted(0), mRate(source.getRate()),
      mEmitting(source.getRate() > 0.0f), mInitialCount(0) {
}

SimpleParticleEffect* SimpleParticleEffect::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new SimpleParticleEffect(*this));
}

void SimpleParticleEffect::emit(int count) {
    BaseParticleEffect::emit(count);
    mEmitted += count;
}

bool SimpleParticleEffect::tick() {
    if (!isEnabled()) {
        return false;
    }
    if (mTickCount == 0) {
        emit(mInitialCount);
    }
    if (mEmitting) {
        const float product = static_cast<float>(mTickCount) * mRate;
        // A product beyond int (a huge rate) must not overflow the conversion.
        const int target = product < static_cast<float>(std::numeric_limits<int>::max())
                               ? static_cast<int>(product)
                               : std::numeric_limits<int>::max();
        // With rate 0.5 and a burst of 2, the target first exceeds the total at tick count 6,
        // giving 3 - 2 = 1 new particle.
        if (target > mEmitted) {
            emit(target - mEmitted);
        }
    }
    const bool finished = BaseParticleEffect::tick();
    // Advanced last, so the first tick sees 0; resetting the count to 0 fires the burst again.
    ++mTickCount;
    return finished && !mEmitting;
}
