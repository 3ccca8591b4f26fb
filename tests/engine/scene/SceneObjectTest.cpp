/*
 * Checks the base behaviour of objects in a scene: hit tests, drawing and ticking through an
 * attached drawable, following a parent, and copying. A counting drawable stands in for real
 * graphics and can keep a tally of living instances, which is how the tests see who deletes what.
 * Ownership is the main thread: a boundary belongs to its object, while a drawable belongs to it
 * only if it was attached that way or made by cloning.
 */
#include "engine/scene/SceneObject.h"

#include "SceneTestKit.h"
#include "engine/lib/Circle.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Drawable.h"
#include "engine/scene/Scene.h"
#include "support/TestAssert.h"

#include <cmath>

using scenetest::SceneTest;
using TeskLib::Vector2;

namespace {

// Counts its draws and ticks; its clone is a new drawable or, when shared, itself.
class CountingDrawable : public Tesk::Drawable {
public:
    // The tally behind the pointer is shared with the clones and must outlive them all, since each
    // destructor writes to it.
    explicit CountingDrawable(bool shared = false, int* alive = nullptr)
        : mShared(shared), mAlive(alive) {
        if (mAlive != nullptr) {
            ++*mAlive;
        }
    }
    ~CountingDrawable() override {
        if (mAlive != nullptr) {
            --*mAlive;
        }
    }
    // Counts on every call, and finishes only if finishAfter is above 0: with 2, the first call
    // returns false and the second true.
    bool tick() override { return ++ticks >= finishAfter && finishAfter > 0; }
    void draw(Tesk::Graphics*, Tesk::Camera*, Tesk::SceneObject* object, bool screen) override {
        ++draws;
        lastObject = object;
        lastScreenSpace = screen;
    }
    // The shared form hands out itself, so source and copy end up with the same pointer. A real
    // clone starts with fresh counts and is not shared.
    Tesk::Drawable* clone() override {
        return mShared ? this : new CountingDrawable(false, mAlive);
    }

    int draws = 0;
    int ticks = 0;
    int finishAfter = 0;
    Tesk::SceneObject* lastObject = nullptr;
    bool lastScreenSpace = false;

private:
    bool mShared;
    int* mAlive;
};

class SceneObjectTest : public SceneTest {};

TEST_F(SceneObjectTest, HitTestTurnsThePointIntoTheObjectsFrame) {
    Tesk::SceneObject object("o", 0.0f);
    object.setPosition(100.0f, 50.0f);
    object.setRotation(static_cast<float>(M_PI / 2));
    object.setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 100.0f, 10.0f));
    // The offset (0, 40) turns into 40 along the long side of the 100 by 10 rectangle and hits;
    // (40, 0) falls 40 across the short side and misses. Without the turn both answers would be
    // reversed.
    EXPECT_TRUE(object.contains(Vector2(100.0f, 90.0f)));
    EXPECT_FALSE(object.contains(Vector2(140.0f, 50.0f)));
    // With no boundary an object contains nothing, not even its own position.
    object.setBoundary(nullptr);
    EXPECT_FALSE(object.contains(Vector2(100.0f, 50.0f)));
}

TEST_F(SceneObjectTest, DrawsThroughItsDrawableOnlyWhenVisible) {
    // Lives on the stack and is attached with false, so the object must not delete it; being
    // declared first, it also outlives the object.
    CountingDrawable drawable;
    Tesk::SceneObject object("o", 0.0f);
    object.setDrawable(&drawable, false);
    object.setVisible(false);
    object.draw(&graphics, nullptr);
    EXPECT_EQ(drawable.draws, 0);
    object.setVisible(true);
    object.setUseCamera(0);
    object.draw(&graphics, nullptr);
    EXPECT_EQ(drawable.draws, 1);
    EXPECT_EQ(drawable.lastObject, &object);
    EXPECT_TRUE(drawable.lastScreenSpace);
}

TEST_F(SceneObjectTest, TickFinishesOnlyWithItsDrawable) {
    // Without a drawable there is nothing that could finish, however often it ticks.
    Tesk::SceneObject bare("bare", 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(bare.tick());
    }
    CountingDrawable drawable;
    drawable.finishAfter = 2;
    Tesk::SceneObject object("o", 0.0f);
    object.setDrawable(&drawable, false);
    EXPECT_FALSE(object.tick());
    EXPECT_TRUE(object.tick());
    EXPECT_TRUE(object.getDeleteWhenFinished());
}

TEST_F(SceneObjectTest, TickLetsAChildFollowItsParent) {
    Tesk::SceneObject parent("p", 0.0f);
    Tesk::SceneObject child("c", 0.0f);
    // From here on, positions set on the child are relative to the parent; getPosition() returns
    // the sum.
    child.setParent(&parent, true);
    child.setPosition(10.0f, 0.0f);
    EXPECT_EQ(child.getPosition(), Vector2(10.0f, 0.0f));
    parent.setPosition(100.0f, 0.0f);
    EXPECT_EQ(child.getPosition(), Vector2(10.0f, 0.0f)); // cached until the next tick
    child.tick();
    EXPECT_EQ(child.getPosition(), Vector2(110.0f, 0.0f));
}

TEST_F(SceneObjectTest, CopyGetsItsOwnBoundaryAndSettings) {
    Tesk::SceneObject source("src", 7.0f);
    source.setPosition(3.0f, 4.0f);
    source.setBoundary(new TeskLib::Circle(0.0f, 0.0f, 5.0f));
    source.setTopLayer(true);
    source.setUseCamera(0);
    source.setVisible(false);
    {
        // The inner scope ends the copy's life early, so that the check after it would notice a
        // boundary shared by both.
        std::unique_ptr<Tesk::SceneObject> copy(source.clone(nullptr));
        EXPECT_NE(copy->getBoundary(), source.getBoundary());
        EXPECT_EQ(copy->getId(), "src");
        EXPECT_FLOAT_EQ(copy->getDepth(), 7.0f);
        EXPECT_TRUE(copy->isTopLayer());
        EXPECT_EQ(copy->getUseCamera(), 0);
        EXPECT_FALSE(copy->isVisible());
        EXPECT_EQ(copy->getScene(), nullptr);
    }
    // The copy's deletion left the source's circle alone.
    EXPECT_TRUE(source.contains(Vector2(5.0f, 6.0f)));
}

TEST_F(SceneObjectTest, RegressionCopyOwnsTheDrawableItsCloneMade) {
    int alive = 0;
    {
        CountingDrawable unowned(false, &alive);
        Tesk::SceneObject source("src", 0.0f);
        source.setDrawable(&unowned, false);
        std::unique_ptr<Tesk::SceneObject> copy(source.clone(nullptr));
        ASSERT_NE(copy->getDrawable(), nullptr);
        EXPECT_NE(copy->getDrawable(), &unowned);
        EXPECT_TRUE(copy->ownsDrawable());
        // The original and the clone made for the copy.
        EXPECT_EQ(alive, 2);
    }
    // A copy that did not own its clone would leave one alive here.
    EXPECT_EQ(alive, 0); // the copy's drawable went with the copy

    // A drawable that clone() shares stays with its owner: the copy must not delete it.
    CountingDrawable* shared = new CountingDrawable(true, &alive);
    {
        Tesk::SceneObject source("src", 0.0f);
        source.setDrawable(shared, true);
        std::unique_ptr<Tesk::SceneObject> copy(source.clone(nullptr));
        EXPECT_EQ(copy->getDrawable(), shared);
        EXPECT_FALSE(copy->ownsDrawable());
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(SceneObjectTest, DepthChangeOutsideASceneOnlyStoresIt) {
    Tesk::SceneObject object("o", 1.0f);
    // Within a scene a new depth also moves the object in the sorted list; alone it has no list to
    // move in.
    object.setDepth(9.0f);
    EXPECT_FLOAT_EQ(object.getDepth(), 9.0f);
    EXPECT_EQ(object.getScene(), nullptr);
}

TEST_F(SceneObjectTest, MisuseIsCaught) {
    ZV_REQUIRE_ASSERTS();
    CountingDrawable drawable;
    Tesk::SceneObject object("o", 0.0f);
    object.setDrawable(&drawable, false);
    // Attaching again what is already attached is refused, for drawables and, below, for
    // boundaries.
    ZV_EXPECT_ASSERT(object.setDrawable(&drawable, false));
    TeskLib::Rect* rect = new TeskLib::Rect(true, 0, 0, 1, 1);
    object.setBoundary(rect);
    ZV_EXPECT_ASSERT(object.setBoundary(rect));
    object.setTransient(true);
    // Transient objects are left out of copies, so asking for a clone of one is a mistake.
    ZV_EXPECT_ASSERT(object.clone(nullptr));
    // The scene holds plain pointers to its objects, so one must be taken out before it is
    // deleted.
    ZV_EXPECT_ASSERT({
        Tesk::Scene scene("s", false);
        Tesk::SceneObject* inScene = new Tesk::SceneObject("x", 0.0f);
        scene.addObject(inScene);
        delete inScene;
    });
}

} // namespace
