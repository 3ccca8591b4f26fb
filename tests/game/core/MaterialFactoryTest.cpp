#include "game/core/MaterialFactory.h"

#include "physics/Material.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

class MaterialFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { MaterialFactory::create(); }
    void TearDown() override { MaterialFactory::destroy(); }
};

TEST_F(MaterialFactoryTest, MaterialsByIdAndUnknownIdsRememberedAsNone) {
    PhysTesk::Material* rock = new PhysTesk::Material(0.5f, 0.1f, 2.0f, 0.0f);
    MaterialFactory::instance()->addMaterial("rock", rock);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("rock"), rock);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("ice"), nullptr);
    EXPECT_EQ(MaterialFactory::instance()->getEntryCount(), 2); // "ice" is remembered
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("ice"), nullptr);
}

TEST_F(MaterialFactoryTest, ALaterMaterialReplacesTheEarlierOneWhichStaysAlive) {
    PhysTesk::Material* first = new PhysTesk::Material(0.5f, 0.0f, 0.0f, 0.0f);
    PhysTesk::Material* second = new PhysTesk::Material(0.9f, 0.0f, 0.0f, 0.0f);
    MaterialFactory::instance()->addMaterial("rock", first);
    MaterialFactory::instance()->addMaterial("rock", second);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("rock"), second);
    // A body may still point at the first one: it is freed with the table (ASan checks both).
    EXPECT_FLOAT_EQ(first->getFriction(), 0.5f);
}

TEST(MaterialFactory, UseBeforeCreateAndDoubleCreateAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    EXPECT_FALSE(MaterialFactory::exists());
    ZV_EXPECT_ASSERT(MaterialFactory::instance());
    MaterialFactory::create();
    ZV_EXPECT_ASSERT(MaterialFactory::create());
    MaterialFactory::destroy();
    EXPECT_FALSE(MaterialFactory::exists());
}

} // namespace
