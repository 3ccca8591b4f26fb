// The entry of every test program. On top of GoogleTest's own main it makes sure a run cannot
// hide a failure:
//  - a test may be skipped only because it needs an assertion to fire and this build compiles
//    assertions out (kAssertsCompiledOut in TestAssert.h); any other skip fails the program;
//  - a suite whose shared set-up or tear-down failed fails the program, with the suite named,
//    even though GoogleTest marks its tests as skipped;
//  - every skipped test is appended, with its reason, to the file named by ZV_SKIP_LOG (one
//    line each, "program suite.test: reason"), so that the test command can count them.
#include "support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SkipPolicy : public ::testing::EmptyTestEventListener {
public:
    explicit SkipPolicy(std::string program) : mProgram(std::move(program)) {}

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult* result = test.result();
        if (!result->Skipped()) {
            return;
        }
        std::string reason;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped()) {
                reason = part.message();
            }
        }
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        // Reported once for the whole suite in finish().
        const bool setUpFailed = reason.empty() && mCurrentSuite != nullptr &&
                                 mCurrentSuite->ad_hoc_test_result().Failed();
        if (setUpFailed) {
            reason = "its suite's set-up failed";
        }
        mSkips.push_back(mProgram + " " + name + ": " + (reason.empty() ? "(no reason)" : reason));
        if (!setUpFailed && reason != kAssertsCompiledOut) {
            mBadSkips.push_back(name + ": " + (reason.empty() ? "(no reason)" : reason));
        }
    }

    // When a suite's shared set-up fails, GoogleTest skips its tests without a reason.
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { mCurrentSuite = &suite; }

    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        if (suite.ad_hoc_test_result().Failed()) {
            mFailedSuites.push_back(suite.name());
        }
        mCurrentSuite = nullptr;
    }

    // Writes the skip records and reports what breaks the rules; false when the run must fail.
    bool finish() const {
        if (const char* log = std::getenv("ZV_SKIP_LOG"); log != nullptr && *log != '\0') {
            if (FILE* f = std::fopen(log, "a")) {
                for (const std::string& line : mSkips) {
                    std::fprintf(f, "%s\n", line.c_str());
                }
                std::fclose(f);
            }
        }
        for (const std::string& suite : mFailedSuites) {
            std::fprintf(stderr, "FAILED: the shared set-up or tear-down of %s failed\n",
                         suite.c_str());
        }
        for (const std::string& skip : mBadSkips) {
            std::fprintf(stderr,
                         "FAILED: skipped for a reason other than compiled-out "
                         "assertions: %s\n",
                         skip.c_str());
        }
        return mFailedSuites.empty() && mBadSkips.empty();
    }

private:
    std::string mProgram;
    const ::testing::TestSuite* mCurrentSuite = nullptr;
    std::vector<std::string> mSkips;
    std::vector<std::string> mBadSkips;
    std::vector<std::string> mFailedSuites;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string program = argc > 0 ? argv[0] : "test";
    program = program.substr(program.find_last_of('/') + 1);
    // Owned by GoogleTest's listener list once appended.
    SkipPolicy* policy = new SkipPolicy(program);
    ::testing::UnitTest::GetInstance()->listeners().Append(policy);
    const int result = RUN_ALL_TESTS();
    const bool clean = policy->finish();
    return result != 0 ? result : (clean ? 0 : 1);
}
