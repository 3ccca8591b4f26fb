#pragma once
// Expecting an assertion to fire only makes sense where assertions are compiled in; the i386
// build compiles them out and skips such tests. This is the one reason a test may be skipped:
// the test programs' main fails the run on any other skip (see TestMain.cpp).
#include <gtest/gtest.h>

inline constexpr const char* kAssertsCompiledOut = "assertions are compiled out in this build";

#if defined(TESK_ASSERTS_ENABLED)
#define ZV_EXPECT_ASSERT(statement) EXPECT_DEATH(statement, "Assertion")
#define ZV_REQUIRE_ASSERTS() static_cast<void>(0)
#else
#define ZV_EXPECT_ASSERT(statement) GTEST_SKIP() << kAssertsCompiledOut
#define ZV_REQUIRE_ASSERTS() GTEST_SKIP() << kAssertsCompiledOut
#endif
