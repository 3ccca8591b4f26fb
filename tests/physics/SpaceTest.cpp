#include "physics/Space.h"
#include "PhysicsTestSupport.h"
#include "physics/CollisionListener.h"
#include "physics/CollisionManager.h"
#include "physics/GeometryManager.h"
#include "tests/support/TestAssert.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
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

// How many contacts each pair of bodies (by their names, in order) made in the passes so far.
class PairCounts : public PhysTesk::CollisionListener {
public:
    bool collision(PhysTesk::World*, PhysTesk::Body* b1, PhysTesk::Body* b2,
                   const TeskLib::Vector2&, const TeskLib::Vector2&, float) override {
        ++counts[std::min(b1->getName(), b2->getName()) + std::max(b1->getName(), b2->getName())];
        return true;
    }
    void postCollision(PhysTesk::World*) override {}
    std::map<std::string, int> counts;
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

// A pass collides each touching pair once, whatever the nested space overlaps in the space that
// holds it: a and c touch inside the nested space, b and d (when there) touch a and c from the
// top. A ball circle meets another in one contact.
TEST(SpaceTest, EachPairWithinANestedSpaceIsCollidedOnceAPass) {
    struct Case {
        const char* name;
        std::vector<std::string> atTop;
        // c in a space nested in the nested one.
        bool deeper;
        std::map<std::string, int> counts;
    };
    const Case cases[] = {
        {"nothing at the top", {}, false, {{"ac", 1}}},
        {"one partner at the top", {"b"}, false, {{"ab", 1}, {"ac", 1}}},
        {"two partners at the top", {"b", "d"}, false, {{"ab", 1}, {"ac", 1}, {"cd", 1}}},
        {"c one level deeper", {"b"}, true, {{"ab", 1}, {"ac", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysTesk::World world;
        std::map<std::string, PhysTesk::Body*> balls = {
            {"a", PhysTestSupport::makeBall("a", 0, 0, 20, 15)},
            {"b", PhysTestSupport::makeBall("b", 30, 0, 20, 15)},
            {"c", PhysTestSupport::makeBall("c", -30, 0, 20, 15)},
            {"d", PhysTestSupport::makeBall("d", -60, 0, 20, 15)}};
        for (const auto& [name, ball] : balls) {
            ASSERT_TRUE(world.add(ball));
        }
        Space top(Space::HASH, nullptr);
        Space nested(Space::SIMPLE, &top);
        Space deeper(Space::SIMPLE, &nested);
        std::vector<std::pair<PhysTesk::Body*, dSpaceID>> places = {
            {balls["a"], nested.getOdeSpace()},
            {balls["c"], c.deeper ? deeper.getOdeSpace() : nested.getOdeSpace()}};
        for (const std::string& name : c.atTop) {
            places.push_back({balls[name], top.getOdeSpace()});
        }
        const dSpaceID worldSpace = world.getGeometryManager()->getSpace();
        for (const auto& [body, space] : places) {
            dSpaceRemove(worldSpace, body->getGeom(0));
            dSpaceAdd(space, body->getGeom(0));
        }
        PlacedGeometry geometry(top.getOdeSpace());
        PhysTesk::CollisionManager pass(&geometry);
        PairCounts counts;
        ASSERT_TRUE(pass.addCollisionListener(&counts));
        pass.collide(&world, false);
        EXPECT_EQ(counts.counts, c.counts);
        counts.counts.clear();
        pass.collide(&world, false);
        EXPECT_EQ(counts.counts, c.counts) << "second pass";
        pass.removeCollisionListener(&counts);
        for (const auto& [body, space] : places) {
            dSpaceRemove(space, body->getGeom(0));
            dSpaceAdd(worldSpace, body->getGeom(0));
        }
    }
}

// ODE takes the spaces nested in a destroyed space out of it: the count of nested spaces
// follows, so that the pass stops asking every pair whether it is a space.
TEST(SpaceTest, ASpaceWhoseParentIsDestroyedFirstIsNoLongerNested) {
    ASSERT_FALSE(Space::anyNested());
    auto parent = std::make_unique<Space>(Space::HASH, nullptr);
    Space child(Space::SIMPLE, parent.get());
    Space grandchild(Space::SIMPLE, &child);
    EXPECT_TRUE(Space::anyNested());
    parent.reset();
    EXPECT_EQ(dGeomGetSpace(reinterpret_cast<dGeomID>(child.getOdeSpace())), nullptr);
    // The grandchild stays in the child.
    EXPECT_TRUE(Space::anyNested());
    child.removeSpace(&grandchild);
    EXPECT_FALSE(Space::anyNested());
    Space other(Space::HASH, nullptr);
    other.addSpace(&child);
    EXPECT_TRUE(Space::anyNested());
    other.removeSpace(&child);
    EXPECT_FALSE(Space::anyNested());
}
