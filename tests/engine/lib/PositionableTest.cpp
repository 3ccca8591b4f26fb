/*
 * Checks positions and rotations that follow a parent, and the two steps that copy linked objects.
 * The first step, clone(), copies an object and notes source and copy in a map, while the copy
 * still points at the sources. The second, remap(), looks those pointers up in the map and swaps
 * them for the copies, so it may start only when every object referred to has been cloned. A
 * followed position is cached, and the tests pin down when it is refreshed.
 */
#include "engine/lib/Positionable.h"
#include "support/TestAssert.h"

#include <memory>
#include <vector>

using TeskLib::CloneMap;
using TeskLib::Positionable;
using TeskLib::Vector2;

namespace {
const float kHalfPi = 1.5707964f;

struct ParentChild : ::testing::Test {
    Positionable parent;
    Positionable child;
    void SetUp() override {
        parent.setPosition(100, 50);
        // A quarter turn takes the child's offset (10, 0) to (0, 10), so with the parent at (100,
        // 50) the child stands at (100, 60).
        parent.setRotation(kHalfPi);
        child.setPosition(10, 0);
        child.setParent(&parent, true);
    }
};
} // namespace

TEST_F(ParentChild, FollowsParentPositionAndRotation) {
    EXPECT_NEAR(100.0f, child.getPosition().x, 1e-4f);
    EXPECT_NEAR(60.0f, child.getPosition().y, 1e-4f);
    EXPECT_FLOAT_EQ(kHalfPi, child.getRotation());
}

TEST_F(ParentChild, WithoutInheritedRotationOnlyTheOffsetApplies) {
    child.setParent(&parent, false);
    child.setRotation(0.25f);
    EXPECT_FLOAT_EQ(110.0f, child.getPosition().x);
    EXPECT_FLOAT_EQ(50.0f, child.getPosition().y);
    EXPECT_FLOAT_EQ(0.25f, child.getRotation());
}

TEST_F(ParentChild, CacheRefreshesOnlyWhenMarkedDirty) {
    child.getPosition();
    EXPECT_FALSE(child.isDirty());
    // The parent does not tell its child that it moved: the child keeps answering 100 until it is
    // marked dirty, then gives (0, 0) + (0, 10).
    parent.setPosition(0, 0);
    EXPECT_NEAR(100.0f, child.getPosition().x, 1e-4f);
    child.markDirty();
    EXPECT_NEAR(0.0f, child.getPosition().x, 1e-4f);
    EXPECT_NEAR(10.0f, child.getPosition().y, 1e-4f);

    // Moving the child itself refreshes it at once.
    child.translate(Vector2(0, 5));
    // The offset is now (10, 5), and the quarter turn takes (x, y) to (-y, x), which is (-5, 10).
    EXPECT_NEAR(-5.0f, child.getPosition().x, 1e-4f);
    EXPECT_NEAR(10.0f, child.getPosition().y, 1e-4f);
}

TEST(Positionable, WithoutParentReturnsLocalPositionAndStaysDirty) {
    Positionable p;
    EXPECT_TRUE(p.isDirty());
    p.setPosition(Vector2(3, 4));
    EXPECT_EQ(Vector2(3, 4), p.getPosition());
    // Without a parent, reading the position does not clear the flag as it does for a child.
    EXPECT_TRUE(p.isDirty());
    p.setRotation(2.0f);
    EXPECT_FLOAT_EQ(2.0f, p.getRotation());
}

TEST(Positionable, ChainComposesRotations) {
    Positionable grand, parent, child;
    grand.setRotation(0.1f);
    parent.setRotation(0.2f);
    child.setRotation(0.3f);
    parent.setParent(&grand, true);
    child.setParent(&parent, true);
    EXPECT_NEAR(0.6f, child.getRotation(), 1e-6f);

    // Positions compose along the chain too: grand at (10, 0) turned a quarter, parent 10 ahead
    // of it, child 10 ahead of the parent.
    grand.setRotation(kHalfPi);
    parent.setRotation(0);
    child.setRotation(0);
    grand.setPosition(10, 0);
    parent.setPosition(10, 0);
    child.setPosition(10, 0);
    // The parent stands at (10, 0) + (0, 10) = (10, 10) and inherits the quarter turn, which puts
    // the child another 10 along y.
    EXPECT_NEAR(10.0f, child.getPosition().x, 1e-4f);
    EXPECT_NEAR(20.0f, child.getPosition().y, 1e-4f);
}

TEST_F(ParentChild, CloneAndRemapRepointsParentAtItsCopy) {
    CloneMap map;
    std::unique_ptr<Positionable> parentCopy(parent.clone(&map));
    std::unique_ptr<Positionable> childCopy(child.clone(&map));
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(childCopy.get(), map[&child]);
    // A clone keeps the source's parent until remap(), as the parent's copy might not exist yet.
    EXPECT_EQ(&parent, childCopy->getParent());
    parentCopy->remap(map);
    childCopy->remap(map);
    EXPECT_EQ(parentCopy.get(), childCopy->getParent());
    EXPECT_TRUE(childCopy->getInheritRotation());

    // The copies are independent of the sources.
    parent.setPosition(0, 0);
    EXPECT_NEAR(100.0f, childCopy->getPosition().x, 1e-4f);
    EXPECT_NEAR(60.0f, childCopy->getPosition().y, 1e-4f);
}

TEST_F(ParentChild, CloneWithoutMapKeepsSourceParent) {
    std::unique_ptr<Positionable> copy(child.clone(nullptr));
    EXPECT_EQ(&parent, copy->getParent());
    EXPECT_TRUE(copy->isDirty());
    EXPECT_EQ(Vector2(10, 0), copy->getLocalPosition());
}

TEST_F(ParentChild, SecondRemapAsserts) {
    CloneMap map;
    std::unique_ptr<Positionable> parentCopy(parent.clone(&map));
    std::unique_ptr<Positionable> childCopy(child.clone(&map));
    childCopy->remap(map);
    // The parent is already a copy by now, and copies are not keys of the map, so a second lookup
    // could not find it.
    ZV_EXPECT_ASSERT(childCopy->remap(map));
}

TEST_F(ParentChild, RemapWithParentMissingFromMapAsserts) {
    CloneMap map;
    std::unique_ptr<Positionable> childCopy(child.clone(&map));
    // Only the child was cloned. A missing parent must not leave the copy quietly tied to the
    // source.
    ZV_EXPECT_ASSERT(childCopy->remap(map));
}

namespace {
// A small scene-like graph: a group owns its members, and each member may point at another
// member it follows (not owned).
class Member : public Positionable {
public:
    Member* mTarget = nullptr;
    Member() = default;
    Member(const Member& o) : Positionable(o), mTarget(o.mTarget) {}
    // Overridden so that the copy is a Member and carries mTarget, which still names the source's
    // target until remap(). The map must not be null here.
    Member* clone(CloneMap* map) override {
        Member* copy = new Member(*this);
        (*map)[this] = copy;
        return copy;
    }
    void remap(const CloneMap& map) override {
        // The base repoints the parent, then the target gets the same treatment; a null target
        // stays null.
        Positionable::remap(map);
        mTarget = remapped(map, mTarget);
    }
};

class Group : public TeskLib::Cloneable {
public:
    std::vector<std::unique_ptr<Member>> mMembers;
    Group* clone(CloneMap* map) override {
        Group* copy = new Group();
        (*map)[this] = copy;
        for (auto& m : mMembers) {
            copy->mMembers.emplace_back(m->clone(map));
        }
        return copy;
    }
    void remap(const CloneMap& map) override {
        for (auto& m : mMembers) {
            m->remap(map);
        }
    }
};
} // namespace

TEST(Cloneable, GraphCopyRepointsInternalReferences) {
    Group g;
    for (int i = 0; i < 3; i++) {
        g.mMembers.emplace_back(new Member());
        g.mMembers.back()->setPosition(float(i), 0);
    }
    Member* m0 = g.mMembers[0].get();
    Member* m1 = g.mMembers[1].get();
    Member* m2 = g.mMembers[2].get();
    m1->setParent(m0, true);
    // m1 points ahead to m2, which is cloned after it, so a lookup during clone() would not find
    // it.
    m1->mTarget = m2;
    m2->mTarget = m0;

    CloneMap map;
    std::unique_ptr<Group> copy(g.clone(&map));
    // The group itself and its three members.
    EXPECT_EQ(4u, map.size());
    copy->remap(map);
    Member* c0 = copy->mMembers[0].get();
    Member* c1 = copy->mMembers[1].get();
    Member* c2 = copy->mMembers[2].get();
    EXPECT_EQ(c0, c1->getParent());
    EXPECT_EQ(c2, c1->mTarget);
    EXPECT_EQ(c0, c2->mTarget);
    EXPECT_EQ(nullptr, c0->mTarget);
    EXPECT_EQ(nullptr, c0->getParent());
    // The sources are untouched.
    EXPECT_EQ(m0, m1->getParent());
    EXPECT_EQ(m2, m1->mTarget);
    EXPECT_FALSE(m1->isRemapped());
    EXPECT_TRUE(c1->isRemapped());
}

TEST(CloneableDeathTest, RemappedAssertsOnMissingEntryOrWrongKind) {
    Member a;
    Positionable plain;
    CloneMap map;
    std::unique_ptr<Positionable> plainCopy(plain.clone(&map));
    EXPECT_EQ(nullptr, TeskLib::Cloneable::remapped<Member>(map, nullptr));
    ZV_EXPECT_ASSERT(TeskLib::Cloneable::remapped(map, &a));
    // The entry now exists, but its copy is a Positionable and not the Member that the type of a
    // asks for.
    map[&a] = plainCopy.get();
    ZV_EXPECT_ASSERT(TeskLib::Cloneable::remapped(map, &a));
}
