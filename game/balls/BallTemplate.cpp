/*
 * Gives a new type its built-in curves and state scales, and answers range-checked questions about
 * a loaded one. A particle entry is spread over parallel vectors for id, flags and depth offset,
 * which must stay equally long, because the asserts compare the index with the number of ids only.
 */
#include "game/balls/BallTemplate.h"

#include "engine/lib/TeskAssert.h"
#include "game/balls/BallFactory.h"

namespace {

std::unique_ptr<AttenuationFunc> builtInCurve(float duration, std::initializer_list<float> values) {
    return std::make_unique<AttenuationFunc>(static_cast<int>(values.size()), values.begin(),
                                             duration);
}

} // namespace

BallTemplate::BallTemplate()
    : attenuationDeselect(builtInCurve(0.24f, {1.3f, 0.9f, 1.1f, 1.0f})),
      attenuationSelect(builtInCurve(0.2f, {1.6f, 1.35f})),
      attenuationDrop(builtInCurve(0.3f, {1.5f, 1.2f, 1.1f, 1.0f})),
      attenuationDrag(builtInCurve(0.2f, {1.85f, 1.25f, 1.0f})) {
    // The array has no initial value in the class, so it would hold garbage until set here.
    for (float& s : stateScales) {
        s = 1.0f;
    }
}

BallTemplate::~BallTemplate() = default;

int BallTemplate::getContainedCount() const {
    // Summed in 64 bits and then capped: two counts of 2000000000 give 2147483647 instead of
    // overflowing.
    long long sum = 0;
    for (int c : containedCounts) {
        sum += c;
    }
    return sum > 0x7fffffff ? 0x7fffffff : static_cast<int>(sum);
}

const std::vector<std::string>& BallTemplate::getSoundIds(int event) const {
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<std::string> kNone;
    auto it = sounds.find(event);
    return it == sounds.end() ? kNone : it->second;
}

float BallTemplate::getStateScale(int state) const {
    return state >= 0 && state < NUM_STATES ? stateScales[state] : 1.0f;
}

std::string BallTemplate::getParticleId(int i) const {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    return particleIds[i];
}

bool BallTemplate::isParticleSleeping(int i) const {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    return particleFlags[i][PARTICLE_FLAG_SLEEPING];
}

bool BallTemplate::isParticleOnFire(int i) const {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    return particleFlags[i][PARTICLE_FLAG_ONFIRE];
}

bool BallTemplate::particleAppliesToState(int i, int state) const {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    // Stops at the states, so that 14 and 15 cannot read the sleeping and on-fire flags as if they
    // were states.
    if (state < 0 || state >= NUM_STATES) {
        return false;
    }
    return particleFlags[i][state];
}

float BallTemplate::getParticleDepthOffset(int i) const {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    return particleDepthOffsets[i];
}

bool BallTemplate::setParticleStateFlag(int i, const std::string& stateName) {
    TESK_ASSERT(i >= 0 && i < getParticleCount());
    int flag;
    if (stateName == "sleeping") {
        flag = PARTICLE_FLAG_SLEEPING;
    } else if (stateName == "onfire") {
        flag = PARTICLE_FLAG_ONFIRE;
    } else {
        // An unknown name gives 999, which the range check below refuses before it can index the
        // flags.
        flag = BallFactory::getStateId(stateName);
    }
    if (flag < 0 || flag >= NUM_PARTICLE_FLAGS) {
        return false;
    }
    particleFlags[i][flag] = true;
    return true;
}

Tesk::Sound* BallTemplate::getSound(int event, int index) const {
    if (event < 0 || event >= BallSoundEvents::NUM_EVENTS || index < 0 ||
        index >= BallSoundEvents::MAX_SOUNDS_PER_EVENT) {
        return nullptr;
    }
    return soundTable[event][index];
}
