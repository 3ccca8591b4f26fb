// The gameplay generator repeats, for each seed, the sequence the C library's rand() gave the
// game's formulas before the draws were split from the looks (on glibc, where the game runs),
// and a reseed starts that sequence over whatever was drawn before.
#include "game/core/GameRandom.h"
#include "game/core/GameServices.h"

#include "support/FakeGameServices.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(GameRandom, EachSeedGivesTheSequenceOfTheLibraryGenerator) {
    for (unsigned int seed : {0u, 1u, 7u, 123456789u, 4000000000u}) {
        std::srand(seed);
        GameRandom random(seed);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(random.next(), std::rand()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(GameRandom, AReseedStartsTheSequenceOverAndUnitStaysBelowOne) {
    GameRandom random;
    const int first = random.next();
    for (int i = 0; i < 500; ++i) {
        const float u = random.unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
    random.seed(GameRandom::LEVEL_SEED);
    EXPECT_EQ(random.next(), first);
}

TEST(GameRandom, TheServicesHandOutOneGeneratorThatTheLibraryStreamDoesNotMove) {
    FakeGameServices services;
    GameRandom& random = GameServices::instance()->getRandom();
    EXPECT_EQ(&random, &GameServices::instance()->getRandom());
    random.seed(5);
    GameRandom expected(5);
    std::rand(); // a particle's draw
    EXPECT_EQ(random.next(), expected.next());
}

} // namespace
