// The tower text: what toString writes, what fromString makes of saved (untrusted) text, and the
// three-ball base of a tower.
#include "game/levels/LevelModel.h"

#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/levels/TowerTextLimits.h"
#include "physics/World.h"

#include "LevelTestKit.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A level bound to a scene, with towers built by hand or read from text. What ball() and strand()
// return belongs to the level, and any later fromString replaces it, so those pointers must not be
// used after that.
class LevelModelTowerTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Stiffness falls from 1.0 at length 0 to 0.2 at length 100.
        writeType("Springy", "<strand type='spring' image='IMG' inactiveimage='IMG' minlen='0' "
                             "maxlen2='100' springconstmin='0.2' springconstmax='1.0'/>");
        level.setScene(&scene);
    }
    void TearDown() override {
        level.fromString("", ""); // the balls go before the factory
        LevelTest::TearDown();
    }
    NolpBall* ball(const char* type, float x, float y) {
        NolpBall* b = BallFactory::instance()->createBall(type, x, y, 0.0f, 0.0f);
        level.addBall(b);
        return b;
    }
    NolpStrand* strand(NolpBall* a, NolpBall* b) {
        // The 0.5 never shows for Springy, whose stiffness is worked out from the length: 1.0 -
        // 0.8 * 80 / 100 = 0.36. The length is 80 however far apart the balls stand.
        NolpStrand* s = new NolpStrand(a->getType(), a, b, 0.5f, 80.0f);
        level.addStrand(s);
        return s;
    }
    // The fake game notes each level that asks to have its base seeded, so this counts requests.
    int seeds() const { return int(world.game.seededTowers().size()); }

    // Declared before the level, so the level is destroyed while its scene still exists.
    Tesk::Scene scene{"tower", true};
    LevelModel level;
};

TEST_F(LevelModelTowerTest, WritesBallsThenEnabledStrandsWithTheirIndices) {
    EXPECT_EQ(level.toString(), "");
    NolpBall* a = ball("Springy", 10, 20);
    NolpBall* b = ball("Springy", 50.004f, -7.5f);
    // A ball is written as b:type:x:y:vx:vy with two decimals, so 50.004 becomes 50.00. A strand
    // is s:type:first:second:stiffness:length:flag, with four decimals for the stiffness; the
    // indices count the written balls from 0, and the flag is 1 when the strand carries a ball.
    EXPECT_EQ(level.toString(), "b:Springy:10.00:20.00:0.00:0.00:b:Springy:50.00:-7.50:0.00:0.00");
    strand(a, b); // length 80: stiffness 0.36
    NolpStrand* preview = strand(b, a);
    preview->setEnabled(false); // a preview strand is not part of the tower
    EXPECT_EQ(level.toString(), "b:Springy:10.00:20.00:0.00:0.00:b:Springy:50.00:-7.50:0.00:0.00"
                                ":s:Springy:0:1:0.3600:80.00:0");
}

TEST_F(LevelModelTowerTest, ARecordThatWouldBeCutIsLeftOutWithItsStrands) {
    const std::string longType(60, 'L');
    writeType(longType, "<strand type='spring' image='IMG' inactiveimage='IMG'/>");
    NolpBall* a = ball("Springy", 0, 0);
    // The start of this record alone is too long: 2 for the tag, 60 for the name, 41 and 42 for
    // the coordinates and 2 colons make 147, over the 128 bytes. A number cut in the middle could
    // read back as a different one, so the whole record goes.
    NolpBall* far = ball(longType.c_str(), 3e37f, -3e37f); // 41 digits a coordinate
    // Third in the level but second in the text: a ball left out takes no index, so the strand
    // from a to c is written as 0:1.
    NolpBall* c = ball("Springy", 40, 0);
    strand(a, far);
    strand(a, c);
    world.env.clearLog();
    const std::string text = level.toString();
    EXPECT_EQ(text, "b:Springy:0.00:0.00:0.00:0.00:b:Springy:40.00:0.00:0.00:0.00"
                    ":s:Springy:0:1:0.3600:80.00:0");
    EXPECT_TRUE(world.env.logContains("WARNING: LevelModel::toString: the record of a \"" +
                                      longType + "\" ball does not fit 128 bytes"))
        << world.env.logText();
}

TEST_F(LevelModelTowerTest, RoundTripGivesTheBallsAttachedAndTheSpringToItsRounding) {
    NolpBall* a = ball("Springy", 0, 0);
    NolpBall* b = ball("Ropey", 60, 0);
    NolpStrand* s = new NolpStrand(a->getType(), a, b, 0.9f, 61.234f); // stiffness 0.51013
    level.addStrand(s);
    // The carried ball gets no record of its own. Only the strand's last field, 1, tells of it, so
    // its type is not saved and the reader has to make a new one.
    s->setCarriedBall(BallFactory::instance()->createBall("Stringy"));
    const std::string text = level.toString();

    level.fromString(text, "");
    ASSERT_EQ(level.getBallCount(), 2);
    ASSERT_EQ(level.getStrandCount(), 1);
    EXPECT_EQ(level.getBall(1)->getType()->name, "Ropey");
    EXPECT_EQ(level.getBall(0)->getState(), NolpBall::ATTACHED);
    EXPECT_EQ(level.getBall(1)->getState(), NolpBall::ATTACHED);
    NolpStrand* back = level.getStrand(0);
    EXPECT_EQ(back->getBall1(), level.getBall(0));
    EXPECT_EQ(back->getBall2(), level.getBall(1));
    EXPECT_FLOAT_EQ(back->getRestLength(), 61.23f);
    // The stiffness follows the rounded length, so it comes back only to that rounding: the
    // text said 0.5101, the strand now has 0.51016.
    EXPECT_EQ(text.substr(text.find(":s:")), ":s:Springy:0:1:0.5101:61.23:1");
    EXPECT_NEAR(back->getStretchConstant(), 0.5101f, 1e-4f);
    EXPECT_NE(back->getCarriedBall(), nullptr);
    // 0.51016 rounds up to 0.5102, while the first text had 0.51013 rounded down to 0.5101. The
    // length is already 61.23 and no longer changes.
    EXPECT_EQ(level.toString(), "b:Springy:0.00:0.00:0.00:0.00:b:Ropey:60.00:0.00:0.00:0.00"
                                ":s:Springy:0:1:0.5102:61.23:1");
    EXPECT_EQ(seeds(), 0);
}

TEST_F(LevelModelTowerTest, ReadingSavedTextSkipsWhatItCannotTrust) {
    const std::string two = "b:Stringy:0:0:0:0:b:Stringy:50:0:0:0";
    const std::string longName(200, 'x');
    // A bad record is dropped alone, and good ones around it still load. When reading, indices
    // count the ball records in the text, dropped ones included: in "index of a skipped ball" Nope
    // has index 0, so strand 0:1 names a missing ball and is dropped rather than joined to the
    // wrong pair. 1e39 is above the largest float, about 3.4e38, and so counts as not finite.
    // Stray tokens are skipped without a warning.
    const struct {
        const char* name;
        std::string text;
        int balls;
        int strands;
        const char* logged; // a WARNING naming the problem, or null
    } cases[] = {
        {"good", two + ":s:Stringy:0:1:0.5:50:0", 2, 1, nullptr},
        {"unknown type", "b:Nope:0:0:0:0:" + two, 2, 0, "unknown type"},
        {"unsafe type", "b:../x:0:0:0:0:b:a/b:0:0:0:0", 0, 0, "bad type name"},
        {"long type name", "b:" + longName + ":0:0:0:0", 0, 0, "bad type name"},
        {"strand type without strands", two + ":s:Plain:0:1:0.5:50:0", 2, 0, "without strands"},
        {"index past the balls", two + ":s:Stringy:0:2:0.5:50:0", 2, 0, "ball indices"},
        {"negative index", two + ":s:Stringy:-1:1:0.5:50:0", 2, 0, "ball indices"},
        {"huge index", two + ":s:Stringy:0:99999999999999999999:0.5:50:0", 2, 0, "ball indices"},
        {"strand to itself", two + ":s:Stringy:1:1:0.5:50:0", 2, 0, "ball indices"},
        {"index of a skipped ball", "b:Nope:0:0:0:0:" + two + ":s:Stringy:0:1:0.5:50:0", 2, 0,
         "ball indices"},
        {"inf position", "b:Stringy:inf:0:0:0:" + two, 2, 0, "not finite"},
        {"nan velocity", "b:Stringy:0:0:nan:0:" + two, 2, 0, "not finite"},
        {"beyond a float", "b:Stringy:1e39:0:0:0", 0, 0, "not finite"},
        {"inf stretch", two + ":s:Stringy:0:1:inf:50:0", 2, 0, "not finite"},
        {"far away", "b:Stringy:99999999999:0:0:0:" + two, 2, 0, "out of range"},
        {"too fast", "b:Stringy:0:0:0:-2e4:" + two, 2, 0, "out of range"},
        {"negative length", two + ":s:Stringy:0:1:0.5:-50:0", 2, 0, "out of range"},
        {"ball record cut short", two + ":b:Stringy:1:2", 2, 0, "cut short"},
        {"strand record cut short", two + ":s:Stringy:0:1:0.5", 2, 0, "cut short"},
        {"stray tokens", "x:y::" + two + ":zz", 2, 0, nullptr},
        {"no balls", ":s:Stringy:0:1:0.5:50:0", 0, 0, "ball indices"},
        {"empty", "", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.env.clearLog();
        // Added before the read, so the counts below also prove that the old tower went, even for
        // the empty text.
        ball("Stringy", 5, 5); // replaced by whatever the text holds
        level.fromString(c.text, "");
        EXPECT_EQ(level.getBallCount(), c.balls);
        EXPECT_EQ(level.getStrandCount(), c.strands);
        if (c.logged != nullptr) {
            EXPECT_TRUE(world.env.logContains("WARNING: LevelModel::fromString: ")) << c.text;
            EXPECT_TRUE(world.env.logContains(c.logged)) << world.env.logText();
        } else {
            EXPECT_FALSE(world.env.logContains("WARNING")) << world.env.logText();
        }
    }
    // More than two balls without a strand would ask for a base, but no case loads more than two.
    EXPECT_EQ(seeds(), 0);
}

// What is written is read back as written: every edge of what a ball or strand may hold in play
// survives write, read and write again unchanged (or, beyond what the reader takes, is left out
// at writing, not lost at the next read).
TEST_F(LevelModelTowerTest, WhatIsWrittenReadsBackToTheSameText) {
    // Position and speed are treated differently outside their range. A ball at 2e6 is left out,
    // while speeds of 3e4 and -5e5 are brought within what the reader takes, so that ball stays. A
    // strand of 1e4 is kept and one of 2e4 is dropped. Length 0 is valid, so only a negative
    // length can stand for no strand.
    const struct {
        const char* name;
        float x, y, vx, vy;
        float length; // of a strand to a second ball at (0, 0); < 0 for none
        int balls;    // written back
        int strands;
    } cases[] = {
        {"at rest", 10, 20, 0, 0, -1, 2, 0},
        {"negative and fractional", -123.456f, -0.004f, -3.5f, 0.25f, 40.0f, 2, 1},
        {"thrown faster than a record keeps", 0, 500, 3e4f, -5e5f, -1, 2, 0},
        {"at the edge of the world", 1e6f, -1e6f, 1e4f, -1e4f, -1, 2, 0},
        {"flung beyond the edge", 2e6f, 0, 0, 0, -1, 1, 0},
        {"the longest strand", 50, 0, 0, 0, 1e4f, 2, 1},
        {"a strand longer than the reader takes", 50, 0, 0, 0, 2e4f, 2, 0},
        {"a strand of no length", 50, 0, 0, 0, 0.0f, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        level.fromString("", "");
        NolpBall* anchor = ball("Springy", 0, 0);
        NolpBall* moving = BallFactory::instance()->createBall("Springy", c.x, c.y, c.vx, c.vy);
        level.addBall(moving);
        if (c.length >= 0.0f) {
            level.addStrand(new NolpStrand(anchor->getType(), anchor, moving, 0.5f, c.length));
        }
        const std::string written = level.toString();
        level.fromString(written, "");
        EXPECT_EQ(level.getBallCount(), c.balls) << written;
        EXPECT_EQ(level.getStrandCount(), c.strands) << written;
        // This holds from the first write because the lengths here are whole numbers: a length
        // rounded in the text can shift the stiffness too, as 61.234 does in the round trip above.
        EXPECT_EQ(level.toString(), written);
    }
    EXPECT_EQ(seeds(), 0);
}

// A text as long as the profile keeps, of records shorter than the writer's, is read only as
// far as writing it back stays within that length (a level outside any world, since no world
// holds that many strands); in a world, only as far as the world takes its bodies. A text of
// more balls than a tower holds is read only up to that many.
TEST_F(LevelModelTowerTest, AFullTextIsReadOnlyAsFarAsItFitsBack) {
    std::string text = "b:Springy:0:0:0:0:b:Springy:1:0:0:0";
    // Each added strand record is 21 characters. Written back it becomes
    // :s:Springy:0:1:0.9920:1.00:0, which is 28, as the stiffness at length 1 is 1.0 - 0.8 / 100 =
    // 0.992. A text that fits when read could so outgrow the limit when written, and the reader
    // has to stop early.
    while (text.size() + 21 <= TowerTextLimits::MAX_BYTES) {
        text += ":s:Springy:0:1:.5:1:0";
    }
    world.env.clearLog();
    LevelModel bare;
    bare.fromString(text, "");
    EXPECT_TRUE(world.env.logContains("outgrow its limit")) << world.env.logText();
    EXPECT_GT(bare.getStrandCount(), 5000);
    const std::string written = bare.toString();
    EXPECT_LE(written.size(), TowerTextLimits::MAX_BYTES);
    // Stopping early must not waste as much as two reserves of the allowed length.
    EXPECT_GT(written.size(), TowerTextLimits::MAX_BYTES - 2 * TowerTextLimits::WRITE_BACK_RESERVE);
    bare.fromString(written, "");
    EXPECT_EQ(bare.toString(), written);
    bare.fromString("", "");

    world.env.clearLog();
    level.fromString(text, "");
    // The two balls take two of the world's bodies and each strand takes one, so the strands stop
    // at what remains. The warning comes once, not for each strand left over.
    EXPECT_EQ(PhysTesk::World::MAX_BODIES - 2, level.getStrandCount());
    EXPECT_EQ(1, world.env.countLogLines("WARNING: add strand: the level's world holds no more"));
    const std::string kept = level.toString();
    level.fromString(kept, "");
    EXPECT_EQ(level.toString(), kept);

    std::string balls = "b:Springy:0:0:0:0";
    // With the ball above this makes MAX_BALLS + 6 records, six too many.
    for (int i = 0; i < TowerTextLimits::MAX_BALLS + 5; ++i) {
        balls += ":b:Springy:" + std::to_string(i * 70) + ":0:0:0";
    }
    world.env.clearLog();
    level.fromString(balls, "");
    EXPECT_EQ(level.getBallCount(), TowerTextLimits::MAX_BALLS);
    EXPECT_TRUE(world.env.logContains("more balls than a tower holds")) << world.env.logText();
}

TEST_F(LevelModelTowerTest, TheOverrideTypeReplacesEveryName) {
    // Nope is refused as unknown in the table above. With the override the names in the text do
    // not matter, for balls and strands alike, while the rest of each record still counts.
    level.fromString("b:Nope:0:0:0:0:b:Other:40:0:0:0:s:Whatever:0:1:0.5:40:0", "Ropey");
    ASSERT_EQ(level.getBallCount(), 2);
    ASSERT_EQ(level.getStrandCount(), 1);
    EXPECT_EQ(level.getBall(0)->getType()->name, "Ropey");
    EXPECT_EQ(level.getStrand(0)->getDefinition()->name, "Ropey");
}

TEST_F(LevelModelTowerTest, MoreThanTwoBallsAndNoStrandAskForTheBaseOnce) {
    // Reading only asks the game for a base and does not build one itself. Two balls are not
    // enough; the third brings exactly one request.
    level.fromString("b:Stringy:0:0:0:0:b:Stringy:1:0:0:0", "");
    EXPECT_EQ(seeds(), 0);
    level.fromString("b:Stringy:0:0:0:0:b:Stringy:1:0:0:0:b:Stringy:2:0:0:0", "");
    ASSERT_EQ(seeds(), 1);
    EXPECT_EQ(world.game.seededTowers()[0], &level);
}

TEST_F(LevelModelTowerTest, SeedingReplacesTheFirstThreeBallsByATriangle) {
    NolpBall* a = ball("Stringy", 0, 0);
    NolpBall* b = ball("Stringy", 30, 0);
    ball("Stringy", 60, 0);
    NolpBall* fourth = ball("Plain", 90, 0);
    strand(a, b);
    // The type must be refused before anything is removed, so the four balls are still there
    // afterwards.
    EXPECT_FALSE(level.seedTowerBase("Plain")) << "a type without strands seeds nothing";
    EXPECT_EQ(level.getBallCount(), 4);

    ASSERT_TRUE(level.seedTowerBase("Ropey"));
    ASSERT_EQ(level.getBallCount(), 4);
    EXPECT_EQ(level.getBall(0), fourth) << "the three old balls went, whatever their index";
    // The new balls come after the survivor, at indices 1 to 3: two at y 100 and one at y 200,
    // centred between them.
    const TeskLib::Vector2 places[3] = {{-55, 100}, {55, 100}, {0, 200}};
    for (int i = 0; i < 3; ++i) {
        NolpBall* seeded = level.getBall(i + 1);
        EXPECT_EQ(seeded->getType()->name, "Ropey");
        EXPECT_EQ(seeded->getState(), NolpBall::ATTACHED);
        EXPECT_FLOAT_EQ(seeded->getPosition().x, places[i].x);
        EXPECT_FLOAT_EQ(seeded->getPosition().y, places[i].y);
    }
    ASSERT_EQ(level.getStrandCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(level.getStrand(i)->getBall1(), level.getBall(1 + i));
        // The modulo closes the ring: i = 2 joins ball 3 to ball 1. The old strand from a to b
        // went with its balls, so these three are all there are.
        EXPECT_EQ(level.getStrand(i)->getBall2(), level.getBall(1 + (i + 1) % 3));
    }
}

TEST_F(LevelModelTowerTest, SeedingNeedsMoreThanTwoBalls) {
    ball("Stringy", 0, 0);
    ball("Stringy", 30, 0);
    // Seeding replaces three balls, so a tower of two is refused and left as it is.
    EXPECT_FALSE(level.seedTowerBase("Ropey"));
    EXPECT_EQ(level.getBallCount(), 2);
}

} // namespace
