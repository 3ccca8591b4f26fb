/*
 * Checks a process-wide table of named timings that records only while it is switched on and is
 * emptied when it is switched off.
 */
#include "engine/lib/PerfTimer.h"
#include "support/TestAssert.h"

#include <ctime>

using TeskLib::PerfTimer;
using TeskLib::PerfTimerEntry;

namespace {
struct PerfTimerFixture : ::testing::Test {
    // The table is shared by the whole process, so entries or a running timer left by one test
    // would be met by the next.
    void TearDown() override { PerfTimer::setEnabled(false); }
};

void burn(clock_t ticks) {
    // clock() counts processor time, which a sleep would not move on, so the wait has to be busy.
    clock_t start = std::clock();
    while (std::clock() - start < ticks) {
    }
}
} // namespace

TEST_F(PerfTimerFixture, OffLeavesNoTraceAndNeverFails) {
    EXPECT_FALSE(PerfTimer::isEnabled());
    PerfTimer::begin("a");
    PerfTimer::begin("a");
    PerfTimer::end("b");
    EXPECT_EQ(0, PerfTimer::getEntryCount());
    PerfTimer::setEnabled(true);
    EXPECT_EQ(0, PerfTimer::getEntryCount());
}

TEST_F(PerfTimerFixture, CountsCallsAndSumsRuns) {
    PerfTimer::setEnabled(true);
    PerfTimer::begin("update");
    burn(CLOCKS_PER_SEC / 1000);
    PerfTimer::end("update");
    PerfTimer::begin("update");
    burn(CLOCKS_PER_SEC / 200);
    PerfTimer::end("update");
    PerfTimer::begin("draw");
    PerfTimer::end("draw");
    PerfTimer::end("never");

    ASSERT_EQ(2, PerfTimer::getEntryCount());
    const PerfTimerEntry* draw = PerfTimer::getEntry(0);
    const PerfTimerEntry* update = PerfTimer::getEntry(1);
    EXPECT_EQ("draw", draw->name);
    EXPECT_EQ(1, draw->calls);
    EXPECT_EQ("update", update->name);
    EXPECT_EQ(2, update->calls);
    EXPECT_EQ(-1, update->startTime);
    // The runs took at least 1 ms and 5 ms, so only lower bounds are checked; with two runs the
    // shorter plus the longer is the whole sum.
    EXPECT_GE(update->min, CLOCKS_PER_SEC / 1000);
    EXPECT_GE(update->max, CLOCKS_PER_SEC / 200);
    EXPECT_LE(update->min, update->max);
    EXPECT_EQ(update->total, update->min + update->max);

    PerfTimer::setEnabled(false);
    EXPECT_EQ(0, PerfTimer::getEntryCount());
}

TEST_F(PerfTimerFixture, BeginTwiceWithoutEndAsserts) {
    PerfTimer::setEnabled(true);
    PerfTimer::begin("a");
    ZV_EXPECT_ASSERT(PerfTimer::begin("a"));
}
