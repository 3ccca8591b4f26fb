// The level tick's rules on small levels made from text, with the game's ball type Dob and the
// real physics: the order of the steps, the easing tables, the extents, the end criteria, the
// first-tick work, the suction's edges, broken strands, the tank widget and the exit's contact
// veto in the tank's own world.
#include "LevelTickKit.h"

#include "engine/lib/Messenger.h"
#include "game/balls/NolpStrand.h"
#include "game/core/LevelExit.h"
#include "game/levels/EndCriteriaCollision.h"
#include "game/levels/EndCriteriaHeight.h"
#include "game/levels/EndCriteriaMessage.h"
#include "game/levels/EndCriteriaNoGeom.h"
#include "game/levels/TankGizmo.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

#include <cfloat>
#include <cmath>

namespace {

using ticktest::LevelTickTest;

// A wide empty box without gravity, and the same with a floor and gravity.
const char* const FLOATING = "<scene minx='-5000' miny='-5000' maxx='5000' maxy='5000'></scene>";
const char* const FLOOR = "<scene minx='-5000' miny='-5000' maxx='5000' maxy='5000'>"
                          "<line id='floor' anchor='0,0' normal='0,1'/>"
                          "<linearforcefield id='gravity' force='0,-10'/>"
                          "<rectangle id='crate' x='300' y='60' width='30' height='30' "
                          "static='false' mass='10'/></scene>";

std::string levelText(const std::string& body, int required = 1) {
    return "<level ballsrequired='" + std::to_string(required) + "'>" + body + "</level>";
}

class LevelTickRulesTest : public LevelTickTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGame()); }

    // Ticks until the fake game has a report or the ticks run out; the ticks taken.
    int tickUntilReport(int most) {
        for (int i = 1; i <= most; ++i) {
            tick();
            if (!game.reports.empty()) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(LevelTickRulesTest, TheStepsRunInTheirOrder) {
    ASSERT_NE(loadFromText(levelText("<BallInstance type='Dob' id='a' x='0' y='50'/>"
                                     "<levelexit pos='300,50' radius='40'/>"),
                           FLOATING),
              nullptr);
    std::vector<std::string> log;
    level->setTickLog(&log);
    tick();
    const std::vector<std::string> steps = {"stopped",        "tank scene",
                                            "cursors",        "reset bounds",
                                            "balls",          "loose balls",
                                            "tank balls",     "earthquake detection",
                                            "break strands",  "fling launch",
                                            "exit",           "goal",
                                            "retry hint",     "extents",
                                            "exit distances", "exit pointer",
                                            "earthquake",     "strand touch marks",
                                            "physics",        "tank physics",
                                            "retry timer",    "tower stat",
                                            "ball speed",     "whistles",
                                            "zoom",           "text effects"};
    ASSERT_EQ(steps.size(), 26u);
    EXPECT_EQ(log, steps);

    // A stopped level does nothing at all, not even the tank scene of a new level.
    log.clear();
    LevelModel* stopped = loadFromText(levelText(""), FLOATING);
    ASSERT_NE(stopped, nullptr);
    stopped->setTickLog(&log);
    stopped->setStopped(true);
    tick();
    EXPECT_EQ(log, std::vector<std::string>{"stopped"});
    EXPECT_EQ(stopped->getTankScene(), nullptr);
}

TEST_F(LevelTickRulesTest, BallSpeedAndZoomEaseByTheirTables) {
    struct Case {
        float from, to, speed;
    };
    const Case speeds[] = {
        {1.0f, 3.0f, 1.04f}, // up by 2 % of the gap
        {3.0f, 1.0f, 2.68f}, // down by 16 %
        {2.95f, 3.0f, 3.0f}, // within 0.1: snaps
        {1.05f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : speeds) {
        EXPECT_FLOAT_EQ(LevelModel::easeBallSpeed(c.from, c.to), c.speed) << c.from << "->" << c.to;
    }
    const Case zooms[] = {
        {1.0f, 2.0f, 1.1f}, // 10 % of the gap
        {2.0f, 1.0f, 1.9f},
        {1.00005f, 1.0f, 1.0f}, // within 0.0001: snaps
    };
    for (const Case& c : zooms) {
        EXPECT_FLOAT_EQ(LevelModel::easeZoom(c.from, c.to), c.speed) << c.from << "->" << c.to;
    }
}

TEST_F(LevelTickRulesTest, CountedBallsWidenTheExtentsBy750And550) {
    // Joined balls count (free falling ones would not).
    ASSERT_NE(loadFromText(levelText("<BallInstance type='Dob' id='a' x='100' y='50'/>"
                                     "<BallInstance type='Dob' id='b' x='300' y='250'/>"
                                     "<Strand gb1='a' gb2='b'/>"),
                           FLOATING),
              nullptr);
    ownScene->setExtentsValid(true);
    tick();
    EXPECT_NEAR(ownScene->getMinX(), 100.0f - 750.0f, 0.5f);
    EXPECT_NEAR(ownScene->getMaxX(), 300.0f + 750.0f, 0.5f);
    EXPECT_NEAR(ownScene->getMinY(), 50.0f - 550.0f, 0.5f);
    EXPECT_NEAR(ownScene->getMaxY(), 250.0f + 550.0f, 0.5f);
    EXPECT_NEAR(level->getTopBallY(), 250.0f, 0.5f);

    // Undiscovered balls do not count: the extents stay as they are, the top at -FLT_MAX.
    ASSERT_NE(loadFromText(levelText("<BallInstance type='Dob' id='a' x='100' y='50' "
                                     "discovered='false'/>"),
                           FLOATING),
              nullptr);
    ownScene->setExtentsValid(true);
    tick();
    EXPECT_EQ(ownScene->getMinX(), -5000.0f);
    EXPECT_EQ(level->getTopBallY(), -FLT_MAX);
}

// Each kind of end criterion ends its small level; the report names the criterion.
TEST_F(LevelTickRulesTest, EveryEndCriterionKindFires) {
    struct Case {
        const char* name;
        std::string level;
        const char* scene;
        // Not met before the test acts.
        bool waits;
        // What the test does after the first ticks to meet the criterion.
        void (*act)(LevelModel* level);
    };
    const Case cases[] = {
        {"collision", levelText("<endoncollision id1='floor' id2='crate' delay='0.2'/>"), FLOOR,
         false, [](LevelModel*) {}},
        {"height",
         levelText("<BallInstance type='Dob' id='a' x='0' y='100'/>"
                   "<BallInstance type='Dob' id='b' x='60' y='100'/><Strand gb1='a' gb2='b'/>"
                   "<targetheight y='150'/>"),
         FLOATING, true,
         [](LevelModel* level) {
             for (int i = 0; i < 2; ++i) {
                 level->getBall(i)->setPosition(level->getBall(i)->getPosition().x, 200.0f);
             }
         }},
        {"message", levelText("<endonmessage id='letsgo' delay='0.1'/>"), FLOATING, true,
         [](LevelModel*) { TeskLib::Messenger::instance()->send("letsgo"); }},
        {"no geometry", levelText("<endonnogeom/>"), FLOOR, true,
         [](LevelModel* level) {
             PhysTesk::World* world = level->getScene()->getWorld();
             PhysTesk::Body* crate = world->getBodyById("crate");
             world->remove(crate);
             delete crate;
         }},
        // Strands are world bodies too, but no geometry: the crate's end still ends the level.
        {"no geometry beside a strand",
         levelText("<BallInstance type='Dob' id='a' x='0' y='20'/>"
                   "<BallInstance type='Dob' id='b' x='60' y='20'/><Strand gb1='a' gb2='b'/>"
                   "<endonnogeom/>"),
         FLOOR, true,
         [](LevelModel* level) {
             PhysTesk::World* world = level->getScene()->getWorld();
             PhysTesk::Body* crate = world->getBodyById("crate");
             world->remove(crate);
             delete crate;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.reports.clear();
        ASSERT_NE(loadFromText(c.level, c.scene), nullptr);
        ASSERT_EQ(level->getEndCriteriaCount(), 1);
        tick(10);
        if (c.waits) {
            EXPECT_TRUE(game.reports.empty());
        }
        c.act(level);
        EXPECT_GT(tickUntilReport(400), 0);
        ASSERT_FALSE(game.reports.empty());
        EXPECT_EQ(game.reports[0], level->getEndCriteria(0));
        EXPECT_EQ(game.eolTanks, 0);
    }
}

TEST_F(LevelTickRulesTest, CriteriaMetTogetherReportInFileOrder) {
    ASSERT_NE(loadFromText(levelText("<endonmessage id='m' delay='0'/><endonnogeom/>"
                                     "<endonmessage id='m' delay='0'/>"),
                           FLOATING),
              nullptr);
    TeskLib::Messenger::instance()->send("m");
    clock += 1.0f;
    game.setGameTime(clock);
    level->checkGoal();
    ASSERT_EQ(game.reports.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(game.reports[i], level->getEndCriteria(i));
    }
    // Outside a level (world map, island map) nothing is asked.
    game.reports.clear();
    game.setState(GameState::WORLD);
    level->checkGoal();
    EXPECT_TRUE(game.reports.empty());
}

// The first tick's work is keyed on the tank scene, not the start time: a level whose retry
// timer was started early (the level controller's "setlevelstarttime") still gets its tank and
// its criteria are initialised.
TEST_F(LevelTickRulesTest, FirstTickWorkHappensEvenWhenTheStartTimeWasSet) {
    ASSERT_NE(loadFromText(levelText("<endoncollision id1='floor' id2='crate' delay='0'/>"), FLOOR),
              nullptr);
    game.setRealTime(5.0f);
    level->startRetryTimer();
    EXPECT_EQ(level->getTankScene(), nullptr);
    tick();
    ASSERT_NE(level->getTankScene(), nullptr);
    ASSERT_NE(level->getTankGizmo(), nullptr);
    EXPECT_EQ(level->getTankScene()->getName(), "_tankScene");
    EXPECT_NE(level->getTankGizmo()->getBody(), nullptr);
    Tesk::Scene* tank = level->getTankScene();
    tick(100);
    EXPECT_EQ(level->getTankScene(), tank); // made once
    auto* collision = dynamic_cast<EndCriteriaCollision*>(level->getEndCriteria(0));
    ASSERT_NE(collision, nullptr);
    EXPECT_GE(collision->getMetTime(), 0.0f); // it was listening
}

TEST_F(LevelTickRulesTest, HeightCriterionWithoutBallsIsNeverMet) {
    ASSERT_NE(loadFromText(levelText("<targetheight y='-1000'/>"), FLOATING), nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(level->getEndCriteria(0)->isMet());
    }
}

TEST_F(LevelTickRulesTest, FillHeightFollowsTheTankAgainstTheRequiredBalls) {
    struct Case {
        int required, inTank;
        float fill;
    };
    const Case cases[] = {
        {10, 5, 71.0f}, {10, 12, 142.0f}, {4, 0, 0.0f}, {0, 0, 142.0f}, {0, 3, 142.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.required) + " required, " + std::to_string(c.inTank));
        ASSERT_NE(loadFromText(levelText("", c.required), FLOATING), nullptr);
        tick();
        for (int i = 0; i < c.inTank; ++i) {
            NolpBall* ball = newBall("Dob", 0.0f, 0.0f);
            level->addBall(ball);
            level->moveBallToTank(ball);
        }
        const float fill = TankGizmo::getFillHeight();
        EXPECT_FALSE(std::isnan(fill));
        EXPECT_FLOAT_EQ(fill, c.fill);
        level->getTankGizmo()->updateSlide();
        const auto* region = dynamic_cast<const TeskLib::Rect*>(
            level->getTankGizmo()->getLiftField()->getBoundary());
        ASSERT_NE(region, nullptr);
        EXPECT_FLOAT_EQ(region->top, -71.0f);
        EXPECT_FLOAT_EQ(region->bottom, -71.0f + c.fill);
    }
}

TEST_F(LevelTickRulesTest, TheTankSlidesInAndOut) {
    ASSERT_NE(loadFromText(levelText(""), FLOATING), nullptr);
    tick();
    TankGizmo* tank = level->getTankGizmo();
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getPosition(), TeskLib::Vector2(860.0f, 300.0f));
    tank->show();
    EXPECT_TRUE(tank->isSliding());
    game.setRealTime(clock + 0.5f);
    tank->updateSlide();
    EXPECT_GT(tank->getPosition().x, 770.0f);
    EXPECT_LT(tank->getPosition().x, 860.0f);
    game.setRealTime(clock + 2.0f);
    tank->updateSlide(); // past the end: the slide is dropped
    EXPECT_FALSE(tank->isSliding());
    tank->updatePosition();
    EXPECT_EQ(tank->getPosition(), TeskLib::Vector2(770.0f, 300.0f));
    tank->show(); // already shown: no slide
    EXPECT_FALSE(tank->isSliding());

    // Showing during a hide starts again from the hidden place.
    tank->hide();
    game.setRealTime(clock + 2.5f);
    tank->updateSlide();
    tank->show();
    game.setRealTime(clock + 2.5f);
    tank->updateSlide();
    EXPECT_FLOAT_EQ(tank->getPosition().x, 860.0f);

    // Out of its scene and in again: new physics objects.
    Tesk::Scene* scene = level->getTankScene();
    scene->removeObject(tank);
    EXPECT_EQ(tank->getBody(), nullptr);
    EXPECT_EQ(tank->getPullField(), nullptr);
    scene->addObject(tank);
    EXPECT_NE(tank->getBody(), nullptr);
    EXPECT_NE(tank->getLiftField(), nullptr);
    EXPECT_FLOAT_EQ(tank->getCapacity(), TankGizmo::CAPACITY);
}

// Suction at its edges: a ball exactly its radius plus 2 away is not taken, nor a held, attached
// or tank ball; the OCD goal shows once, on its own ball.
TEST_F(LevelTickRulesTest, SuctionTakesOnlyFreeBallsCloseEnough) {
    ASSERT_NE(loadFromText(levelText("<levelexit pos='0,0' radius='100'/>", 10), FLOATING),
              nullptr);
    tick();
    level->setExitOpen(true, true);
    NolpBall* edge = newBall("Dob", 0.0f, 0.0f);
    level->addBall(edge);
    edge->setState(NolpBall::FALLING);
    edge->setPosition(edge->getNominalRadius() + 2.0f, 0.0f);
    EXPECT_FALSE(level->suckBall(edge));
    edge->setPosition(edge->getNominalRadius() + 1.5f, 0.0f);
    level->getHand().setHeldBall(0, edge);
    EXPECT_FALSE(level->suckBall(edge));
    level->getHand().setHeldBall(0, nullptr);
    for (int state : {NolpBall::DRAGGING, NolpBall::ATTACHED}) {
        edge->setState(state);
        EXPECT_FALSE(level->suckBall(edge)) << state;
    }
    edge->setState(NolpBall::WALKING);
    game.ocdGoal = 2;
    EXPECT_TRUE(level->suckBall(edge));
    EXPECT_EQ(edge->getState(), NolpBall::PIPE);
    EXPECT_FALSE(edge->isInWorld());
    EXPECT_EQ(level->getBallsCollected(), 1);
    EXPECT_TRUE(level->getTankGizmo()->isShown());
    Tesk::Sound* ocd = sound("SOUND_GLOBAL_OCD_ACHEIVED");
    ASSERT_NE(ocd, nullptr);
    for (int i = 0; i < 2; ++i) {
        NolpBall* ball = newBall("Dob", 0.0f, 0.0f);
        level->addBall(ball);
        ball->setState(NolpBall::FALLING);
        EXPECT_TRUE(level->suckBall(ball));
        EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), ocd), 1);
    }
    EXPECT_EQ(level->getExitSuction().getPipeHits(), 3);
}

// Closing stops the suction loop even when the exit is already closed.
TEST_F(LevelTickRulesTest, ClosingStopsTheSuctionLoop) {
    ASSERT_NE(loadFromText(levelText("<levelexit pos='0,0' radius='100'/>"), FLOATING), nullptr);
    tick();
    Tesk::Sound* loop = sound("SOUND_GLOBAL_SUCK_LOOP");
    ASSERT_NE(loop, nullptr);
    sounds.playing.insert(loop);
    level->setExitOpen(false, false);
    EXPECT_EQ(std::count(sounds.stopped.begin(), sounds.stopped.end(), loop), 1);
}

// A ball leaving the level in the middle of the ball loop (here the only one, into the tank)
// ends its visit there: the later steps (its own tick, waking against the now empty list) do
// not run for it.
TEST_F(LevelTickRulesTest, TheLastBallLeavingForTheTankEndsItsVisit) {
    ASSERT_NE(loadFromText(levelText("<levelexit pos='0,0' radius='100'/>"
                                     "<pipe><Vertex x='0' y='0'/><Vertex x='0' y='-40'/></pipe>"),
                           FLOATING),
              nullptr);
    tick();
    NolpBall* ball = newBall("Dob", 0.0f, 0.0f);
    level->addBall(ball);
    ball->setState(NolpBall::FALLING);
    level->setExitOpen(true, true);
    int ticks = 0;
    while (level->getTankBallCount() == 0 && ticks < 50) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(level->getBallCount(), 0);
    ASSERT_EQ(level->getTankBallCount(), 1);
    EXPECT_EQ(level->getTankBall(0), ball);
    EXPECT_EQ(ball->getState(), NolpBall::TANK);
    EXPECT_EQ(ball->getWorld(), level->getTankScene()->getWorld());
    EXPECT_FLOAT_EQ(ball->getScaleFactor(), 0.75f); // one ball fills little of the tank
    tick(10);
}

// The open exit keeps balls near it from touching in the level's world only: tank balls stand
// in tank coordinates, where the exit's range means nothing, and must not pass through each
// other.
TEST_F(LevelTickRulesTest, TheExitVetoOnlyAppliesInTheLevelsWorld) {
    ASSERT_NE(loadFromText(levelText("<levelexit pos='0,0' radius='100'/>"), FLOATING), nullptr);
    tick();
    NolpBall* a = newBall("Dob", 10.0f, 0.0f);
    NolpBall* b = newBall("Dob", 40.0f, 0.0f);
    level->addBall(a);
    level->addBall(b);
    PhysTesk::World* levelWorld = level->getScene()->getWorld();
    PhysTesk::World* tankWorld = level->getTankScene()->getWorld();
    EXPECT_FALSE(level->exitVetoesBallContact(levelWorld, a, b)); // closed
    level->setExitOpen(true, false);
    EXPECT_TRUE(level->exitVetoesBallContact(levelWorld, a, b));
    EXPECT_FALSE(level->exitVetoesBallContact(tankWorld, a, b));
}

// The same rule through the contact decision the physics step asks: in the level's world the
// open exit vetoes, in the tank's world two balls at the exit's coordinates keep their contact.
TEST_F(LevelTickRulesTest, TankBallsAtTheOpenExitsCoordinatesStillTouch) {
    ASSERT_NE(loadFromText(levelText("<levelexit pos='0,0' radius='100'/>"), FLOATING), nullptr);
    tick();
    NolpBall* a = newBall("Dob", 10.0f, 0.0f);
    NolpBall* b = newBall("Dob", 40.0f, 0.0f);
    level->addBall(a);
    level->addBall(b);
    level->setExitOpen(true, true);
    const auto touch = [&](NolpBall* x, NolpBall* y) {
        return level->collision(x->getWorld(), x, y, TeskLib::Vector2(25, 0),
                                TeskLib::Vector2(1, 0), 0.5f);
    };
    EXPECT_FALSE(touch(a, b));
    level->moveBallToTank(a);
    level->moveBallToTank(b);
    ASSERT_EQ(a->getWorld(), level->getTankScene()->getWorld());
    a->setPosition(10.0f, 0.0f);
    b->setPosition(40.0f, 0.0f);
    ASSERT_TRUE(level->getExit()->isInRange(a->getPosition()));
    EXPECT_TRUE(level->getExitSuction().isOpen());
    EXPECT_TRUE(touch(a, b));
    EXPECT_TRUE(touch(b, a));
}

TEST_F(LevelTickRulesTest, ABrokenStrandGoesWithASoundAndItsHolderLetsGo) {
    ASSERT_NE(loadFromText(levelText("<BallInstance type='Dob' id='a' x='0' y='100'/>"
                                     "<BallInstance type='Dob' id='b' x='60' y='100'/>"
                                     "<Strand gb1='a' gb2='b'/>"),
                           FLOATING),
              nullptr);
    NolpBall* a = level->getBall(0);
    NolpBall* b = level->getBall(1);
    level->getHand().setHeldBall(1, b);
    int ticks = 0;
    while (level->getStrandCount() > 0 && ticks < 200) {
        a->setPosition(0.0f, 100.0f);
        b->setPosition(600.0f, 100.0f); // far beyond the strand's strength
        tick();
        ++ticks;
    }
    EXPECT_EQ(level->getStrandCount(), 0);
    EXPECT_GT(ticks, NolpStrand::MAX_OVERLOAD_TICKS);
    EXPECT_EQ(
        std::count(sounds.played.begin(), sounds.played.end(), sound("SOUND_GLOBAL_STRAND_BREAK")),
        1);
    EXPECT_EQ(level->getHeldBall(1), nullptr);
}

} // namespace

// A ball thrown out by a physics blow-up (forced deep into moving geometry, a ball can leave it
// at thousands of units per tick) is lost with a warning before the collision space sees
// coordinates it cannot hash (the physics library aborts there): whether it is already far
// away or only moving fast enough to get there within a step.
TEST_F(LevelTickRulesTest, ABallFlungOutOfTheWorldIsLostWithAWarning) {
    struct Case {
        const char* what;
        float x, vx;
    };
    const Case cases[] = {{"already far away", 2.0f * LevelModel::BALL_REACH, 0.0f},
                          {"moving far within a step", 0.0f, 1.0e12f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(loadFromText(levelText(""), FLOATING), nullptr);
        tick();
        NolpBall* stays = newBall("Dob", 100.0f, 0.0f);
        NolpBall* flung = newBall("Dob", c.x, 0.0f);
        level->addBall(stays);
        level->addBall(flung);
        flung->setState(NolpBall::FALLING);
        flung->setLinearVelocity(c.vx, c.vx);
        tick(3);
        ASSERT_EQ(level->getBallCount(), 1);
        EXPECT_EQ(level->getBall(0), stays);
        EXPECT_NE(env.logText().find("WARNING: tickBalls: a Dob ball flew out of the world"),
                  std::string::npos)
            << env.logText();
    }
}
