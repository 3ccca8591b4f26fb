/*
 * Feeds a level pairs of touching bodies and checks what it does with them: whether the contact is
 * kept, which event is recorded, and what follows once the events are handled. Some tests call the
 * level's handlers directly on bodies built for the purpose; others let the physics world tick and
 * look at the outcome. The collision callback gives its verdict at once, while the consequences
 * wait in the event list until postCollision works through it and empties it. Held balls add a
 * step around the tick: sweep bodies go in before it and come out after it.
 */
#include "engine/scene/SceneObject.h"
#include "game/balls/Explosion.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/ShatterParticleEffect.h"
#include "game/levels/SweepGeom.h"

#include "LevelRulesTestKit.h"

#include <gtest/gtest.h>

namespace {

using Event = LevelModel::CollisionEvent;

class LevelCollisionTest : public rulestest::LevelRulesTest {
protected:
    // Stubs differ by their category bits and contact flag alone, so when two of them are treated
    // differently, one of these is the reason. The body also goes into the inherited list loose.
    PhysTesk::Body* stub(unsigned long category, bool contacts = true) {
        PhysTesk::Body* body = new PhysTesk::Body("", 1);
        body->setCategoryBits(category);
        body->setContactsEnabled(contacts);
        loose.push_back(body);
        return body;
    }
    // Hands the pair straight to the level's callback with a fixed point and normal, so the bodies
    // need not overlap in the world. True means the contact is kept; whether an event was recorded
    // is a separate matter, read from getCollisionEvents.
    bool contact(PhysTesk::Body* a, PhysTesk::Body* b) {
        return level->collision(scene->getWorld(), a, b, TeskLib::Vector2(1, 2),
                                TeskLib::Vector2(0, 1), 0.5f);
    }
};

TEST_F(LevelCollisionTest, ContactsAreKeptVetoedOrRecordedByTheKindsOfTheirBodies) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 0);
    NolpBall* other = addBall(type, 100, 0);
    NolpStrand* strand = addStrand(type, ball, other);
    // Set by hand so that the strand rows do not depend on the category a new strand starts with.
    strand->setCategoryBits(0x200);
    PhysTesk::Body* geom = stub(32);
    PhysTesk::Body* dynamicGeom = stub(128);
    PhysTesk::Body* inert = stub(32, false);
    PhysTesk::Body* thing = stub(0x4000);
    SweepGeom* sweep = new SweepGeom(1, TeskLib::Vector2(0, 0), TeskLib::Vector2(50, 0));
    loose.push_back(sweep);
    // The verdict and the record are independent: strand against geom is vetoed yet recorded, ball
    // against strand is kept and leaves no event. The order of the arguments does not matter for
    // the record: both ball with geom and geom with ball expect the ball as the event's first
    // body.
    struct Case {
        PhysTesk::Body* first;
        PhysTesk::Body* second;
        // A trial pass suppresses the ball, geometry and sweep events but leaves the verdicts as
        // they were. The last row is the exception to the suppression: geometry against a strand
        // is recorded even then.
        bool trial;
        bool keep;
        int kind; // -1: nothing recorded
        PhysTesk::Body* a;
    } cases[] = {
        {ball, other, false, true, Event::BALLS, ball},
        {ball, geom, false, true, Event::BALL_GEOM, ball},
        {geom, ball, false, true, Event::BALL_GEOM, ball},
        {geom, dynamicGeom, false, true, Event::GEOM_GEOM, geom},
        {strand, geom, false, false, Event::GEOM_STRAND, geom},
        {sweep, geom, false, false, Event::SWEEP_GEOM, sweep},
        {inert, sweep, false, true, -1, nullptr},
        {ball, strand, false, true, -1, nullptr},
        {ball, thing, false, true, -1, nullptr},
        {geom, thing, false, true, -1, nullptr},
        {ball, geom, true, true, -1, nullptr},
        {geom, dynamicGeom, true, true, -1, nullptr},
        {sweep, geom, true, false, -1, nullptr},
        {geom, strand, true, false, Event::GEOM_STRAND, geom},
    };
    int row = 0;
    for (const Case& c : cases) {
        level->setTrialPass(c.trial);
        EXPECT_EQ(c.keep, contact(c.first, c.second)) << "row " << row;
        const auto& events = level->getCollisionEvents();
        if (c.kind < 0) {
            EXPECT_TRUE(events.empty()) << "row " << row;
        } else {
            EXPECT_EQ(1u, events.size()) << "row " << row;
            // A failed size check above does not stop the test, so an empty list must be caught
            // here before its first element is read.
            EXPECT_EQ(c.kind, events.empty() ? -1 : events[0].kind) << "row " << row;
            EXPECT_EQ(c.a, events.empty() ? nullptr : events[0].a) << "row " << row;
        }
        // Empties the list for the next row. An event left over would make the following row count
        // two, or find one where none is expected.
        level->postCollision(scene->getWorld());
        EXPECT_TRUE(level->getCollisionEvents().empty()) << "row " << row;
        ++row;
    }
    // The last row leaves the trial pass switched on.
    level->setTrialPass(false);
}

// Two ordinary balls collide even at speed 11, so speed alone is no reason for a veto. It takes a
// dragged ball of a stacking type as the partner, and then the limit lies between the speeds 9 and
// 11 tried here.
TEST_F(LevelCollisionTest, BallPairsPassThroughEachOtherWhereTheRulesSaySo) {
    BallTemplate* type = ballType();
    BallTemplate* sleeper = ballType("Sleeper");
    sleeper->staticwhensleeping = true;
    BallTemplate* stacker = ballType("Stacker");
    stacker->stacking = true;
    NolpBall* a = addBall(type, 0, 0);
    NolpBall* b = addBall(type, 15, 0);
    NolpBall* asleep = addBall(sleeper, 30, 0);
    // The veto is checked for the combination: a type that is static when sleeping, a ball not yet
    // discovered, and a partner that is.
    asleep->setDiscovered(false);
    NolpBall* dragged = addBall(stacker, 45, 0);
    dragged->setState(NolpBall::DRAGGING);
    b->setLinearVelocity(11, 0);
    EXPECT_TRUE(contact(a, b));
    EXPECT_FALSE(contact(a, asleep)) << "asleep and static against a discovered ball";
    EXPECT_FALSE(contact(dragged, b)) << "a fast ball does not shove a dragged stacked one";
    b->setLinearVelocity(9, 0);
    EXPECT_TRUE(contact(dragged, b));
    level->postCollision(scene->getWorld());
}

// Guards the order inside postCollision. If events were handled as recorded, the ball would meet
// the floor while it still had its strand, and the final check for a walking ball would fail.
TEST_F(LevelCollisionTest, StrandsAreRemovedBeforeBallsMeetGeometry) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 0);
    NolpBall* other = addBall(type, 60, 0);
    // Starting from ATTACHED makes the later WALKING a real change of state.
    ball->setState(NolpBall::ATTACHED);
    NolpStrand* strand = addStrand(type, ball, other);
    strand->setCategoryBits(0x200);
    PhysTesk::Body* floor = addGeometry(0, -20, 200, 10, true, {{"walkable", "true"}}, false);
    PhysTesk::Body* spikes = addGeometry(30, 0, 10, 10, true, {{"deadly", "true"}}, false);
    // Recorded first, handled last: by then the deadly spikes have taken the strand.
    contact(ball, floor);
    contact(spikes, strand);
    level->postCollision(scene->getWorld());
    EXPECT_EQ(0, level->getStrandCount());
    EXPECT_EQ(NolpBall::WALKING, ball->getState()) << "a ball without strands walks on walkable";
}

// Calls the touch handlers directly, without a collision or a world step. The walkable row is the
// control: it shows that touching geometry as such does not kill.
TEST_F(LevelCollisionTest, DeadlyGeometryKillsAndMostlyDeadlySparesInvulnerableTypes) {
    BallTemplate* plain = ballType();
    BallTemplate* tough = ballType("Tough");
    tough->invulnerable = true;
    struct Case {
        const char* tag;
        const BallTemplate* type;
        bool dies;
    } cases[] = {
        {"deadly", plain, true},
        {"deadly", tough, true},
        {"mostlydeadly", plain, true},
        {"mostlydeadly", tough, false},
        {"walkable", plain, false},
    };
    for (const Case& c : cases) {
        NolpBall* ball = addBall(c.type, 0, 0);
        PhysTesk::Body* geom = addGeometry(0, -20, 100, 10, true, {{c.tag, "true"}}, false);
        level->ballTouchedGeometry(ball, geom);
        EXPECT_EQ(c.dies, ball->getState() == NolpBall::DYING) << c.tag << " " << c.type->name;
        // The ball leaves the level before it is destroyed, so the next row starts without it.
        level->removeBall(ball);
        NolpBall::destroy(ball);
    }
    // Strands: mostlydeadly spares an invulnerable type's strand, deadly does not.
    NolpBall* a = addBall(tough, 0, 0);
    NolpBall* b = addBall(tough, 50, 0);
    NolpStrand* strand = addStrand(tough, a, b);
    PhysTesk::Body* mostly = addGeometry(0, 0, 10, 10, true, {{"mostlydeadly", "true"}}, false);
    PhysTesk::Body* deadly = addGeometry(0, 0, 10, 10, true, {{"deadly", "true"}}, false);
    // The sparing tag has to come first. Both events use the same strand, and after the deadly one
    // it would already be killed, so nothing could be learned from the other. The strand still
    // counts as touched although it is spared.
    level->strandTouchedGeometry(Event{Event::GEOM_STRAND, nullptr, mostly, strand, {}, {}, 0});
    EXPECT_FALSE(strand->isKilled());
    EXPECT_TRUE(strand->isTouched());
    level->strandTouchedGeometry(Event{Event::GEOM_STRAND, nullptr, deadly, strand, {}, {}, 0});
    EXPECT_TRUE(strand->isKilled());
}

TEST_F(LevelCollisionTest, ABallDroppedOntoSpikesDiesInTheRealWorld) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 40);
    addGeometry(0, 0, 200, 20, true, {{"deadly", "true"}});
    ball->setLinearVelocity(0, -10);
    // Twenty ticks are an upper bound: a ball that never dies ends the loop and fails the check
    // below instead of hanging the test. Stopping at DYING reads the state before further ticks
    // can act on the ball.
    for (int i = 0; i < 20 && ball->getState() != NolpBall::DYING; ++i) {
        scene->getWorld()->tick(true, 1.0f);
    }
    EXPECT_EQ(NolpBall::DYING, ball->getState());
}

// Here the killer is the second body of the event, and the fate of the first depends on whether it
// is static. The single shatter sound at the end covers both calls, so it also shows that the
// spared wall made no sound.
TEST_F(LevelCollisionTest, GeomKillerShattersTheDynamicSide) {
    PhysTesk::Body* killer = addGeometry(0, 0, 10, 10, true, {{"geomkiller", "true"}}, false);
    PhysTesk::Body* crate = addGeometry(0, 0, 10, 10, false, {}, false);
    PhysTesk::Body* wall = addGeometry(0, 0, 10, 10, true, {}, false);
    level->checkGeomKiller(Event{Event::GEOM_GEOM, nullptr, wall, killer, {}, {}, 0});
    EXPECT_FALSE(wall->isMarkedForRemoval()) << "static geometry stays";
    level->checkGeomKiller(Event{Event::GEOM_GEOM, nullptr, crate, killer, {}, {}, 0});
    EXPECT_TRUE(crate->isMarkedForRemoval());
    EXPECT_EQ(1, played("SOUND_GLOBAL_SHATTER"));
}

TEST_F(LevelCollisionTest, ABallDraggedIntoAWallIsDroppedWhereItWasBeforeTheStep) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 0);
    addGeometry(100, 0, 10, 400, true, {});
    ball->setState(NolpBall::DRAGGING);
    level->getHand().setHeldBall(0, ball);
    // Stores (0, 0) as the start of the sweep. Without a sample before the jump there would be no
    // record of the near side.
    ball->samplePosition(false);
    // The drag carried the ball through the wall between two steps.
    ball->setPosition(200, 0);
    ball->setLinearVelocity(300, 40);
    level->setSweepGeometry(true);
    // The sweep body is named after the cursor holding the ball, here cursor 0. It spans the whole
    // jump, so the wall at x = 100 is met although the ball itself was never near it.
    auto* sweep = dynamic_cast<SweepGeom*>(scene->getWorld()->getBodyById("sweep_geom_0"));
    ASSERT_NE(nullptr, sweep);
    EXPECT_EQ(sweep->getStart(), TeskLib::Vector2(0, 0)) << "from the sampled position";
    EXPECT_EQ(sweep->getEnd(), TeskLib::Vector2(200, 0)) << "to where the drag put it";
    scene->getWorld()->tick(true, 1.0f);
    level->setSweepGeometry(false);
    EXPECT_EQ(nullptr, scene->getWorld()->getBodyById("sweep_geom_0"));
    EXPECT_LT(ball->getPosition().x, 100.0f) << "put back on the near side";
    // The speed was about 302.7, from (300, 40), and must come down to 20. The small margin allows
    // for rounding when the vector is scaled.
    EXPECT_LE(ball->getLinearVelocity().length(), 20.0f + 1e-3f);
    EXPECT_GT(ball->getLinearVelocity().x, 0.0f) << "the direction is kept";
}

// The distance is measured from the last sample, and a move must be longer than 5 to get a sweep
// body. The first move is exactly 5, from 3 and 4, and falls just short.
TEST_F(LevelCollisionTest, AHeldBallThatBarelyMovedMakesNoSweepBody) {
    BallTemplate* type = ballType();
    NolpBall* ball = addBall(type, 0, 0);
    level->getHand().setHeldBall(2, ball);
    ball->samplePosition(false);
    ball->setPosition(3, 4); // exactly 5 away
    level->setSweepGeometry(true);
    EXPECT_EQ(nullptr, scene->getWorld()->getBodyById("sweep_geom_2"));
    // This is 0.5 from the last position but about 5.41 from the origin. A body would therefore
    // appear if the first call had not taken a new sample.
    ball->setPosition(3, 4.5f);
    level->setSweepGeometry(true);
    EXPECT_EQ(nullptr, scene->getWorld()->getBodyById("sweep_geom_2"))
        << "sampled again after the first call";
    // Both this move, about 44.6 long, and the next one of 50 are long enough for a body, so the
    // second call finds one already there.
    ball->setPosition(30, 40);
    level->setSweepGeometry(true);
    ball->setPosition(60, 80);
    level->setSweepGeometry(true);
    int sweeps = 0;
    // Counts by name, since a lookup by id returns a single body and would hide a duplicate.
    for (int i = 0; i < scene->getWorld()->getBodyCount(); ++i) {
        sweeps += scene->getWorld()->getBody(i)->getName() == "sweep_geom_2" ? 1 : 0;
    }
    EXPECT_EQ(1, sweeps) << "a second call replaces the body";
    level->setSweepGeometry(false);
}

// The push on the box lies between the two strengths: 50 gives way to it and 1e9 holds. The box
// that holds must still be moved, which shows that the blast reached it.
TEST_F(LevelCollisionTest, AnExplosionBreaksGeometryAsStrongAsItsPushIntoTenByTenShards) {
    struct Case {
        const char* strength;
        bool breaks;
    } cases[] = {{"50", true}, {"1e9", false}};
    for (const Case& c : cases) {
        PhysTesk::Body* box = addGeometry(30, 0, 40, 40, false, {{"break", c.strength}});
        Tesk::Image* image = Tesk::Environment::getImage("IMAGE_SIGN");
        ASSERT_NE(nullptr, image);
        Tesk::SceneObject* look = new Tesk::SceneObject("look", 1.0f);
        look->setDrawable(new ImageDrawable(image, 255, -1, 0.0f, 1.0f, 1.0f), true);
        look->setParent(box, true);
        scene->addObject(look);
        // Taken after the image object was added. When the box breaks, that object goes and one
        // effect arrives, so the count comes out the same.
        const size_t before = scene->getObjects().size();
        scene->getWorld()->add(new Explosion(TeskLib::Vector2(0, 0), 60.0f, 5000.0f));
        scene->getWorld()->tick(true, 1.0f);
        EXPECT_EQ(c.breaks, box->isMarkedForRemoval()) << c.strength;
        ShatterParticleEffect* shards = nullptr;
        for (Tesk::SceneObject* object : scene->getObjects()) {
            shards = shards != nullptr ? shards : dynamic_cast<ShatterParticleEffect*>(object);
        }
        if (c.breaks) {
            ASSERT_NE(nullptr, shards);
            EXPECT_EQ(2 * ShatterParticleEffect::countCells(64, 32, 10, 10), shards->getCapacity());
            EXPECT_TRUE(shards->isTransient());
            EXPECT_FALSE(scene->hasObject(look)) << "the image went into the shards";
            EXPECT_EQ(before, scene->getObjects().size());
            // Removed by hand so that the search in the next row cannot find this effect and take
            // it for its own.
            scene->removeObject(shards);
            delete shards;
        } else {
            EXPECT_EQ(nullptr, shards);
            EXPECT_GT(box->getLinearVelocity().x, 0.0f) << "pushed away from the blast";
            scene->removeObject(look);
            delete look;
        }
        // Two more ticks let the explosion run out and the marked box go before the next row puts
        // a box in the same place.
        scene->getWorld()->tick(true, 1.0f);
        scene->getWorld()->tick(true, 1.0f);
    }
}

} // namespace
