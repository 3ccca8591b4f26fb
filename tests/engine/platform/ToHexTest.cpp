/*
 * Checks toHex's text form: 0x0f keeps its leading zero, and zero length gives an empty string.
 */
#include "engine/platform/ToHex.h"

#include <gtest/gtest.h>

TEST(ToHexTest, TwoLowercaseDigitsPerByteHighFirst) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x12};
    EXPECT_EQ("000fa0ff12", Tesk::toHex(bytes, sizeof bytes));
    EXPECT_EQ("", Tesk::toHex(bytes, 0));
}
