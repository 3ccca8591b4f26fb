/*
 * Tests the container that orders, draws, picks, ticks, copies, merges and destroys scene objects,
 * and that keeps its camera within bounds. Probe objects write their ticks, draws and deletions to
 * a shared journal, and a listener notes additions and removals, so the order of events can be
 * compared as a list of names. A scene deletes the objects it still holds, and an object taken out
 * belongs to whoever removed it. Scenes made with true carry a physics world that is stepped,
 * cloned and merged with them.
 */
#include "engine/scene/Scene.h"

#include "SceneTestKit.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneListener.h"
#include "engine/scene/SceneObject.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "support/OdeTestEnvironment.h"
#include "support/TestAssert.h"

#include <cmath>
#include <functional>
#include <ode/ode.h>

using TeskLib::Vector2;

namespace {

// The caller has to hand the body to a world, as nothing else holds it.
PhysTesk::Body* ball(const char* name) {
    PhysTesk::Body* body = new PhysTesk::Body(name, 1);
    body->addCircleGeom(5.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    return body;
}

// A body that counts its world's steps.
class CountingBody : public PhysTesk::Body {
public:
    explicit CountingBody(int* ticks) : PhysTesk::Body("counter", 1), mTicks(ticks) {
        addCircleGeom(5.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    }
    // Counts first, then lets the body do its normal work and passes on its result.
    bool tick() override {
        ++*mTicks;
        return PhysTesk::Body::tick();
    }

private:
    int* mTicks;
};

// A scene object that records its ticks and draws in a shared journal and can run a hook from
// its tick or destructor.
class Probe : public Tesk::SceneObject {
public:
    Probe(const std::string& id, float depth, std::vector<std::string>* journal = nullptr)
        : Tesk::SceneObject(id, depth), mJournal(journal) {}
    // The hook runs before the entry is written, so whatever it deletes stands ahead of this
    // object in the journal.
    ~Probe() override {
        if (onDestroy) {
            onDestroy();
        }
        if (mJournal != nullptr) {
            mJournal->push_back("delete " + getId());
        }
    }
    // The base tick still runs, but its result is dropped: the public flag alone decides whether
    // the probe is finished. The entry comes before the hook, so effects of the hook follow it in
    // the journal.
    bool tick() override {
        Tesk::SceneObject::tick();
        if (mJournal != nullptr) {
            mJournal->push_back("tick " + getId());
        }
        if (onTick) {
            onTick();
        }
        return finished;
    }
    // Makes no visibility test of its own, so the journal shows exactly which objects the scene
    // chose to draw.
    void draw(Tesk::Graphics*, Tesk::Camera*) override {
        if (mJournal != nullptr) {
            mJournal->push_back("draw " + getId());
        }
    }
    // Copies the id, depth, parent and local position; hooks, boundary and flags are not carried
    // over, and the journal is shared. The parent is still the source's until remap() replaces it
    // with the copy recorded in the map.
    Probe* clone(TeskLib::CloneMap* map) override {
        Probe* copy = new Probe(getId(), getDepth(), mJournal);
        copy->setParent(getParent(), getInheritRotation());
        // Takes the local position, because the copy has the same parent; the world position would
        // count the parent's twice.
        copy->TeskLib::Positionable::setPosition(getLocalPosition());
        if (map != nullptr) {
            (*map)[this] = copy;
        }
        return copy;
    }

    bool finished = false;
    std::function<void()> onTick;
    std::function<void()> onDestroy;

private:
    std::vector<std::string>* mJournal;
};

class Listener : public Tesk::SceneListener {
public:
    // Keeps names instead of pointers, as the objects may be deleted before the test looks.
    void objectAdded(Tesk::SceneObject* object) override { added.push_back(object->getId()); }
    void objectRemoved(Tesk::SceneObject* object) override {
        // Reads the position, as a level model does: a dangling parent would show here.
        positions.push_back(object->getPosition());
        removed.push_back(object->getId());
    }
    // The entries of removed and positions belong together by index.
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<Vector2> positions;
};

// Gives the names in the scene's own list order, which is by rising depth.
std::vector<std::string> ids(const Tesk::Scene& scene) {
    std::vector<std::string> result;
    for (Tesk::SceneObject* object : scene.getObjects()) {
        result.push_back(object->getId());
    }
    return result;
}

// The probe owns the rectangle; the probe itself belongs to the caller until a scene takes it.
Probe* boxed(const std::string& id, float depth, float x, float y, float size,
             std::vector<std::string>* journal = nullptr) {
    Probe* probe = new Probe(id, depth, journal);
    probe->setPosition(x, y);
    probe->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, size, size));
    return probe;
}

void setBounds(Tesk::Scene& scene, float minX, float maxX, float minY, float maxY) {
    scene.setMinX(minX);
    scene.setMaxX(maxX);
    scene.setMinY(minY);
    scene.setMaxY(maxY);
}

class SceneTest : public scenetest::SceneTest {};

TEST_F(SceneTest, KeepsObjectsInDepthOrderStableForEqualDepths) {
    Tesk::Scene scene("s", false);
    scene.addObject(new Probe("a5", 5.0f));
    scene.addObject(new Probe("b1", 1.0f));
    scene.addObject(new Probe("c5", 5.0f));
    scene.addObject(new Probe("d3", 3.0f));
    EXPECT_EQ(ids(scene), (std::vector<std::string>{"b1", "d3", "a5", "c5"}));
    // A change of depth reaches the scene, which places the object behind those that already have
    // depth 5, as if it had just been added.
    scene.find("b1")->setDepth(5.0f);
    EXPECT_EQ(ids(scene), (std::vector<std::string>{"d3", "a5", "c5", "b1"}));
}

TEST_F(SceneTest, DrawsDepthWindowsAndTopLayersApart) {
    std::vector<std::string> journal;
    Tesk::Scene scene("s", false);
    scene.addObject(new Probe("back", -10.0f, &journal));
    scene.addObject(new Probe("zero", 0.0f, &journal));
    scene.addObject(new Probe("front", 10.0f, &journal));
    Probe* top = new Probe("top", 0.0f, &journal);
    top->setTopLayer(true);
    top->setVisible(false); // the top layer draws without a visibility test of its own
    scene.addObject(top);
    Probe* second = new Probe("second", 0.0f, &journal);
    second->setSecondTopLayer(true);
    scene.addObject(second);
    Probe* hidden = new Probe("hidden", 0.0f, &journal);
    hidden->setVisible(false);
    scene.addObject(hidden);

    // With false, a depth equal to the end of the window is left out, so the window from 0 to 0 is
    // empty. With true, that same window takes the objects at exactly 0.
    scene.draw(&graphics, false, 0.0f, 0.0f);
    EXPECT_TRUE(journal.empty());
    scene.draw(&graphics, true, 0.0f, 0.0f);
    // The second top layer is drawn in the normal pass too, and again in its own; the first top
    // layer only in its own.
    EXPECT_EQ(journal, (std::vector<std::string>{"draw zero", "draw second"}));
    journal.clear();
    scene.draw(&graphics, false, -1e9f, 0.0f);
    scene.draw(&graphics, false, 0.0f, 1e9f);
    EXPECT_EQ(journal, (std::vector<std::string>{"draw back", "draw front"}));
    journal.clear();
    scene.drawTopLayer(&graphics);
    scene.drawSecondTopLayer(&graphics);
    EXPECT_EQ(journal, (std::vector<std::string>{"draw top", "draw second"}));
}

TEST_F(SceneTest, PickPrefersTopLayerThenDepthThenTheLaterObject) {
    Tesk::Scene scene("s", false);
    for (const char* id : {"first", "second"}) {
        Probe* p = boxed(id, 0.0f, 400.0f, 300.0f, 50.0f);
        p->setUseCamera(0);
        scene.addObject(p);
    }
    // At equal depth the object added later lies on top, so it is the one picked.
    EXPECT_EQ(scene.pick(Vector2(400.0f, 300.0f))->getId(), "second");

    Probe* deeper = boxed("deeper", 5.0f, 400.0f, 300.0f, 50.0f);
    deeper->setUseCamera(0);
    scene.addObject(deeper);
    EXPECT_EQ(scene.pick(Vector2(400.0f, 300.0f))->getId(), "deeper");

    // Has the lowest depth of all, so only its layer can put it ahead.
    Probe* top = boxed("top", -5.0f, 400.0f, 300.0f, 50.0f);
    top->setUseCamera(0);
    top->setTopLayer(true);
    scene.addObject(top);
    EXPECT_EQ(scene.pick(Vector2(400.0f, 300.0f))->getId(), "top");
    top->setVisible(false);
    // Unlike drawing the top layer, picking does respect visibility and falls through to the next
    // object.
    EXPECT_EQ(scene.pick(Vector2(400.0f, 300.0f))->getId(), "deeper");
    EXPECT_EQ(scene.pick(Vector2(10.0f, 10.0f)), nullptr);
}

TEST_F(SceneTest, PickConvertsScreenPointsForWorldObjects) {
    Tesk::Scene scene("s", false);
    scene.getCamera()->setPosition(1000.0f, 1000.0f);
    // World point (1100, 900) at depth 0 is screen (500, 400); at depth 400 it is (600, 500).
    scene.addObject(boxed("plane", 0.0f, 1100.0f, 900.0f, 4.0f));
    // The box is 4 wide and the two screen points are 100 apart each way, so a conversion that
    // ignored depth would miss this object.
    scene.addObject(boxed("near", 400.0f, 1100.0f, 900.0f, 4.0f));
    EXPECT_EQ(scene.pick(Vector2(500.0f, 400.0f))->getId(), "plane");
    EXPECT_EQ(scene.pick(Vector2(600.0f, 500.0f))->getId(), "near");
}

TEST_F(SceneTest, FinishedObjectsLeaveInTheSameTick) {
    std::vector<std::string> journal;
    Tesk::Scene scene("s", false);
    Probe* flagged = new Probe("flagged", 0.0f, &journal);
    flagged->finished = true;
    Probe* kept = new Probe("kept", 1.0f, &journal);
    kept->finished = true;
    // Finishing still takes it out of the scene, but the test then has to delete it.
    kept->setDeleteWhenFinished(false);
    scene.addObject(flagged);
    scene.addObject(kept);
    scene.addObject(new Probe("stays", 2.0f, &journal));

    // A step of 0 does nothing: no object ticks, so finished ones stay too.
    scene.tick(true, 0.0f);
    EXPECT_TRUE(journal.empty());
    scene.tick(true, 1.0f);
    // Last to first; the flagged one is deleted, the other handed back undeleted.
    EXPECT_EQ(journal, (std::vector<std::string>{"tick stays", "tick kept", "tick flagged",
                                                 "delete flagged"}));
    EXPECT_EQ(ids(scene), (std::vector<std::string>{"stays"}));
    EXPECT_EQ(kept->getScene(), nullptr);
    delete kept;
}

TEST_F(SceneTest, ObjectsMayAddAndRemoveOthersDuringTheTick) {
    std::vector<std::string> journal;
    Tesk::Scene scene("s", false);
    Probe* low = new Probe("low", 0.0f, &journal);
    Probe* mid = new Probe("mid", 1.0f, &journal);
    Probe* high = new Probe("high", 2.0f, &journal);
    scene.addObject(low);
    scene.addObject(mid);
    scene.addObject(high);
    // "high" ticks first: it removes and deletes "low" (not ticked yet) and adds "new".
    high->onTick = [&]() {
        scene.removeObject(low);
        delete low;
        // Goes to the front of the list, where "low" was. The round under way must neither tick it
        // nor pass over "mid".
        scene.addObject(new Probe("new", -1.0f, &journal));
        high->onTick = nullptr;
    };
    scene.tick(true, 1.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"tick high", "delete low", "tick mid"}));
    journal.clear();
    scene.tick(true, 1.0f);
    // From the next round on, the new object ticks like the others, last because its depth is
    // lowest.
    EXPECT_EQ(journal, (std::vector<std::string>{"tick high", "tick mid", "tick new"}));
}

TEST_F(SceneTest, StepsItsWorldOncePerTickUnlessTheStepIsZero) {
    // Declared before the scene, because the body inside it writes here and must not outlive the
    // counter.
    int bodyTicks = 0;
    std::vector<std::string> journal;
    Tesk::Scene scene("s", true);
    scene.getWorld()->add(new CountingBody(&bodyTicks));
    scene.addObject(new Probe("p", 0.0f, &journal));
    scene.tick(true, 0.0f);
    EXPECT_EQ(bodyTicks, 0);
    EXPECT_TRUE(journal.empty());
    scene.tick(true, 1.0f);
    scene.tick(true, 0.5f);
    // Two calls make two steps; a step of 0.5 counts as one and is not saved up.
    EXPECT_EQ(bodyTicks, 2);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(SceneTest, DuplicateIdsGoToTheLaterObject) {
    Tesk::Scene scene("s", false);
    Probe* earlier = new Probe("dup", 0.0f);
    Probe* later = new Probe("dup", 1.0f);
    scene.addObject(earlier);
    scene.addObject(later);
    EXPECT_TRUE(env.logContains("warning: duplicate ids in scene file (dup)"));
    // The table of ids holds one object per name, and the later one replaces the earlier.
    EXPECT_EQ(scene.find("dup"), later);
    scene.removeObject(later);
    delete later;
    // The earlier object does not get the name back, although it is still in the scene.
    EXPECT_EQ(scene.find("dup"), nullptr);
    EXPECT_TRUE(scene.hasObject(earlier));
}

TEST_F(SceneTest, RemovingTheEarlierOfTwoSameIdsKeepsTheLatersEntry) {
    Tesk::Scene scene("s", false);
    Probe* earlier = new Probe("dup", 0.0f);
    Probe* later = new Probe("dup", 1.0f);
    scene.addObject(earlier);
    scene.addObject(later);
    // Removal must compare the object as well as the name; erasing by name alone would lose the
    // entry of the later object.
    scene.removeObject(earlier);
    delete earlier;
    EXPECT_EQ(scene.find("dup"), later);
}

TEST_F(SceneTest, TellsItsListener) {
    // Declared before the scene, which also reports removals while it is being destroyed.
    Listener listener;
    Tesk::Scene scene("s", false);
    scene.setListener(&listener);
    Probe* a = new Probe("a", 0.0f);
    scene.addObject(a);
    scene.addObject(new Probe("b", 0.0f));
    scene.removeObject(a);
    delete a;
    EXPECT_EQ(listener.added, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(listener.removed, (std::vector<std::string>{"a"}));
}

TEST_F(SceneTest, RegressionDestructionSurvivesObjectsThatTakeOthersWithThem) {
    std::vector<std::string> journal;
    Listener listener;
    {
        Tesk::Scene scene("s", false);
        scene.setListener(&listener);
        // "owner" deletes "owned" (which is in the scene too) from its destructor.
        Probe* owner = new Probe("owner", 0.0f, &journal);
        Probe* owned = new Probe("owned", 0.0f, &journal);
        owned->setParent(owner, true);
        // The pointer is captured by value: the hook runs in the scene's destructor, when the
        // local variable declared after the scene is already gone.
        owner->onDestroy = [owned]() {
            owned->getScene()->removeObject(owned);
            delete owned;
        };
        scene.addObject(owned);
        scene.addObject(owner);
        // "child" is parented to "parent", which is deleted first; the listener then reads the
        // child's position.
        Probe* parent = new Probe("parent", 1.0f, &journal);
        parent->setPosition(100.0f, 0.0f);
        Probe* child = new Probe("child", 0.5f, &journal);
        child->setParent(parent, true);
        child->setPosition(5.0f, 0.0f);
        scene.addObject(child);
        scene.addObject(parent);
        scene.addObject(new Probe("plain", 2.0f, &journal));
    }
    // The owner's destructor removes "owned" while the scene is still working through its objects,
    // so the scene must not visit it again. "child" comes last, although its depth is lower than
    // that of "parent" and "plain".
    EXPECT_EQ(journal, (std::vector<std::string>{"delete owned", "delete owner", "delete parent",
                                                 "delete plain", "delete child"}));
    // The scene announces each removal before it deletes, so here "owner" precedes "owned", the
    // reverse of the journal.
    EXPECT_EQ(listener.removed,
              (std::vector<std::string>{"owner", "owned", "parent", "plain", "child"}));
    // Its local position alone: the parent, at x 100, was detached before it was deleted. Still
    // attached, the child would have read a deleted object.
    EXPECT_EQ(listener.positions.back(), Vector2(5.0f, 0.0f));
}

// The destruction takes the parentless objects in list order, then each remaining object in
// list order once its parent has left: also grandchildren sorted ahead of their parents, a
// parent outside the scene, and an owner that takes an object out and moves another from its
// destructor.
TEST_F(SceneTest, DestructionTakesParentlessObjectsThenChildrenAfterTheirParents) {
    std::vector<std::string> journal;
    Listener listener;
    Probe outside("outside", 0.0f); // a parent that is no object of the scene (a body, say)
    {
        Tesk::Scene scene("s", false);
        scene.setListener(&listener);
        // The parent is set before the position, so (1, 2) is relative to it. Capturing by
        // reference is fine here, as the lambda is called only inside this scope.
        auto add = [&](const char* id, float depth, TeskLib::Positionable* parent) {
            Probe* probe = new Probe(id, depth, &journal);
            probe->setParent(parent, true);
            probe->setPosition(1.0f, 2.0f);
            scene.addObject(probe);
            return probe;
        };
        Probe* p1 = add("p1", 0.0f, nullptr);
        Probe* p2 = add("p2", 1.0f, nullptr);
        Probe* c1 = add("c1", -1.0f, p2);
        add("c2", -2.0f, c1);
        Probe* c3 = add("c3", 2.0f, p1);
        add("g", 0.5f, &outside);
        Probe* owner = add("owner", 3.0f, nullptr);
        Probe* owned = add("owned", -3.0f, owner);
        // The owner also moves an object still to go to another depth, which reaches the scene.
        owner->onDestroy = [owned, c3]() {
            c3->setDepth(9.0f);
            Tesk::Scene::removeAndDelete(owned);
        };
        ASSERT_EQ(ids(scene), (std::vector<std::string>{"owned", "c2", "c1", "p1", "g", "p2",
                                                        "c3", "owner"}));
    }
    // After the parentless p1, p2 and owner, which takes "owned" along, c2, c1, g and c3 remain.
    // c2 stands first but waits for its parent c1; once that has left, c2 goes ahead of g. c3
    // keeps its place at the end, now with depth 9.
    EXPECT_EQ(listener.removed, (std::vector<std::string>{"p1", "p2", "owner", "owned", "c1",
                                                          "c2", "g", "c3"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"delete p1", "delete p2", "delete owned",
                                                 "delete owner", "delete c1", "delete c2",
                                                 "delete g", "delete c3"}));
    // Each child was let go of its deleted parent before the listener read its position (the
    // parent outside stays at the origin).
    for (size_t i = 4; i < listener.positions.size(); ++i) {
        EXPECT_EQ(listener.positions[i], Vector2(1.0f, 2.0f)) << listener.removed[i];
    }
}

TEST_F(SceneTest, EffectiveBoundsNarrowToValidExtents) {
    Tesk::Scene scene("s", false);
    setBounds(scene, -100.0f, 100.0f, -50.0f, 50.0f);
    scene.setExtents(-20.0f, 300.0f, 10.0f, 5.0f); // y extents empty
    EXPECT_FLOAT_EQ(scene.getMinX(), -100.0f);     // not valid yet
    scene.setExtentsValid(true);
    // The narrower of bounds and extents counts on each side: the greater of -100 and -20 on the
    // left, the smaller of 100 and 300 on the right. In y the extents run from 10 to 5, which is
    // empty, so the bounds stand alone there.
    EXPECT_FLOAT_EQ(scene.getMinX(), -20.0f);
    EXPECT_FLOAT_EQ(scene.getMaxX(), 100.0f);
    EXPECT_FLOAT_EQ(scene.getMinY(), -50.0f);
    EXPECT_FLOAT_EQ(scene.getMaxY(), 50.0f);
    // Each side only ever moves outwards: y goes from 10 and 5 to -10 and 20 and is no longer
    // empty, so it now takes part.
    scene.expandExtents(-30.0f, 0.0f, -10.0f, 20.0f);
    EXPECT_FLOAT_EQ(scene.getMinX(), -30.0f);
    EXPECT_FLOAT_EQ(scene.getMinY(), -10.0f);
    EXPECT_FLOAT_EQ(scene.getMaxY(), 20.0f);
    EXPECT_TRUE(scene.contains(Vector2(0.0f, 0.0f)));
    // A point exactly on the edge counts as outside.
    EXPECT_FALSE(scene.contains(Vector2(-30.0f, 0.0f)));
}

TEST_F(SceneTest, CameraIsPushedBackInsideTheBounds) {
    Tesk::Scene scene("s", false);
    Tesk::Camera* camera = scene.getCamera();
    camera->setZoom(1.0f);
    setBounds(scene, 0.0f, 2000.0f, 0.0f, 1000.0f);
    camera->setPosition(100.0f, 900.0f);
    camera->setTarget(Vector2(-3.0f, 2.0f));
    scene.updateCamera(false);
    // At zoom 1 the view is 800 by 600, so its centre may lie between 400 and 1600 in x and
    // between 300 and 700 in y. The target pointed further out on both axes and is cleared.
    EXPECT_EQ(camera->getPosition(), Vector2(400.0f, 700.0f));
    EXPECT_EQ(camera->getTarget(), Vector2(0.0f, 0.0f));
    camera->setPosition(1900.0f, 100.0f);
    camera->setTarget(Vector2(3.0f, -2.0f));
    scene.updateCamera(false);
    EXPECT_EQ(camera->getPosition(), Vector2(1600.0f, 300.0f));
    EXPECT_EQ(camera->getTarget(), Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera->getZoom(), 1.0f);
}

TEST_F(SceneTest, RegressionClampDoesNotAccumulateTheShakeOffset) {
    Tesk::Scene scene("s", false);
    Tesk::Camera* camera = scene.getCamera();
    camera->setZoom(1.0f);
    setBounds(scene, 0.0f, 2000.0f, 0.0f, 1000.0f);
    camera->setPosition(100.0f, 500.0f);
    camera->setOffset(-6.0f, 7.0f);
    // Repeated so that a small error adds up: if each call took the offset of 6 into the stored
    // position, ten calls would move it by 60.
    for (int i = 0; i < 10; ++i) {
        scene.updateCamera(false);
    }
    EXPECT_FLOAT_EQ(camera->getPositionWithoutOffset().x, 400.0f);
    EXPECT_FLOAT_EQ(camera->getPositionWithoutOffset().y, 500.0f);
    camera->setPosition(1000.0f, 950.0f);
    for (int i = 0; i < 10; ++i) {
        scene.updateCamera(false);
    }
    EXPECT_FLOAT_EQ(camera->getPositionWithoutOffset().x, 1000.0f);
    EXPECT_FLOAT_EQ(camera->getPosition().y, 700.0f);
}

TEST_F(SceneTest, NarrowBoundsZoomTheCameraInUntilTheViewFits) {
    Tesk::Scene scene("s", false);
    Tesk::Camera* camera = scene.getCamera();
    camera->setZoom(1.0f);
    setBounds(scene, 0.0f, 400.0f, 0.0f, 1000.0f); // x: half the visible width
    camera->setPosition(200.0f, 500.0f);
    scene.updateCamera(false);
    // At zoom 1 the view is 800 wide and the bounds 400, which takes a factor of 2.
    EXPECT_NEAR(camera->getZoom(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera->getVisibleWidth(), 400.0f, 1e-2f);

    // Height decides when it needs more zoom than the width.
    Tesk::Scene tall("t", false);
    tall.getCamera()->setZoom(1.0f);
    setBounds(tall, -1000.0f, 1000.0f, 0.0f, 200.0f);
    tall.updateCamera(true);
    // The width fits at zoom 1, but 600 visible against a height of 200 needs a factor of 3.
    EXPECT_NEAR(tall.getCamera()->getZoom(), 3.0f, 1e-4f);

    // Never out: a wide box leaves a zoomed-in camera alone.
    camera->setZoom(4.0f);
    scene.setMaxX(4000.0f);
    scene.updateCamera(false);
    EXPECT_FLOAT_EQ(camera->getZoom(), 4.0f);
}

TEST_F(SceneTest, FreeCameraIsLeftAlone) {
    env.setFreeCameraMode(true);
    Tesk::Scene scene("s", false);
    scene.setMinX(0.0f);
    scene.setMaxX(100.0f);
    // Far outside the bounds, which are also too narrow for the view; either would normally move
    // or zoom the camera.
    scene.getCamera()->setPosition(-500.0f, 0.0f);
    scene.updateCamera(false);
    EXPECT_EQ(scene.getCamera()->getPosition(), Vector2(-500.0f, 0.0f));
    EXPECT_FLOAT_EQ(scene.getCamera()->getZoom(), 1.0f);
}

TEST_F(SceneTest, RegressionDegenerateBoundsAreRefused) {
    struct Case {
        float minX, maxX, minY, maxY;
    };
    // Boxes of no width, reversed, of no height, and with a NaN. Every comparison with NaN is
    // false, so a test that only asks whether min is at least max would let the last one through.
    const Case cases[] = {
        {100.0f, 100.0f, 0.0f, 500.0f},
        {100.0f, 50.0f, 0.0f, 500.0f},
        {0.0f, 500.0f, 10.0f, 10.0f},
        {0.0f, 500.0f, NAN, 10.0f},
    };
    for (const Case& c : cases) {
        env.clearLog();
        Tesk::Scene scene("s", false);
        scene.getCamera()->setZoom(1.0f);
        scene.getCamera()->setPosition(-300.0f, 700.0f);
        setBounds(scene, c.minX, c.maxX, c.minY, c.maxY);
        scene.updateCamera(false);
        // Called a second time to show that the warning is given once per scene and not on each
        // update.
        scene.updateCamera(false);
        EXPECT_FLOAT_EQ(scene.getCamera()->getZoom(), 1.0f);
        EXPECT_EQ(scene.getCamera()->getPosition(), Vector2(-300.0f, 700.0f));
        EXPECT_EQ(env.countLogLines("WARNING: Scene::updateCamera"), 1);
    }
    // Extents that miss the bounds make an empty effective box too; the plain bounds still
    // apply in the second pass.
    Tesk::Scene scene("s", false);
    scene.getCamera()->setZoom(1.0f);
    setBounds(scene, 0.0f, 1000.0f, 0.0f, 1000.0f);
    // The combined left side is 2000 and the right side 1000, so nothing is left of the box in x.
    scene.setExtents(2000.0f, 3000.0f, 0.0f, 1000.0f);
    scene.setExtentsValid(true);
    scene.getCamera()->setPosition(0.0f, 500.0f);
    scene.updateCamera(false);
    EXPECT_TRUE(std::isfinite(scene.getCamera()->getZoom()));
    // The bounds from 0 to 1000 alone put the centre at 400 or more.
    EXPECT_EQ(scene.getCamera()->getPosition(), Vector2(400.0f, 500.0f));
}

TEST_F(SceneTest, CloneCopiesObjectsCameraAndBoundsButNotTransientObjects) {
    std::vector<std::string> journal;
    Listener listener;
    Tesk::Scene scene("level", false);
    scene.setMinX(-10.0f);
    scene.setMaxX(10.0f);
    scene.setExtents(-5.0f, 5.0f, -5.0f, 5.0f);
    scene.setExtentsValid(true);
    scene.setBackgroundColor(0xFF112233u);
    scene.getCamera()->setPosition(3.0f, 4.0f);
    scene.setListener(&listener);
    Probe* parent = new Probe("parent", 1.0f, &journal);
    Probe* child = new Probe("child", 2.0f, &journal);
    child->setParent(parent, true);
    child->setPosition(1.0f, 0.0f);
    Probe* skipped = new Probe("skipped", 0.0f, &journal);
    skipped->setTransient(true);
    scene.addObject(parent);
    scene.addObject(child);
    scene.addObject(skipped);

    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
    // Has to follow clone(): only when the map holds all the copies can references between them be
    // turned from the sources to the copies.
    copy->remap(map);
    EXPECT_EQ(map[&scene], copy.get());
    EXPECT_EQ(ids(*copy), (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(copy->getName(), "level");
    // The bound copied is -10; reading -5 shows that the extents and their valid flag came along.
    EXPECT_FLOAT_EQ(copy->getMinX(), -5.0f);
    EXPECT_FLOAT_EQ(copy->getMaxX(), 5.0f);
    EXPECT_EQ(copy->getBackgroundColor(), 0xFF112233u);
    // The listener watches the source only and hears nothing about the copy.
    EXPECT_EQ(copy->getListener(), nullptr);
    EXPECT_NE(copy->getCamera(), scene.getCamera());
    EXPECT_EQ(copy->getCamera()->getPosition(), Vector2(3.0f, 4.0f));
    EXPECT_EQ(copy->getWorld(), nullptr);
    Tesk::SceneObject* childCopy = copy->find("child");
    EXPECT_EQ(childCopy->getParent(), copy->find("parent"));
    copy->find("parent")->setPosition(50.0f, 0.0f);
    // The child keeps its world position cached, so the parent's move shows only after this. The
    // sum is then 50 + 1, while the source's child stays at 1.
    childCopy->markDirty();
    EXPECT_EQ(childCopy->getPosition(), Vector2(51.0f, 0.0f));
    EXPECT_EQ(child->getPosition(), Vector2(1.0f, 0.0f));
}

TEST_F(SceneTest, CloningAnObjectTwiceIntoOneMapIsCaught) {
    ZV_REQUIRE_ASSERTS();
    Tesk::Scene scene("s", false);
    Probe* probe = new Probe("p", 0.0f);
    scene.addObject(probe);
    TeskLib::CloneMap map;
    // Puts the probe into the map ahead of time. Cloning the scene would then make a second copy,
    // and references could be re-pointed to only one of them.
    std::unique_ptr<Tesk::SceneObject> early(probe->clone(&map));
    ZV_EXPECT_ASSERT(delete scene.clone(&map));
}

// A scene object whose clone forgets to record its copy: references to it could not be
// re-pointed.
class Unrecorded : public Tesk::SceneObject {
public:
    Unrecorded() : Tesk::SceneObject("u", 0.0f) {}
    // Leaves the map untouched, which is the mistake the next test expects the scene to catch.
    Tesk::SceneObject* clone(TeskLib::CloneMap*) override { return new Unrecorded(); }
};

TEST_F(SceneTest, CopyThatWasNotRecordedIsCaught) {
    ZV_REQUIRE_ASSERTS();
    Tesk::Scene scene("s", false);
    scene.addObject(new Unrecorded());
    TeskLib::CloneMap map;
    ZV_EXPECT_ASSERT(delete scene.clone(&map));
}

TEST_F(SceneTest, RegressionMergeWithoutWorldsIsRefused) {
    Tesk::Scene target("target", false);
    Tesk::Scene other("other", false);
    other.addObject(new Probe("moved", 0.0f));
    // Both scenes need a world. The pairs tried are none at all, only the target's and only the
    // other's; a refusal must leave the objects where they were.
    EXPECT_FALSE(target.merge(&other));
    EXPECT_TRUE(env.logContains("WARNING: Scene::merge"));
    EXPECT_EQ(ids(other), (std::vector<std::string>{"moved"}));
    EXPECT_TRUE(target.getObjects().empty());

    Tesk::Scene physical("physical", true);
    EXPECT_FALSE(physical.merge(&other));
    EXPECT_FALSE(other.merge(&physical));
    EXPECT_EQ(ids(other), (std::vector<std::string>{"moved"}));
}

TEST_F(SceneTest, MergeMovesObjectsAndPhysicsAndEmptiesTheOther) {
    Tesk::Scene level("level", true);
    Tesk::Scene tank("tank", true);
    level.addObject(new Probe("sign", 1.0f));
    tank.addObject(new Probe("pipe", 0.0f));
    tank.addObject(new Probe("tower", 2.0f));
    level.getWorld()->add(ball("ball0"));
    tank.getWorld()->add(ball("ball1"));
    tank.getWorld()->add(ball("ball2"));
    EXPECT_TRUE(level.merge(&tank));
    // The moved objects are sorted in by depth among those already there, not added at the end.
    EXPECT_EQ(ids(level), (std::vector<std::string>{"pipe", "sign", "tower"}));
    EXPECT_TRUE(tank.getObjects().empty());
    EXPECT_EQ(tank.find("pipe"), nullptr);
    // Each moved object must also know its new scene, or a later change of depth or removal would
    // go to the old one.
    EXPECT_EQ(level.find("tower")->getScene(), &level);
    EXPECT_EQ(level.getWorld()->getBodyCount(), 3);
    EXPECT_EQ(tank.getWorld()->getBodyCount(), 0);
    EXPECT_NE(level.getWorld()->getBodyById("ball2"), nullptr);
    // A step after the merge shows that the joined world still works with the bodies it took over.
    level.tick(true, 1.0f);
}

TEST_F(SceneTest, CloneCopiesThePhysicsWorld) {
    Tesk::Scene level("level", true);
    PhysTesk::Body* body = ball("ball");
    body->setPosition(10.0f, 20.0f);
    level.getWorld()->add(body);
    level.addObject(new Probe("sign", 1.0f));
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(level.clone(&map));
    copy->remap(map);
    ASSERT_NE(copy->getWorld(), nullptr);
    EXPECT_NE(copy->getWorld(), level.getWorld());
    PhysTesk::Body* bodyCopy = copy->getWorld()->getBodyById("ball");
    ASSERT_NE(bodyCopy, nullptr);
    EXPECT_NE(bodyCopy, body);
    // Bodies are recorded in the map as well, under their Positionable base, so objects parented
    // to a body can find its copy.
    EXPECT_EQ(map[static_cast<TeskLib::Positionable*>(body)],
              static_cast<TeskLib::Positionable*>(bodyCopy));
    // Both worlds are stepped, so anything they still shared would have a chance to show.
    copy->tick(true, 1.0f);
    level.tick(true, 1.0f);
}

TEST_F(SceneTest, AddingOrRemovingWronglyIsCaught) {
    ZV_REQUIRE_ASSERTS();
    Tesk::Scene scene("s", false);
    Probe* probe = new Probe("p", 0.0f);
    scene.addObject(probe);
    // An object may be in the list only once, since a second entry would be deleted a second time
    // along with the scene.
    ZV_EXPECT_ASSERT(scene.addObject(probe));
    ZV_EXPECT_ASSERT(scene.addObject(nullptr));
    Probe outside("o", 0.0f);
    // Only objects that are in this scene can be taken out of it.
    ZV_EXPECT_ASSERT(scene.removeObject(&outside));
}

} // namespace
