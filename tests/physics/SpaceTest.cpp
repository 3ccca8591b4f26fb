#include "physics/Space.h"
#include "tests/support/TestAssert.h"

#include <gtest/gtest.h>

using PhysTesk::Space;

TEST(SpaceTest, MakesTheRequestedKindAndNestsSpaces) {
    Space hashed(Space::HASH, nullptr);
    Space simple(Space::SIMPLE, &hashed);
    EXPECT_EQ(dGeomGetClass(reinterpret_cast<dGeomID>(hashed.getOdeSpace())), dHashSpaceClass);
    EXPECT_EQ(dGeomGetClass(reinterpret_cast<dGeomID>(simple.getOdeSpace())), dSimpleSpaceClass);
    EXPECT_EQ(dSpaceGetNumGeoms(hashed.getOdeSpace()), 1);
    hashed.removeSpace(&simple);
    EXPECT_EQ(dSpaceGetNumGeoms(hashed.getOdeSpace()), 0);
    hashed.addSpace(&simple);
    EXPECT_EQ(dSpaceGetNumGeoms(hashed.getOdeSpace()), 1);
    hashed.removeSpace(&simple);
}

TEST(SpaceTest, UnknownKindIsRefused) {
    ZV_EXPECT_ASSERT(Space(static_cast<Space::SpaceType>(2), nullptr));
}
