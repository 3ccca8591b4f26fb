// The test kit's child runs (tests/support/InChild.h): a child reports its own checks only.
#include "support/InChild.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Regression: the child exited with the whole test's failure flag, so once a case of a table
// had failed, every later case run in a child was reported failed too. The table's test runs
// in a copy of this process, so that its deliberate earlier failure is not this test's.
TEST(InChild, RegressionALaterCaseIsNotFailedByAnEarlierOne) {
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        ADD_FAILURE() << "an earlier case failed (on purpose, in a copy of the test)";
        const bool passing = finishesInChild(60, [] { EXPECT_EQ(2 + 2, 4); });
        // The child's own failure still fails.
        const bool failing = finishesInChild(60, [] { EXPECT_EQ(2 + 2, 5) << "on purpose"; });
        _exit((passing ? 0 : 1) | (failing ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a passing case after a failed one was failed";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "a failing case was not failed";
}

} // namespace
