#include "engine/lib/SingletonSlot.h"

#include <gtest/gtest.h>

namespace {

// An owned object that records, when it is deleted, what the slot answered then.
struct Probe;
TeskLib::SingletonSlot<Probe> gSlot;

struct Probe {
    explicit Probe(int* deletions, bool* sawItself) : deletions(deletions), sawItself(sawItself) {}
    ~Probe() {
        ++*deletions;
        *sawItself = gSlot.get() == this;
    }
    int* deletions;
    bool* sawItself;
};

// None before it is made and after it is deleted; its destructor still finds it; a reset without
// an object, and a second reset, do nothing; it can be made again after.
TEST(SingletonSlotTest, AnswersNoneOutsideTheObjectsLife) {
    int deletions = 0;
    bool sawItself = false;
    EXPECT_EQ(gSlot.get(), nullptr);
    EXPECT_FALSE(gSlot.exists());
    gSlot.reset();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        auto* probe = new Probe(&deletions, &sawItself);
        gSlot.set(probe);
        EXPECT_EQ(gSlot.get(), probe);
        EXPECT_TRUE(gSlot.exists());
        gSlot.reset();
        EXPECT_EQ(deletions, round);
        EXPECT_TRUE(sawItself);
        EXPECT_EQ(gSlot.get(), nullptr);
        EXPECT_FALSE(gSlot.exists());
        gSlot.reset();
        EXPECT_EQ(deletions, round);
    }
}

} // namespace
