/*
 * Checks how linear and radial force fields push bodies, and how a world reports to a listener
 * that a body has crossed a field's boundary. Most force tests put a body in a world, call a
 * field's apply by hand and read the accumulated force without a tick, so that no other field
 * contributes. The crossing tests give the field to the world and tick it, since the notices come
 * from the tick. Many bodies weigh 40 because the mass scaling is exactly one there, which makes
 * the expected force equal to the field's strength.
 */
#include "PhysicsTestSupport.h"
#include "engine/lib/Rect.h"
#include "physics/ForceFieldListener.h"
#include "physics/RadialForceField.h"
#include "physics/Spring.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using PhysTesk::Body;
using PhysTesk::ForceField;
using PhysTesk::LinearForceField;
using PhysTesk::RadialForceField;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using TeskLib::Vector2;

namespace {

// A body in a world, so that forces act and accumulate; the field is applied by hand.
struct Probe {
    // The world takes the body over, so the probe never deletes it and the pointer is good for as
    // long as the world holds the body.
    explicit Probe(float mass, float x = 0, float y = 0) {
        body = makeBall("probe", x, y, 5, mass);
        world.add(body);
    }
    // The reset keeps a second call on the same probe from adding to the first, which the suction
    // test relies on. No tick runs, so position and linear velocity stay as the test set them,
    // though apply can change the spin directly.
    Vector2 forceFrom(ForceField& field) {
        body->resetAccumulatedForce();
        field.apply(body);
        return body->getAccumulatedForce();
    }
    World world;
    Body* body;
};

// Both callbacks write to one list, so a test can check the order of entries and exits as well as
// their number. The field argument is dropped, so a recorder should listen to a single field, or
// its notices cannot be told apart.
class NoticeRecorder : public PhysTesk::ForceFieldListener {
public:
    void bodyEntered(ForceField*, Body* body) override {
        notices.push_back("in " + body->getName());
    }
    void bodyLeft(ForceField*, Body* body) override { notices.push_back("out " + body->getName()); }
    std::vector<std::string> notices;
};

} // namespace

TEST(ForceFieldTest, GravityScalesByMassOverFortyAndPlainForceDoesNot) {
    // Gravity multiplies its strength by mass / 40, so a mass of 80 feels -10 * 80 / 40 = -20. The
    // FORCE rows repeat both masses and expect -10 each time.
    struct Case {
        int type;
        float mass;
        float expectY;
    } cases[] = {{ForceField::GRAVITY, 40, -10},
                 {ForceField::GRAVITY, 80, -20},
                 {ForceField::FORCE, 40, -10},
                 {ForceField::FORCE, 80, -10}};
    for (const Case& c : cases) {
        LinearForceField field(c.type, Vector2(0, -10), nullptr, 0, 0);
        Probe probe(c.mass);
        EXPECT_NEAR(probe.forceFrom(field).y, c.expectY, 1e-4) << c.type << " " << c.mass;
    }
}

TEST(ForceFieldTest, AntigravityReversesTheForceByItsFactorUnlessTheFieldIgnoresIt) {
    // A non-zero factor replaces the force by its opposite times the factor: 0.5 turns -10 into 5,
    // not into the 0 that a blend between the two directions would give. A factor of 0 leaves the
    // full -10 even though antigravity is active. The third row switches it off on the field
    // alone.
    struct Case {
        float factor;
        bool fieldHonours;
        float expectY;
    } cases[] = {{1.0f, true, 10}, {0.5f, true, 5}, {1.0f, false, -10}, {0.0f, true, -10}};
    for (const Case& c : cases) {
        LinearForceField field(ForceField::GRAVITY, Vector2(0, -10), nullptr, 0, 0);
        field.setAntigrav(c.fieldHonours);
        Probe probe(40);
        probe.body->setAntigravFactor(c.factor);
        probe.body->setAntigravActive(true);
        EXPECT_NEAR(probe.forceFrom(field).y, c.expectY, 1e-4) << c.factor;
    }
}

TEST(ForceFieldTest, RadialFieldPullsWithMassWeightedStrength) {
    // Strength runs in a straight line from -100 at the centre to 0 at the edge, so halfway out it
    // is -50. Doubling the mass to 80 gives four times that, -200. The last two rows are zero for
    // different reasons: at 100 the ramp has reached the edge's strength of 0, at 101 the body is
    // outside the circle.
    struct Case {
        float mass;
        float distance;
        float expectX;
    } cases[] = {{40, 50, -50}, {80, 50, -200}, {40, 100, 0}, {40, 101, 0}};
    for (const Case& c : cases) {
        RadialForceField field(ForceField::FORCE, Vector2(0, 0), 100, -100, 0, 0, 0);
        Probe probe(c.mass, c.distance, 0);
        EXPECT_NEAR(probe.forceFrom(field).x, c.expectX, 1e-3) << c.mass << " " << c.distance;
    }
    // With an edge strength of 8, a body exactly on the circle shows that the edge counts as
    // inside and that a positive strength pushes away from the centre.
    RadialForceField edge(ForceField::FORCE, Vector2(0, 0), 100, -100, 8, 0, 0);
    Probe atEdge(40, 0, 100);
    EXPECT_TRUE(edge.contains(Vector2(0, 100)));
    EXPECT_NEAR(atEdge.forceFrom(edge).y, 8.0f, 1e-4);
}

TEST(ForceFieldTest, RegressionRadialFieldGivesNoForceAtItsCentre) {
    // A body at the very centre has no direction to be pulled in, and normalising the zero offset
    // would divide by zero. The force must leave out the pull but keep the dampening, -0.5 * 2 =
    // -1.
    RadialForceField field(ForceField::FORCE, Vector2(10, 10), 100, -100, 0, 0.5f, 0);
    Probe probe(40, 10, 10);
    probe.body->setLinearVelocity(2, 0);
    Vector2 f = probe.forceFrom(field);
    EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.y));
    // Only the dampening acts.
    EXPECT_NEAR(f.x, -1.0f, 1e-5);
    EXPECT_NEAR(f.y, 0.0f, 1e-5);
    // Repeats the case through real ticks, where a NaN force would spread into the body's
    // position.
    probe.world.addForceField(
        new RadialForceField(field.getType(), Vector2(10, 10), 100, -100, 0, 0, 0), nullptr);
    PhysTestSupport::step(probe.world, 3);
    EXPECT_FALSE(std::isnan(probe.body->getPosition().x));
}

TEST(ForceFieldTest, RegressionRadialFieldWithANegativeRadiusActsNowhere) {
    // If distances were compared squared, a radius of -100 would behave like 100 and the body at
    // 50 would count as inside. The body moves so that a stray dampening force would show up too.
    RadialForceField field(ForceField::FORCE, Vector2(0, 0), -100, -100, 0, 0.5f, 0);
    Probe probe(40, 50, 0);
    probe.body->setLinearVelocity(2, 0);
    EXPECT_FALSE(field.contains(probe.body->getPosition()));
    EXPECT_EQ(probe.forceFrom(field), Vector2());
}

TEST(ForceFieldTest, RegionIncludesItsEdgesAndNoRegionMeansEverywhere) {
    TeskLib::Rect region(false, 0, 0, 100, 50);
    LinearForceField inRegion(ForceField::FORCE, Vector2(1, 0), &region, 0, 0);
    LinearForceField everywhere(ForceField::FORCE, Vector2(1, 0), nullptr, 0, 0);
    EXPECT_TRUE(inRegion.contains(Vector2(100, 50)));
    EXPECT_TRUE(inRegion.contains(Vector2(0, 0)));
    EXPECT_FALSE(inRegion.contains(Vector2(100.5f, 10)));
    EXPECT_TRUE(everywhere.contains(Vector2(-1e6f, 1e6f)));
    // The region is checked by apply itself, so a caller need not ask contains first.
    Probe outside(40, 200, 10);
    EXPECT_EQ(outside.forceFrom(inRegion), Vector2());
}

TEST(ForceFieldTest, DampeningOpposesVelocityAndRotationalDampeningShrinksSpin) {
    // The field has no strength of its own, so the force is purely -0.5 * (4, -2) = (-2, 1).
    // Rotational dampening adds no torque but scales the spin at once: 2 * (1 - 0.1) = 1.8.
    LinearForceField field(ForceField::FORCE, Vector2(), nullptr, 0.5f, 0.1f);
    Probe probe(40);
    probe.body->setLinearVelocity(4, -2);
    probe.body->setAngularVelocity(2.0f);
    Vector2 f = probe.forceFrom(field);
    EXPECT_NEAR(f.x, -2.0f, 1e-5);
    EXPECT_NEAR(f.y, 1.0f, 1e-5);
    EXPECT_NEAR(probe.body->getAngularVelocity(), 1.8f, 1e-5);
}

TEST(ForceFieldTest, EnteredAndLeftFireOnceEachAlsoAcrossRemovals) {
    World world;
    TeskLib::Rect region(false, 0, -50, 100, 100);
    NoticeRecorder recorder;
    // Zero strength keeps the field from pushing anything; the notices depend on its region alone.
    LinearForceField* field = new LinearForceField(ForceField::FORCE, Vector2(), &region, 0, 0);
    field->setListener(&recorder);
    LinearForceField* other = new LinearForceField(ForceField::FORCE, Vector2(), nullptr, 0, 0);
    world.addForceField(other, nullptr);
    world.addForceField(field, "pool");

    Body* a = makeBall("a", 50, 0);
    Body* b = makeBall("b", 50, 30);
    Body* c = makeBall("c", 150, 0);
    world.add(a);
    world.add(b);
    world.add(c);
    world.tick(true, 1.0f);
    // Notices come in reverse order of adding, so b is reported before a. Body c starts at x =
    // 150, outside the region, and gives none.
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"in b", "in a"}));
    EXPECT_TRUE(world.isInside(a, field));
    recorder.notices.clear();

    // A body in the middle leaves the table: the others keep their own flags.
    world.remove(b);
    // A removed body belongs to the caller again, and so does a removed field.
    delete b;
    // A field ahead of this one leaves: this one's flags move with it.
    world.removeForceField(other);
    delete other;
    PhysTestSupport::step(world, 3);
    EXPECT_TRUE(recorder.notices.empty());

    c->setPosition(60, 0);
    a->setPosition(200, 0);
    world.tick(true, 1.0f);
    // The second tick would repeat the notices if the flags were not updated when a crossing is
    // reported.
    world.tick(true, 1.0f);
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"in c", "out a"}));

    // A body added later starts outside every field.
    Body* d = makeBall("d", 300, 0);
    world.add(d);
    recorder.notices.clear();
    world.tick(true, 1.0f);
    EXPECT_TRUE(recorder.notices.empty());
    EXPECT_FALSE(world.isInside(d, field));
}

TEST(ForceFieldTest, DisabledFieldAppliesNothingButStillTracksCrossings) {
    World world;
    NoticeRecorder recorder;
    LinearForceField* field =
        new LinearForceField(ForceField::FORCE, Vector2(0, 100), nullptr, 0, 0);
    field->setEnabled(false);
    field->setListener(&recorder);
    world.addForceField(field, nullptr);
    Body* a = makeBall("a", 0, 0);
    world.add(a);
    PhysTestSupport::step(world, 3);
    // The enabled switch stops only the push. Over three ticks the entry is still reported once,
    // while the strength of 100 never moves the body.
    EXPECT_EQ(recorder.notices, std::vector<std::string>{"in a"});
    EXPECT_FLOAT_EQ(a->getPosition().y, 0.0f);
}

TEST(ForceFieldTest, SuctionWithoutRadiusLimitPullsFromAnyDistance) {
    // The exit's suction: equal strengths at centre and edge, dampening, radius limit off.
    RadialForceField suction(ForceField::FORCE, Vector2(0, 0), 50, -40, -40, 4, 0);
    EXPECT_TRUE(suction.hasRadiusLimit());
    Probe far(40, 0, 5000);
    EXPECT_EQ(far.forceFrom(suction), Vector2());

    suction.setRadiusLimit(false);
    // The probe is at rest, so the dampening of 4 adds nothing and the pull is the plain -40, a
    // hundred radii out.
    Vector2 pull = far.forceFrom(suction);
    EXPECT_NEAR(pull.x, 0.0f, 1e-4);
    EXPECT_NEAR(pull.y, -40.0f, 1e-4);
    // Unequal strengths carry on along the same line beyond the edge: at t = 2 the weight of
    // the centre's strength is -1.
    RadialForceField ramp(ForceField::FORCE, Vector2(0, 0), 100, -100, 0, 0, 0);
    ramp.setRadiusLimit(false);
    Probe beyond(40, 200, 0);
    // The pull turns into a push out here: -1 * -100 + 2 * 0 = 100.
    EXPECT_NEAR(beyond.forceFrom(ramp).x, 100.0f, 1e-3);
    // Entering and leaving still follow the circle.
    EXPECT_FALSE(suction.contains(Vector2(0, 5000)));

    // The flag goes with a copy, and the copy pulls a body in from far away.
    World world;
    Body* ball = makeBall("ball", 0, 2000, 5, 40);
    world.add(ball);
    // The world deletes the fields it holds, so it gets a clone and not the local object.
    world.addForceField(suction.clone(nullptr), "suction");
    World* copy = world.clone(nullptr);
    // The cast holds because this id was given to a radial field above. Objects in the copy are
    // looked up by id, since pointers from the first world do not refer to them.
    RadialForceField* copied = static_cast<RadialForceField*>(copy->getForceFieldById("suction"));
    EXPECT_FALSE(copied->hasRadiusLimit());
    PhysTestSupport::step(*copy, 20);
    EXPECT_LT(copy->getBodyById("ball")->getPosition().y, 2000.0f - 10.0f);
    delete copy;
}

TEST(ForceFieldTest, UnlimitedRadialFieldWithZeroRadiusStaysFinite) {
    // Distance over radius would be 30 / 0 here, and carrying the ramp on with that gives infinity
    // or NaN. Equal and unequal strengths are both tried because the difference between them is a
    // factor in the ramp.
    for (float centreForce : {-40.0f, -80.0f}) {
        RadialForceField field(ForceField::FORCE, Vector2(0, 0), 0, centreForce, -40, 0, 0);
        field.setRadiusLimit(false);
        Probe probe(40, 30, 0);
        Vector2 f = probe.forceFrom(field);
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y)) << centreForce;
    }
}

TEST(ForceFieldTest, DampeningSetThroughTheBaseActsAndIsCopied) {
    World world;
    world.addForceField(new LinearForceField(ForceField::GRAVITY, Vector2(0, -4), nullptr, 0, 0),
                        "reversalfield");
    world.addForceField(new RadialForceField(ForceField::FORCE, Vector2(0, 0), 100, 0, 0, 0, 0),
                        "well");
    Body* ball = makeBall("ball", 10, 0, 5, 40);
    world.add(ball);
    // The setter is called through the base pointer, so the value has to reach what each kind of
    // field uses in apply and in clone.
    for (const char* id : {"reversalfield", "well"}) {
        ForceField* field = world.getForceFieldById(id);
        EXPECT_EQ(field->getDampening(), 0.0f);
        field->setDampening(0.1f);
    }
    World* copy = world.clone(nullptr);
    for (const char* id : {"reversalfield", "well"}) {
        ForceField* field = copy->getForceFieldById(id);
        EXPECT_FLOAT_EQ(field->getDampening(), 0.1f) << id;
        Body* body = copy->getBodyById("ball");
        // Neither field has an x force of its own here, gravity pointing down and the well having
        // zero strength, so x is dampening alone: -0.1 * 10 = -1.
        body->setLinearVelocity(10, 0);
        body->resetAccumulatedForce();
        field->apply(body);
        EXPECT_NEAR(body->getAccumulatedForce().x, -1.0f, 1e-5) << id;
    }
    delete copy;
}

TEST(ForceFieldTest, GeometryOnlyFieldsOfBothKindsSkipBodiesThatAreNotGeometry) {
    // Same circle and mass as the rock, so isGeometry is the one difference that can explain a
    // different force.
    class Creature : public Body {
    public:
        Creature() : Body("creature", 1) { addCircleGeom(5, 40, 0, 0, 0); }
        bool isGeometry() override { return false; }
    };
    World world;
    Body* creature = new Creature();
    creature->setPosition(10, 0);
    world.add(creature);
    Body* rock = makeBall("rock", 10, 0, 5, 40);
    world.add(rock);
    LinearForceField linear(ForceField::FORCE, Vector2(0, -10), nullptr, 0, 0);
    RadialForceField radial(ForceField::FORCE, Vector2(0, 0), 100, -40, -40, 0, 0);
    // The casts give both list entries one type, without which the loop's braced list would not
    // compile.
    for (ForceField* field :
         {static_cast<ForceField*>(&linear), static_cast<ForceField*>(&radial)}) {
        field->setGeomOnly(true);
        for (Body* body : {creature, rock}) {
            body->resetAccumulatedForce();
            field->apply(body);
        }
        EXPECT_EQ(creature->getAccumulatedForce(), Vector2());
        EXPECT_NE(rock->getAccumulatedForce(), Vector2());
    }
}

TEST(ForceFieldTest, SpringsAreToldOfFieldsAddedLaterAndPushedOnceTheyHaveAnOdeBody) {
    // A spring without an ODE body that is inside every field is passed over by the fields;
    // a later field and a later ODE body must still reach it.
    World world;
    NoticeRecorder recorder;
    const PhysTestSupport::SpringPair pair = PhysTestSupport::addSpringPair(world);
    PhysTesk::Spring* spring = pair.spring;

    LinearForceField* wind = new LinearForceField(ForceField::FORCE, Vector2(3, 0), nullptr, 0, 0);
    wind->setListener(&recorder);
    world.addForceField(wind, "wind");
    PhysTestSupport::step(world, 2);
    // The spring was added last and so is reported first. It is tracked as inside the wind
    // although no force reaches it yet.
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"in spring", "in b", "in a"}));
    EXPECT_TRUE(world.isInside(spring, wind));
    EXPECT_EQ(spring->getAccumulatedForce(), Vector2());

    spring->createOdeBody(world.getOdeWorld());
    world.tick(true, 1.0f);
    // The accumulated force can still be read after the tick. It is exactly the wind's, so gravity
    // contributes nothing to the spring.
    EXPECT_EQ(spring->getAccumulatedForce(), Vector2(3, 0));
}
