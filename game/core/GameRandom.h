#pragma once
// GameRandom: the generator of every random decision that changes how a level plays (when the
// goal is checked, which strand a ball climbs, whether a time bug spawns, a ball's size and
// speed). It is kept apart from the draws of particles, sounds and other looks
// (ParticleRandom), so that adding an effect never changes what a level does, and it is seeded
// each time a level is loaded, so that a level plays the same whatever ran before it.
//
// The sequence is the one the C library's rand() gives after srand(seed) on glibc (the additive
// feedback generator of 31 words), so the game's formulas keep their ranges: next() lies in
// [0, MAX], and next() / 2^31 in [0, 1).
//
// Reached through GameServices::getRandom; main thread only (a level loaded on the loader thread
// at start-up draws while the main thread only shows the loading screen).
#include <cstdint>

class GameRandom {
public:
    static constexpr int MAX = 2147483647;
    // The seed of every level load: glibc's rand() without srand starts from it too.
    static constexpr unsigned int LEVEL_SEED = 1;

    explicit GameRandom(unsigned int seed = LEVEL_SEED) { seed_(seed); }

    void seed(unsigned int value) { seed_(value); }
    // The next value, in [0, MAX].
    int next();
    // next() / 2^31: uniform in [0, 1).
    float unit() { return float(double(next()) / 2147483648.0); }

private:
    static const int WORDS = 31;
    void seed_(unsigned int value);

    uint32_t mState[WORDS] = {};
    int mFront = 0;
    int mRear = 0;
};
