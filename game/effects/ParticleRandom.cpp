/*
 * One source pointer serves the whole program; next() reads it at each draw and unit() and range()
 * build on next(), so a swap takes effect from the following draw.
 */
#include "game/effects/ParticleRandom.h"

#include <cstdlib>

namespace ParticleRandom {

namespace {
int (*gSource)() = nullptr;
// The largest float below 1.
const float BELOW_ONE = 0.99999994f;
} // namespace

int next() {
    return gSource != nullptr ? gSource() : std::rand();
}

float unit() {
    const float r = static_cast<float>(next()) * (1.0f / 2147483648.0f);
    return r < BELOW_ONE ? r : BELOW_ONE;
}

float range(float min, float max) {
    return min + unit() * (max - min);
}

void setSource(int (*source)()) {
    gSource = source;
}

} // namespace ParticleRandom
