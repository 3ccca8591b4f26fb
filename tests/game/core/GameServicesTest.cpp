#include "support/FakeGameServices.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

class CountingStep : public TeskLib::Tickable {
public:
    explicit CountingStep(int* deleted) : TeskLib::Tickable(true), mDeleted(deleted) {}
    ~CountingStep() override { ++*mDeleted; }
    bool tick() override { return true; }

private:
    int* mDeleted;
};

TEST(GameServices, InstalledForTheLifetimeOfTheImplementation) {
    EXPECT_FALSE(GameServices::exists());
    {
        FakeGameServices game;
        EXPECT_TRUE(GameServices::exists());
        EXPECT_EQ(GameServices::instance(), &game);
    }
    EXPECT_FALSE(GameServices::exists());
}

TEST(GameServices, FakeDeletesOwnedStepsLikeTheScriptQueue) {
    int deleted = 0;
    {
        FakeGameServices game;
        GameServices::instance()->enqueue(new CountingStep(&deleted));
        ASSERT_EQ(game.enqueued().size(), 1u);
    }
    EXPECT_EQ(deleted, 1);
}

// No generator stands in for a missing game: its draws would follow whatever drew before, so a
// level would not replay the same.
TEST(GameServices, AGameplayDrawWithoutServicesIsAProgrammingError) {
    ASSERT_FALSE(GameServices::exists());
    ZV_EXPECT_ASSERT(GameServices::random().next());
}

} // namespace
