/*
 * Checks that a failing TESK_ASSERT ends the process with a message giving file, line, function
 * and expression, and that a true condition passes.
 */
#include "engine/lib/TeskAssert.h"
#include "support/TestAssert.h"

namespace {
void requirePositive(int value) {
    TESK_ASSERT(value > 0);
}
} // namespace

TEST(TeskAssertDeathTest, NamesExpressionFileAndFunction) {
    ZV_REQUIRE_ASSERTS();
    EXPECT_DEATH(requirePositive(0), "TeskAssertTest.cpp:[0-9]+: .*requirePositive.*value > 0");
}

TEST(TeskAssert, PassesWhenTrue) {
    requirePositive(1);
}
