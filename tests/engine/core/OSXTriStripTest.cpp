/*
 * Checks that a strip starts with zeroed vertices, that its setters change just what they are
 * given, and that an index outside 0 to count - 1 trips an assertion.
 */
#include "engine/core/OSXTriStrip.h"

#include "support/TestAssert.h"

#include <gtest/gtest.h>

using Tesk::OSXTriStrip;

TEST(OSXTriStrip, StartsZeroedAndKeepsEachVertexsFields) {
    OSXTriStrip strip(3);
    ASSERT_EQ(strip.getVertexCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const OSXTriStrip::Vertex& v = strip.getVertices()[i];
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
        EXPECT_EQ(v.color, 0u);
    }
    strip.setColor(0xff112233);
    // Has to follow the whole-strip setColor, which would overwrite it; vertices 0 and 2 keep
    // 0xff112233.
    strip.setColor(1, 0x80ffffff);
    strip.setPosition(2, 1.5f, -2.0f, 0.25f);
    strip.setTexCoord(0, 0.5f, 1.0f);
    const OSXTriStrip::Vertex* v = strip.getVertices();
    EXPECT_EQ(v[0].color, 0xff112233u);
    EXPECT_EQ(v[1].color, 0x80ffffffu);
    EXPECT_EQ(v[2].color, 0xff112233u);
    EXPECT_EQ(v[2].x, 1.5f);
    EXPECT_EQ(v[2].y, -2.0f);
    EXPECT_EQ(v[2].z, 0.25f);
    EXPECT_EQ(v[0].u, 0.5f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].x, 0.0f);
}

TEST(OSXTriStrip, IndexOutsideTheStripIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    OSXTriStrip strip(2);
    // A strip of 2 has indices 0 and 1, so 2 is the first one past the end.
    ZV_EXPECT_ASSERT(strip.setPosition(2, 0, 0, 0));
    ZV_EXPECT_ASSERT(strip.setColor(-1, 0));
    ZV_EXPECT_ASSERT(strip.setTexCoord(5, 0, 0));
}
