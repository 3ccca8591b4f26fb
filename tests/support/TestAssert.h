#pragma once
// Expecting an assertion to fire only makes sense where assertions are compiled in; the i386
// build compiles them out and skips such tests.
#include <gtest/gtest.h>

#if defined(TESK_ASSERTS_ENABLED)
#define ZV_EXPECT_ASSERT(statement) EXPECT_DEATH(statement, "Assertion")
#define ZV_REQUIRE_ASSERTS() static_cast<void>(0)
#else
#define ZV_EXPECT_ASSERT(statement) GTEST_SKIP() << "assertions are compiled out in this build"
#define ZV_REQUIRE_ASSERTS() GTEST_SKIP() << "assertions are compiled out in this build"
#endif
