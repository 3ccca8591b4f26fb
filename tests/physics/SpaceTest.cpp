#include "physics/Space.h"
#include "PhysicsTestSupport.h"
#include "physics/CollisionListener.h"
#include "physics/CollisionManager.h"
#include "physics/GeometryManager.h"
#include "tests/support/TestAssert.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// A collision space whose geometries the test places itself.
class PlacedGeometry : public PhysTesk::GeometryManager {
public:
    explicit PlacedGeometry(dSpaceID space) : mSpace(space) {}
    dSpaceID getSpace() override { return mSpace; }
    void addBody(PhysTesk::Body*) override {}
    void removeBody(PhysTesk::Body*) override {}

private:
    dSpaceID mSpace;
};

class PairNames : public PhysTesk::CollisionListener {
public:
    bool collision(PhysTesk::World*, PhysTesk::Body* b1, PhysTesk::Body* b2,
                   const TeskLib::Vector2&, const TeskLib::Vector2&, float) override {
        std::string pair = b1->getName() < b2->getName() ? b1->getName() + b2->getName()
                                                         : b2->getName() + b1->getName();
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
            pairs.push_back(pair);
        }
        return true;
    }
    void postCollision(PhysTesk::World*) override {}
    std::vector<std::string> pairs;
};

} // namespace

// A space nested in the collision space comes to the pass as one geometry: the pass meets it
// with the others (b with the nested a) and looks into it (a with c, both nested), in every
// build.
TEST(SpaceTest, TheCollisionPassLooksIntoNestedSpaces) {
    PhysTesk::World world;
    PhysTesk::Body* a = PhysTestSupport::makeBall("a", 0, 0, 20, 15);
    PhysTesk::Body* b = PhysTestSupport::makeBall("b", 30, 0, 20, 15);
    PhysTesk::Body* c = PhysTestSupport::makeBall("c", -30, 0, 20, 15);
    for (PhysTesk::Body* body : {a, b, c}) {
        ASSERT_TRUE(world.add(body));
    }
    Space top(Space::HASH, nullptr);
    Space nested(Space::SIMPLE, &top);
    EXPECT_TRUE(Space::anyNested());
    const dSpaceID worldSpace = world.getGeometryManager()->getSpace();
    const std::pair<PhysTesk::Body*, dSpaceID> places[] = {
        {a, nested.getOdeSpace()}, {c, nested.getOdeSpace()}, {b, top.getOdeSpace()}};
    for (const auto& [body, space] : places) {
        dSpaceRemove(worldSpace, body->getGeom(0));
        dSpaceAdd(space, body->getGeom(0));
    }
    PlacedGeometry geometry(top.getOdeSpace());
    PhysTesk::CollisionManager pass(&geometry);
    PairNames names;
    ASSERT_TRUE(pass.addCollisionListener(&names));
    pass.collide(&world, false);
    pass.removeCollisionListener(&names);
    std::sort(names.pairs.begin(), names.pairs.end());
    EXPECT_EQ(names.pairs, (std::vector<std::string>{"ab", "ac"}));
    // The bodies leave the world from its own space.
    for (const auto& [body, space] : places) {
        dSpaceRemove(space, body->getGeom(0));
        dSpaceAdd(worldSpace, body->getGeom(0));
    }
}
