#include "game/core/GameRandom.h"

namespace {
// glibc's TYPE_3 generator: 31 words, the second tap 3 words ahead, 310 outputs thrown away
// after seeding so that close seeds do not start alike.
const int SEPARATION = 3;
const int DISCARDED = 310;
} // namespace

void GameRandom::seed_(unsigned int value) {
    // Seed 0 would give a state of zeros; glibc takes 1 instead.
    int32_t word = value == 0 ? 1 : static_cast<int32_t>(value);
    mState[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < WORDS; ++i) {
        // 16807 * word % (2^31 - 1) by Schrage's method, without overflow in 32 bits.
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += 2147483647;
        }
        mState[i] = static_cast<uint32_t>(word);
    }
    mFront = SEPARATION;
    mRear = 0;
    for (int i = 0; i < DISCARDED; ++i) {
        next();
    }
}

int GameRandom::next() {
    mState[mFront] += mState[mRear];
    const int result = static_cast<int>(mState[mFront] >> 1);
    mFront = mFront + 1 == WORDS ? 0 : mFront + 1;
    mRear = mRear + 1 == WORDS ? 0 : mRear + 1;
    return result;
}
