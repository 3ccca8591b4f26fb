#pragma once
// Runs a part of a test in a child process with a time limit, for code that may never return
// when it fails (an open that waits on a pipe, say): the child is killed at the limit and the
// test fails instead of holding the whole test run. The child's failed checks are printed by
// the child and fail the test through its exit status; only its own count there (a failure the
// test had before, a table's earlier case, is the parent's and stays reported once).
//
//   EXPECT_TRUE(finishesInChild(30, [&] { EXPECT_EQ(openStore()->getKeyCount(), 0); }));
//
// Nothing the child changes in memory reaches the test; what it leaves on disk does.
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The failed checks the running test has recorded so far.
inline int failedChecksSoFar() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return ::testing::Test::HasFailure() ? 1 : 0;
    }
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i) {
        failed += test->result()->GetTestPartResult(i).failed() ? 1 : 0;
    }
    return failed;
}

inline bool finishesInChild(int seconds, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (child == 0) {
        const int before = failedChecksSoFar();
        body();
        ::_exit(failedChecksSoFar() > before ? 1 : 0);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "still running after " << seconds << " s: killed";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child failed (status " << status << ")";
        return false;
    }
    return true;
}
