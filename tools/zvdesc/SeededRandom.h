// The generators' random numbers: splitmix64, small, fast and the same on every machine, so a
// description with a seed draws the same picture or sound everywhere. Not for anything secret.
#pragma once

#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : mState(seed) {}
    uint64_t next() {
        uint64_t z = (mState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // In [0, 1), from the top 53 bits.
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // In [-1, 1).
    double signedUnit() { return (next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

private:
    uint64_t mState;
};
