// The level file reader and the level registry, from level texts and small ball types.
#include "game/levels/LevelFactory.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/levels/EndCriteriaCollision.h"
#include "game/levels/EndCriteriaHeight.h"
#include "game/levels/EndCriteriaMessage.h"
#include "game/levels/EndCriteriaNoGeom.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelFileReader.h"
#include "game/levels/SceneFactory.h"
#include "engine/core/XmlText.h"
#include <tinyxml.h>
#include "game/levels/SignPost.h"
#include "game/effects/ImageDrawable.h"
#include "engine/lib/Messenger.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"
#include "support/TestAssert.h"

#include "LevelTestKit.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every level a test loads stays alive until TearDown, so one test can load several and compare
// them. The raw pointers that load and loadText return are borrowed from the levels vector and are
// valid until that vector is cleared.
class LevelFactoryTest : public leveltest::LevelTest {
protected:
    // The levels go first, while everything the base TearDown takes down is still there. The
    // scenes follow later, when the fixture's own members are destroyed.
    void TearDown() override {
        levels.clear();
        leveltest::LevelTest::TearDown();
    }

    // A level read from `children` under a root with `attributes`, in a fresh scene with physics.
    LevelModel* load(const std::string& attributes, const std::string& children = "",
                     bool restarting = false, const std::string& name = "Test") {
        // The attributes are pasted in as they stand, so an empty string gives a root with no
        // attributes. Text that must not be wrapped in a root element, such as broken XML, goes
        // through loadText.
        return loadText("<level " + attributes + ">" + children + "</level>", restarting, name);
    }
    LevelModel* loadText(const std::string& text, bool restarting = false,
                         const std::string& name = "Test") {
        // The scene is put in the vector before the level is made, because the level is given a
        // raw pointer to it. Later growth of the vector moves the unique_ptrs but not the scenes,
        // so that pointer stays good.
        scenes.push_back(std::make_unique<Tesk::Scene>(name, true));
        // The last argument is the name that the reader's log lines carry. That is why the tests
        // count lines that contain "test.level".
        levels.push_back(LevelFactory::instance()->loadLevelFromText(
            name, scenes.back().get(), text, restarting, "test.level"));
        return levels.back().get();
    }

    FakeEnvironment& env = world.env;
    RecordingGraphics& graphics = world.graphics;
    std::vector<std::unique_ptr<Tesk::Scene>> scenes; // outlive their levels (declared first)
    std::vector<LevelModelPtr> levels;
};

// This pins what the reader sets when an attribute is absent. A level made without the reader
// differs: it needs 0 balls, as the registry test with bare LevelModels shows, while a level read
// from a file needs 1.
TEST_F(LevelFactoryTest, RootWithoutAttributesGivesTheDefaults) {
    LevelModel* level = load("");
    EXPECT_EQ(1, level->getBallsRequired());
    EXPECT_FLOAT_EQ(75.0f, level->getSnap());
    EXPECT_FLOAT_EQ(0.33f, level->getTimeBugProbability());
    EXPECT_TRUE(level->getAllowSkip());
    EXPECT_TRUE(level->getTextEffectsEnabled());
    EXPECT_EQ(0xFFFFFFFFu, level->getTextColor());
    const uint32_t colours[] = {0xFFFFFFFFu, 0xFFFF7E00u, 0xFF06FF00u, 0xFFB700FFu};
    for (int cursor = 0; cursor < 4; ++cursor) {
        EXPECT_EQ(colours[cursor], level->getCursorColor(cursor)) << cursor;
    }
    EXPECT_FLOAT_EQ(-1.0f, level->getRetryTime());
    EXPECT_FLOAT_EQ(0.0f, level->getScene()->getCamera()->getMinZoom());
    EXPECT_FALSE(level->getVisualDebug());
    EXPECT_FALSE(level->getStrandGeometry());
    EXPECT_FALSE(level->getScene()->areExtentsValid());
    // Shown and locked are separate states. A level without the letterboxed attribute starts with
    // the letterbox on screen but leaves it unlocked.
    EXPECT_TRUE(level->isLetterboxShown()) << "shown at once";
    EXPECT_FALSE(level->getHud().isLetterboxLocked());
    EXPECT_FLOAT_EQ(1.0f, level->getViewZoom());
    EXPECT_FLOAT_EQ(1.0f, level->getCameraEndZoom());
    EXPECT_FLOAT_EQ(1e8f, level->getExitSearchDistance());
    EXPECT_EQ(nullptr, level->getCameraEnd());
    EXPECT_EQ(nullptr, level->getExit());
    EXPECT_EQ(nullptr, level->getPipe());
}

// Each row loads its own level and checks one parsing rule. Flags are true for the exact text
// "true" only, so "True", "1" and "TRUE" all read as false, even for allowskip, whose default is
// true. Numbers skip leading blanks and stop at the first character that does not fit: " 0.5x"
// gives 0.5, "12.9" balls give 12 and "many" gives 0.
TEST_F(LevelFactoryTest, RootAttributesReadTheirKinds) {
    struct Case {
        const char* attributes;
        std::function<void(LevelModel*)> check;
    };
    // Colours are three numbers parted by commas or blanks, with opaque alpha added. A component
    // keeps its low eight bits: 300 is 0x12C, so red becomes 0x2C. With fewer than three numbers
    // the colour is left at its default, as "1,2" shows.
    const Case cases[] = {
        {"autobounds=\"true\"", [](LevelModel* l) { EXPECT_TRUE(l->getScene()->areExtentsValid()); }},
        {"strandgeom=\"true\"", [](LevelModel* l) { EXPECT_TRUE(l->getStrandGeometry()); }},
        {"letterboxed=\"true\"",
         [](LevelModel* l) { EXPECT_TRUE(l->getHud().isLetterboxLocked()); }},
        {"letterboxed=\"True\"",
         [](LevelModel* l) { EXPECT_FALSE(l->getHud().isLetterboxLocked()); }},
        {"letterboxed=\"1\"", [](LevelModel* l) { EXPECT_FALSE(l->getHud().isLetterboxLocked()); }},
        {"allowskip=\"TRUE\"", [](LevelModel* l) { EXPECT_FALSE(l->getAllowSkip()); }},
        {"texteffects=\"no\"", [](LevelModel* l) { EXPECT_FALSE(l->getTextEffectsEnabled()); }},
        {"timebugprobability=\" 0.5x\"",
         [](LevelModel* l) { EXPECT_FLOAT_EQ(0.5f, l->getTimeBugProbability()); }},
        {"cursor2color=\"255,0,0\"",
         [](LevelModel* l) { EXPECT_EQ(0xFFFF0000u, l->getCursorColor(1)); }},
        {"cursor2color=\"255 0  0\"",
         [](LevelModel* l) { EXPECT_EQ(0xFFFF0000u, l->getCursorColor(1)); }},
        {"cursor2color=\"300,0,0\"",
         [](LevelModel* l) { EXPECT_EQ(0xFF2C0000u, l->getCursorColor(1)); }},
        {"cursor1color=\"1,2,3\" cursor4color=\"4,5,6\"",
         [](LevelModel* l) {
             // The attribute names count cursors from 1 and the getter counts from 0, so
             // cursor1color is index 0 and cursor4color is index 3. Index 2 was not named here and
             // must keep its default.
             EXPECT_EQ(0xFF010203u, l->getCursorColor(0));
             EXPECT_EQ(0xFF06FF00u, l->getCursorColor(2));
             EXPECT_EQ(0xFF040506u, l->getCursorColor(3));
         }},
        {"cursor3color=\"1,2\"", [](LevelModel* l) { EXPECT_EQ(0xFF06FF00u, l->getCursorColor(2)); }},
        {"retrytime=\"30\"", [](LevelModel* l) { EXPECT_FLOAT_EQ(30.0f, l->getRetryTime()); }},
        {"textcolor=\"16,32,48\"", [](LevelModel* l) { EXPECT_EQ(0xFF102030u, l->getTextColor()); }},
        {"zoomoutlimit=\"0.6\"",
         [](LevelModel* l) { EXPECT_FLOAT_EQ(0.6f, l->getScene()->getCamera()->getMinZoom()); }},
        {"visualdebug=\"true\"", [](LevelModel* l) { EXPECT_TRUE(l->getVisualDebug()); }},
        {"ballsrequired=\"12.9\"", [](LevelModel* l) { EXPECT_EQ(12, l->getBallsRequired()); }},
        {"ballsrequired=\"many\"", [](LevelModel* l) { EXPECT_EQ(0, l->getBallsRequired()); }},
        {"snap=\"40\"", [](LevelModel* l) { EXPECT_FLOAT_EQ(40.0f, l->getSnap()); }},
    };
    for (const Case& c : cases) {
        // All rows share one test body, so the trace names the attribute text of a row that fails.
        SCOPED_TRACE(c.attributes);
        c.check(load(c.attributes));
    }
}

// The debug drawing level belongs to the game and not to the level, so it outlives each load. A
// file without the attribute must set it back to 0, or the setting of the level before would leak
// into the next one.
TEST_F(LevelFactoryTest, EveryLoadSetsTheGamesDebugDrawingFromItsFile) {
    // In order: each load rewrites what the one before set.
    const struct {
        const char* attributes;
        int level;
    } loads[] = {{"visualdebug=\"true\"", 1},
                 {"", 0},
                 {"visualdebug=\"true\"", 1},
                 {"visualdebug=\"TRUE\"", 0}};
    for (const auto& l : loads) {
        load(l.attributes);
        EXPECT_EQ(l.level, world.game.debugDrawLevel) << l.attributes;
    }
}

TEST_F(LevelFactoryTest, BallsTakeTheirPlaceAngleAndSleep) {
    // The angle is given in degrees and stored in radians, so 90 becomes half of pi. Ball a has no
    // discovered attribute and ball b has no position, which checks that either can be left out.
    LevelModel* level = load("", "<BallInstance type=\"Plain\" id=\"a\" x=\"10\" y=\"-20.5\"/>"
                                 "<BallInstance type=\"Plain\" id=\"b\" angle=\"90\" "
                                 "discovered=\"false\"/>"
                                 "<BallInstance type=\"Nowhere\" id=\"c\"/>"
                                 "<BallInstance id=\"d\"/>");
    // A skipped element takes no index, so a is ball 0 and b is ball 1. Each of the two skipped
    // elements costs one warning, which is counted at the end.
    ASSERT_EQ(2, level->getBallCount()) << "unknown and missing types give no ball";
    EXPECT_FLOAT_EQ(10.0f, level->getBall(0)->getPosition().x);
    EXPECT_FLOAT_EQ(-20.5f, level->getBall(0)->getPosition().y);
    EXPECT_TRUE(level->getBall(0)->isDiscovered());
    EXPECT_FLOAT_EQ(3.1415927f / 2.0f, level->getBall(1)->getRotation());
    EXPECT_FALSE(level->getBall(1)->isDiscovered());
    EXPECT_EQ(2, env.countLogLines("WARNING: level file \"test.level\": element <BallInstance>"));
}

// The strand takes the definition of its second ball, and falls back to the first ball's when the
// second has none: r to s gives Stringy, s to r gives Ropey, and s to p gives Stringy because
// Plain has no strand definition. Two Plain balls, an unknown or missing id, or the same ball at
// both ends give no strand.
TEST_F(LevelFactoryTest, StrandsJoinBallsOfTheTableWithGb2sDefinition) {
    const std::string balls = "<BallInstance type=\"Stringy\" id=\"s\"/>"
                              "<BallInstance type=\"Ropey\" id=\"r\" x=\"50\"/>"
                              "<BallInstance type=\"Plain\" id=\"p\" x=\"100\"/>"
                              "<BallInstance type=\"Plain\" id=\"q\" x=\"150\"/>";
    struct Case {
        const char* strand;
        const char* definition; // null: no strand
    };
    const Case cases[] = {
        {"gb1=\"s\" gb2=\"r\"", "Ropey"},  {"gb1=\"r\" gb2=\"s\"", "Stringy"},
        {"gb1=\"p\" gb2=\"s\"", "Stringy"}, {"gb1=\"s\" gb2=\"p\"", "Stringy"},
        {"gb1=\"p\" gb2=\"q\"", nullptr},   {"gb1=\"s\" gb2=\"x\"", nullptr},
        {"gb1=\"x\" gb2=\"s\"", nullptr},   {"gb1=\"s\" gb2=\"s\"", nullptr},
        {"gb1=\"s\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strand);
        // The strandgeom attribute is set on the root so that the same rows also show it reaching
        // each strand, which must then be solid.
        LevelModel* level = load("strandgeom=\"true\"",
                                 balls + "<Strand " + std::string(c.strand) + "/>");
        if (c.definition == nullptr) {
            EXPECT_EQ(0, level->getStrandCount());
            continue;
        }
        // A failed count prints the log, since the reader's warnings are the quickest way to see
        // why a strand was left out.
        ASSERT_EQ(1, level->getStrandCount()) << ::testing::PrintToString(env.logLines());
        NolpStrand* strand = level->getStrand(0);
        EXPECT_EQ(c.definition, strand->getDefinition()->name);
        EXPECT_TRUE(strand->isSolid()) << "strandgeom";
        EXPECT_EQ(NolpBall::ATTACHED, strand->getBall1()->getState());
        EXPECT_EQ(NolpBall::ATTACHED, strand->getBall2()->getState());
        // The strand must be in the physics world of this level's own scene and not merely in the
        // level's list.
        EXPECT_TRUE(strand->isInWorld(level->getScene()->getWorld()));
    }
}

// Indices follow the file: the two balls called a are 0 and 1, b is 2 and c is 3. The id table
// holds one ball for each id, so the second a replaces the first there, though both stay in the
// level.
TEST_F(LevelFactoryTest, ALaterBallOfTheSameIdWinsAndAMissingFirstBallLeavesTheSecondAttached) {
    LevelModel* level = load("", "<BallInstance type=\"Stringy\" id=\"a\"/>"
                                 "<BallInstance type=\"Stringy\" id=\"a\" x=\"40\"/>"
                                 "<BallInstance type=\"Stringy\" id=\"b\" x=\"80\"/>"
                                 "<Strand gb1=\"a\" gb2=\"b\"/>"
                                 "<Strand gb1=\"gone\" gb2=\"b\"/>"
                                 "<BallInstance type=\"Stringy\" id=\"c\" x=\"120\"/>"
                                 "<Strand gb1=\"c\" gb2=\"nobody\"/>");
    ASSERT_EQ(1, level->getStrandCount());
    // The strand's first end is ball 1, the later a. Ball 0 was shadowed before the strand was
    // read, so nothing attaches it.
    EXPECT_EQ(level->getBall(1), level->getStrand(0)->getBall1());
    EXPECT_NE(NolpBall::ATTACHED, level->getBall(0)->getState());
    // Ball c is marked attached although its strand was not made, because the other end names no
    // ball. The strand count of 1 above shows that the attached state alone does not prove a
    // strand exists.
    EXPECT_EQ(NolpBall::ATTACHED, level->getBall(3)->getState()) << "first ball still attached";
}

TEST_F(LevelFactoryTest, ExitPositionIsTruncatedAndTheFilterSplit) {
    LevelModel* level =
        load("ballsrequired=\"4\"",
             "<levelexit pos=\"99.9,-0.5\" radius=\"75\" filter=\"Plain, Stringy\"/>");
    ASSERT_NE(nullptr, level->getExit());
    // The cut is towards zero and not downwards: 99.9 becomes 99 and -0.5 becomes 0, where
    // rounding down would give -1.
    EXPECT_FLOAT_EQ(99.0f, level->getExit()->getPosition().x);
    EXPECT_FLOAT_EQ(0.0f, level->getExit()->getPosition().y);
    EXPECT_FLOAT_EQ(75.0f, level->getExit()->getRadius());
    // The filter "Plain, Stringy" is split at the comma and the blank after it is dropped, or
    // "Stringy" would not match. A type the filter does not name is turned away.
    EXPECT_TRUE(level->getExit()->accepts("Plain"));
    EXPECT_TRUE(level->getExit()->accepts("Stringy"));
    EXPECT_FALSE(level->getExit()->accepts("Ropey"));
    // Reading the exit also makes its suction field and effect. The field exists from the start
    // but stays disabled, so it does not pull at balls in a level that has only just been loaded.
    ASSERT_NE(nullptr, level->getExitSuction().getSuctionField());
    EXPECT_FALSE(level->getExitSuction().getSuctionField()->isEnabled());
    EXPECT_NE(nullptr, level->getExitSuction().getSuckEffect());

    // One number is not a position, so no exit is made at all, rather than one at a default place.
    // The count of 1 also shows that the good exit above gave no warning.
    LevelModel* bad = load("", "<levelexit pos=\"12\"/>");
    EXPECT_EQ(nullptr, bad->getExit());
    EXPECT_EQ(1, env.countLogLines("element <levelexit>"));
}

TEST_F(LevelFactoryTest, EndCriteriaKeepDocumentOrder) {
    // The Messenger must exist before a level with a message criterion is loaded, so this test
    // makes one around the load.
    TeskLib::Messenger::create();
    {
        // The first four elements are complete and the last three each lack something they need: a
        // height, a message id and a second collision id. Those three give one warning each and no
        // criterion, so the indices 0 to 3 match the order of the complete ones.
        LevelModel* level = load("", "<endonmessage id=\"boom\" delay=\"2\"/>"
                                     "<targetheight y=\"300\"/>"
                                     "<endoncollision id1=\"a\" id2=\"b\" delay=\"1.5\"/>"
                                     "<endonnogeom/>"
                                     "<targetheight/><endonmessage/><endoncollision id1=\"a\"/>");
        ASSERT_EQ(4, level->getEndCriteriaCount());
        auto* message = dynamic_cast<EndCriteriaMessage*>(level->getEndCriteria(0));
        auto* height = dynamic_cast<EndCriteriaHeight*>(level->getEndCriteria(1));
        auto* collision = dynamic_cast<EndCriteriaCollision*>(level->getEndCriteria(2));
        // The casts are checked together before the fields are read, since a criterion of the
        // wrong kind gives a null pointer.
        ASSERT_TRUE(message && height && collision);
        EXPECT_NE(nullptr, dynamic_cast<EndCriteriaNoGeom*>(level->getEndCriteria(3)));
        EXPECT_EQ("boom", message->getId());
        EXPECT_FLOAT_EQ(2.0f, message->getDelay());
        EXPECT_FLOAT_EQ(300.0f, height->getHeight());
        EXPECT_EQ("a", collision->getId1());
        EXPECT_EQ("b", collision->getId2());
        EXPECT_FLOAT_EQ(1.5f, collision->getDelay());
        EXPECT_EQ(3, env.countLogLines("WARNING: level file"));
        // The level and its criteria have to go while the Messenger is still there. Waiting for
        // TearDown would destroy them after the Messenger.
        levels.clear();
    }
    TeskLib::Messenger::destroy();
}

TEST_F(LevelFactoryTest, MusicLoopSoundFiresAndParticles) {
    // The bare music element comes second on purpose: if it were read as an empty id it would wipe
    // out MUSIC_ONE.
    LevelModel* level = load("", "<music id=\"MUSIC_ONE\"/><music/>"
                                 "<fire x=\"5\" y=\"6\" radius=\"20\" depth=\"2\"/>"
                                 "<particles id=\"nosuch\"/><loopsound/>");
    EXPECT_EQ("MUSIC_ONE", level->getMusicId()) << "a music element without id changes nothing";
    ASSERT_EQ(1u, level->getFires().size());
    EXPECT_FLOAT_EQ(5.0f, level->getFires()[0]->getPosition().x);
    // A fire is held in two places, the level's own list and the scene's objects, and both must
    // name the same object.
    EXPECT_TRUE(level->getScene()->hasObject(level->getFires()[0]));
    EXPECT_EQ(1, env.countLogLines("element <particles>"));
    EXPECT_EQ(1, env.countLogLines("element <loopsound>"));
    EXPECT_EQ(nullptr, level->getLoopSound());
}

// Pipe one has a single vertex and is refused with a warning. Pipe two is the first usable one and
// is kept. Pipe three is also usable but is passed over without a warning, so the log count stays
// at 1.
TEST_F(LevelFactoryTest, OnlyTheFirstPipeOfTwoVerticesOrMoreCounts) {
    LevelModel* level = load("", "<pipe><Vertex x=\"1\" y=\"2\"/></pipe>"
                                 "<pipe type=\"BLUE\"><Vertex x=\"1\" y=\"2\"/><Other/>"
                                 "<Vertex x=\"3\"/><Vertex y=\"9\"/></pipe>"
                                 "<pipe><Vertex/><Vertex/></pipe>");
    ASSERT_NE(nullptr, level->getPipe());
    EXPECT_EQ("BLUE", level->getPipe()->getType());
    // Children that are not Vertex elements are skipped, so the Other element does not count. A
    // coordinate that is left out reads as 0: the second vertex is (3, 0) and the third is (0, 9).
    ASSERT_EQ(3, level->getPipe()->getVertexCount());
    EXPECT_FLOAT_EQ(3.0f, level->getPipe()->getVertices()[1].x);
    EXPECT_FLOAT_EQ(0.0f, level->getPipe()->getVertices()[1].y);
    EXPECT_FLOAT_EQ(9.0f, level->getPipe()->getVertices()[2].y);
    EXPECT_EQ(1, env.countLogLines("element <pipe>"));
    // A pipe without a type attribute gets "NORMAL".
    EXPECT_EQ("NORMAL", load("", "<pipe><Vertex/><Vertex/></pipe>")->getPipe()->getType());
}

TEST_F(LevelFactoryTest, SignPostsReadTheirLookAndPages) {
    // Of the three posts only the first is complete. The second names a text that does not exist
    // and the third has no image, and each is left out with a warning.
    LevelModel* level = load("", "<signpost image=\"IMAGE_SIGN\" text=\"LOADING_TEXT\" x=\"30\" "
                                 "y=\"40\" depth=\"2\" alpha=\"0.5\" colorize=\"16,32,48\" "
                                 "scalex=\"2\" particles=\"\" pulse=\"false\"/>"
                                 "<signpost image=\"IMAGE_SIGN\" text=\"NO_SUCH_TEXT\"/>"
                                 "<signpost text=\"LOADING_TEXT\"/>");
    // The level is not asked for its sign posts here, so they are picked out of the scene's
    // objects by type.
    std::vector<SignPost*> signs;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        if (auto* sign = dynamic_cast<SignPost*>(object)) {
            signs.push_back(sign);
        }
    }
    ASSERT_EQ(1u, signs.size());
    SignPost* sign = signs[0];
    // The post has no id in the file and is given one. Only its beginning is checked: rfind with
    // start 0 returns 0 exactly when the id starts with "signpost".
    EXPECT_EQ(0u, sign->getId().rfind("signpost", 0));
    EXPECT_FLOAT_EQ(30.0f, sign->getPosition().x);
    EXPECT_FLOAT_EQ(40.0f, sign->getPosition().y);
    EXPECT_FLOAT_EQ(2.0f, sign->getDepth());
    // The alpha and the colour are packed into one value. An alpha of 0.5 times 255 is 127.5, cut
    // to 127 or 0x7F, and 16, 32, 48 are 0x10, 0x20, 0x30.
    EXPECT_EQ(0x7F102030u, sign->getPicture()->getColor());
    EXPECT_FLOAT_EQ(2.0f, sign->getPicture()->getScaleX());
    EXPECT_FALSE(sign->getPulse());
    ASSERT_EQ(2u, sign->getPages().size());
    EXPECT_EQ(2, env.countLogLines("element <signpost>"));
}

// One <loopsound> naming a sound of a group that is not loaded aborted the load on an assertion,
// as did a sign post's image of such a group: the level is made without them, with a WARNING
// naming the file and the id.
TEST_F(LevelFactoryTest, RegressionSoundsAndImagesOfAGroupNotLoadedAreLeftOutWithAWarning) {
    world.storage.addFile("res/idle.xml", "<m><Resources id='idle'><Sound id='SOUND_IDLE' "
                                          "path='idle'/><Image id='IMAGE_IDLE' path='idle'/>"
                                          "</Resources></m>");
    // Parsing the manifest makes the two ids known without loading their group. That is the state
    // under test: an id that can be found but has nothing loaded behind it.
    ASSERT_TRUE(world.resources->parseResourceFile("res/idle.xml", nullptr));
    LevelModel* level = load("", "<loopsound id='SOUND_IDLE'/>"
                                 "<signpost image='IMAGE_IDLE' text='LOADING_TEXT'/>");
    EXPECT_EQ(nullptr, level->getLoopSound());
    EXPECT_TRUE(env.logContains("WARNING: level file \"test.level\": element <loopsound>"));
    EXPECT_TRUE(env.logContains("no loaded sound \"SOUND_IDLE\""));
    SignPost* sign = nullptr;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        // The first sign post found is kept and later objects are not cast, so the loop cannot
        // overwrite it with null.
        sign = sign != nullptr ? sign : dynamic_cast<SignPost*>(object);
    }
    ASSERT_NE(nullptr, sign);
    // The post itself survives with its text and has no image, unlike a post whose image attribute
    // is missing, which is left out whole. Code that draws or copies a post must therefore cope
    // with a null image.
    EXPECT_EQ(nullptr, sign->getPicture()->getImage());
    EXPECT_TRUE(env.logContains("WARNING: level file \"test.level\": element <signpost>"));
    EXPECT_TRUE(env.logContains("no loaded image \"IMAGE_IDLE\""));
}

TEST_F(LevelFactoryTest, AnExitWithoutPipeIsALevel) {
    LevelModel* level = load("", "<levelexit pos=\"0,0\" radius=\"50\"/>");
    EXPECT_NE(nullptr, level->getExit());
    EXPECT_EQ(nullptr, level->getPipe());
}

TEST_F(LevelFactoryTest, BrokenTextsGiveAnEmptyLevelWithTheDefaults) {
    // The texts are nothing at all, plain words, an element cut off before its end, a comment
    // without a root, and a text that starts with a zero byte. The last needs its length of 9
    // given, because a plain C string would end at that first byte.
    const std::string texts[] = {"", "not xml", "<level ballsrequired=\"3\"", "<!-- only -->",
                                 std::string("\0<level/>", 9)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The log keeps growing through the loop, so each text is judged by the difference from
        // the count before it and must add exactly one error line.
        const int before = env.countLogLines("ERROR: level file \"test.level\"");
        LevelModel* level = loadText(text);
        EXPECT_EQ(1, env.countLogLines("ERROR: level file \"test.level\"") - before);
        EXPECT_EQ(0, level->getBallCount());
        // The third text asks for 3 balls before it breaks off. The level still needs 1, so
        // nothing read from a broken text is kept.
        EXPECT_EQ(1, level->getBallsRequired());
        EXPECT_FLOAT_EQ(75.0f, level->getSnap());
    }
}

// Case matters: "cotm" gets no button while "Cotm" does.
TEST_F(LevelFactoryTest, MenuButtonIsWantedOutsideTheTowerMapAndCotmLevels) {
    for (const char* name : {"tolv", "tolvd", "tolv3d", "MapWorldView", "cotm", "cotmd"}) {
        EXPECT_FALSE(LevelFactory::wantsMenuButton(name)) << name;
    }
    EXPECT_TRUE(LevelFactory::wantsMenuButton("Cotm"));
    EXPECT_TRUE(LevelFactory::wantsMenuButton("Meadow"));
}

TEST_F(LevelFactoryTest, LoadingByNameRefusesNamesThatAreNoPath) {
    // This is one byte over the longest name allowed, so it fails for its length alone; its
    // letters are all acceptable.
    const std::string tooLong(65, 'a'); // 64 bytes would be a name
    for (const std::string& name : {std::string(), std::string("../x"), std::string("a/b"),
                                    std::string(".hidden"), tooLong}) {
        EXPECT_EQ(nullptr, LevelFactory::instance()->loadLevel(name, false).get()) << name;
    }
    // A refusal comes before anything is registered, so five refused names leave the registry
    // empty and five warnings in the log.
    EXPECT_EQ(0, LevelFactory::instance()->getLevelCount());
    EXPECT_EQ(5, env.countLogLines("WARNING: load level: refused level name"));
}

// A level file over the data limits is refused before the parser sees it, which leaves the
// document only TinyXML's "Error parsing Element.": the log line says which limit it went over.
TEST_F(LevelFactoryTest, ALevelFileOverTheDataLimitsSaysWhichLimitItWentOver) {
    std::string deep;
    // The loop runs to the limit itself, so it opens one element more than is allowed. The
    // elements can stay unclosed because the text is refused before any parsing.
    for (size_t i = 0; i <= Tesk::XML_DATA_LIMITS.depth; ++i) {
        deep += "<level>";
    }
    std::string wide = "<level";
    for (size_t i = 0; i <= Tesk::XML_DATA_LIMITS.attributesPerElement; ++i) {
        wide += " a" + std::to_string(i) + "=\"1\"";
    }
    wide += "/>";
    struct Case {
        std::string name;
        std::string text;
        std::string reason;
    };
    // Unlike the tests that pass in text, loadLevel reads a scene file as well as a level file, so
    // the scene factory is needed here.
    SceneFactory::create();
    for (const Case& c : {Case{"Deep", deep, "elements nested too deep"},
                          Case{"Wide", wide, "too many attributes in one element"}}) {
        const std::string folder = LevelFactory::levelFolder(c.name);
        std::filesystem::create_directories(folder);
        // The scene file is tiny but well formed, so the level file is the only possible cause of
        // the failure. Each stream is a temporary that closes at the end of its statement, which
        // puts the text on disk before loadLevel reads it.
        std::ofstream(folder + "/" + c.name + ".scene.bin") << "<scene/>";
        std::ofstream(folder + "/" + c.name + ".level.bin") << c.text;
        EXPECT_EQ(nullptr, LevelFactory::instance()->loadLevel(c.name, false).get()) << c.name;
        EXPECT_EQ(1, env.countLogLines("ERROR: level file \"" + LevelFactory::levelFilePath(c.name) +
                                       "\": " + c.reason))
            << env.logText();
    }
    // This line from TinyXML would mean that the text had reached the parser after all.
    EXPECT_FALSE(env.logContains("Error parsing Element")) << env.logText();
    EXPECT_EQ(0, LevelFactory::instance()->getLevelCount());
    SceneFactory::destroy();
}

// A level of more bodies than the world holds: the world refused the balls past its limit but
// the level kept them and made a strand to one, and the first undo copy aborted. Balls and
// strands past the limit are now left out of the level, with one WARNING for the file.
TEST_F(LevelFactoryTest, RegressionBodiesPastTheWorldsLimitAreLeftOutAndCopiesWork) {
    std::string children;
    // One fewer than the limit is made here, so that with "a" the world is exactly full.
    for (int i = 0; i < PhysTesk::World::MAX_BODIES - 1; ++i) {
        children += "<BallInstance type=\"Plain\" id=\"p" + std::to_string(i) + "\"/>";
    }
    // "a" is the last body the world takes; "b" and the strand are past the limit.
    children += "<BallInstance type=\"Stringy\" id=\"a\"/>"
                "<BallInstance type=\"Stringy\" id=\"b\" x=\"40\"/>"
                "<Strand gb1=\"a\" gb2=\"b\"/><BallInstance type=\"Plain\" id=\"c\"/>";
    LevelModel* level = load("", children);
    EXPECT_EQ(PhysTesk::World::MAX_BODIES, level->getBallCount());
    EXPECT_EQ(PhysTesk::World::MAX_BODIES, level->getScene()->getWorld()->getBodyCount());
    // The strand names b, which was left out, so it must go as well. Ball c comes after the strand
    // in the file, which brings the total left out to the 2 balls and 1 strand of the warning.
    EXPECT_EQ(0, level->getStrandCount());
    for (int i = 0; i < level->getBallCount(); ++i) {
        ASSERT_TRUE(level->getBall(i)->isInWorld()) << i;
        EXPECT_EQ(0, level->getBall(i)->getStrandCount()) << i;
    }
    EXPECT_EQ(1, env.countLogLines("WARNING: level file \"test.level\": the world holds at most "
                                   "4096 bodies; 2 balls and 1 strands left out"));
    // Copying is the step that needs the level and its world to agree on every body, so it comes
    // after the checks on the balls.
    levels.push_back(LevelFactory::instance()->cloneLevel(level));
    LevelModel* copy = levels.back().get();
    EXPECT_EQ(PhysTesk::World::MAX_BODIES, copy->getBallCount());
}

// Play made bodies past the world's limit too: a strand the full world refused stayed on its
// balls and in the level, and the next undo copy aborted. Whatever a full world refuses during
// play (a ball, a strand, a pull strand) is now refused as a whole, with one WARNING.
TEST_F(LevelFactoryTest, RegressionPlayPastTheWorldsLimitIsRefusedWhole) {
    std::string children;
    // A strand takes a body too. With a, b and their strand added, the world holds the limit less
    // 4, plus 3, which is the limit less 1. The x of 5000 keeps the filler balls away from a and
    // b.
    for (int i = 0; i < PhysTesk::World::MAX_BODIES - 4; ++i) {
        children += "<BallInstance type=\"Plain\" x=\"5000\" id=\"p" + std::to_string(i) + "\"/>";
    }
    // a, b and their strand leave room for one more body.
    children += "<BallInstance type=\"Stringy\" id=\"a\"/>"
                "<BallInstance type=\"Stringy\" id=\"b\" x=\"40\"/>"
                "<Strand gb1=\"a\" gb2=\"b\"/>";
    LevelModel* level = load("", children);
    PhysTesk::World* world = level->getScene()->getWorld();
    ASSERT_EQ(PhysTesk::World::MAX_BODIES - 1, world->getBodyCount());
    const int balls = level->getBallCount();
    // Balls are listed in file order, with a and b last, so a sits two from the end.
    NolpBall* a = level->getBall(balls - 2);
    NolpBall* falling = a->createBallOfSameType();
    ASSERT_NE(nullptr, falling);
    falling->setPosition(20.0f, 20.0f);
    level->addBall(falling); // the last body the world takes
    ASSERT_TRUE(falling->isInWorld());
    // The world is full now, so the strand is refused. The checks that follow make sure no half of
    // it is left behind: not on the falling ball, not on a, and not in the level's list.
    EXPECT_FALSE(level->addStrand(new NolpStrand(a->getType(), a, falling)));
    EXPECT_EQ(0, falling->getStrandCount());
    EXPECT_EQ(1, level->getStrandCount());
    EXPECT_EQ(1, a->getStrandCount());
    // The pull strand made by the hand needs a body as well, and reports the full world by
    // returning null.
    EXPECT_EQ(nullptr, level->getHand().createDetachmentStrand(0, a));
    NolpBall* spare = a->createBallOfSameType();
    level->addBall(spare);
    // A refused ball is counted among the dead balls and not among the level's balls. The ball
    // count rises by one in all, for the falling ball that did fit.
    EXPECT_FALSE(spare->isInWorld());
    EXPECT_EQ(balls + 1, level->getBallCount());
    EXPECT_EQ(1, level->getDeadBallCount());
    EXPECT_EQ(PhysTesk::World::MAX_BODIES, world->getBodyCount());
    // Three things were refused but the log holds one such line. The next check shows that it came
    // from the strand, the first of the three.
    EXPECT_EQ(1, env.countLogLines("the level's world holds no more bodies"));
    EXPECT_EQ(1, env.countLogLines("WARNING: add strand: the level's world holds no more bodies"))
        << env.logText();
    levels.push_back(LevelFactory::instance()->cloneLevel(level));
    LevelModel* copy = levels.back().get();
    EXPECT_EQ(balls + 1, copy->getBallCount());
    EXPECT_EQ(1, copy->getStrandCount());
}

// --- registry ---

TEST_F(LevelFactoryTest, UndoCopiesShareTheLevelName) {
    // The level has two joined balls, an exit and a pipe so that the copy has links between
    // objects to rebuild, not just single values.
    LevelModel* level = load("ballsrequired=\"3\"",
                             "<BallInstance type=\"Stringy\" id=\"a\"/>"
                             "<BallInstance type=\"Stringy\" id=\"b\" x=\"40\"/>"
                             "<Strand gb1=\"a\" gb2=\"b\"/><levelexit pos=\"5,5\" radius=\"9\"/>"
                             "<pipe><Vertex/><Vertex x=\"5\"/></pipe>",
                             false, "Meadow");
    levels.push_back(LevelFactory::instance()->cloneLevel(level));
    LevelModel* copy = levels.back().get();
    EXPECT_EQ("Meadow", LevelFactory::instance()->getLevelName(copy));
    EXPECT_EQ("Meadow", copy->getLevelName());
    // The registry keys on the level and not on the name, so the original and its copy are two
    // entries that share one name.
    EXPECT_EQ(2, LevelFactory::instance()->getLevelCount());
    EXPECT_NE(level->getScene(), copy->getScene());
    ASSERT_EQ(2, copy->getBallCount());
    EXPECT_NE(level->getBall(0), copy->getBall(0));
    EXPECT_TRUE(copy->getBall(0)->isInWorld(copy->getScene()->getWorld()));
    ASSERT_EQ(1, copy->getStrandCount());
    // The copied strand must point at the copy's own ball. If it kept the original's ball, play in
    // one level would reach into the other.
    EXPECT_EQ(copy->getBall(0), copy->getStrand(0)->getBall1());
    EXPECT_NE(level->getPipe(), copy->getPipe());
    EXPECT_TRUE(copy->getScene()->hasObject(copy->getPipe()));
    EXPECT_NE(level->getExit(), copy->getExit());
    EXPECT_EQ(3, copy->getBallsRequired());
}

// Checks, while it is torn down, that the registry no longer lists it.
class WatchedLevel : public LevelModel {
public:
    // A derived destructor runs before its base's, so the question is asked while the LevelModel
    // part is still whole. The answer goes into a static because the object is gone when the test
    // reads it.
    ~WatchedLevel() override { registeredAtTeardown = LevelFactory::instance()->isRegistered(this); }
    static bool registeredAtTeardown;
};
// It starts as true, so the test also fails if the destructor does not run at all.
bool WatchedLevel::registeredAtTeardown = true;

TEST_F(LevelFactoryTest, DestroyLevelUnregistersBeforeDeleting) {
    // This level is not put in the levels vector: destroyLevel deletes it, and a second owner
    // would delete it again.
    auto* level = new WatchedLevel();
    LevelFactory::instance()->registerLevel("Meadow", level);
    LevelFactory::instance()->destroyLevel(level);
    EXPECT_FALSE(WatchedLevel::registeredAtTeardown);
    EXPECT_EQ(0, LevelFactory::instance()->getLevelCount());
}

TEST_F(LevelFactoryTest, DestroyingTheRegistryLeavesItsLevelsAlive) {
    // These levels live on the stack, so a registry that deleted what it lists would free memory
    // that was not allocated on the heap.
    LevelModel a, b, c;
    LevelFactory::instance()->registerLevel("A", &a);
    LevelFactory::instance()->registerLevel("A", &b);
    LevelFactory::instance()->registerLevel("C", &c);
    // Registering b again under another name replaces its entry. The name changes to B and the
    // count stays at 3.
    LevelFactory::instance()->registerLevel("B", &b);
    EXPECT_EQ("B", LevelFactory::instance()->getLevelName(&b));
    EXPECT_EQ(3, LevelFactory::instance()->getLevelCount());
    LevelFactory::destroy();
    // The registry is made again at once because the rest of the fixture expects an instance to
    // exist.
    LevelFactory::create(); // ASan: a, b and c are still whole
    EXPECT_TRUE(a.getBallsRequired() == 0 && c.getBallCount() == 0);
}

TEST_F(LevelFactoryTest, RegistryOperationsOnUnregisteredLevelsAreProgrammingErrors) {
    ZV_REQUIRE_ASSERTS();
    // This level was not registered, so neither its name nor a copy can be asked for. Callers have
    // to register a level first; there is no null result to test for.
    LevelModel level;
    ZV_EXPECT_ASSERT(LevelFactory::instance()->getLevelName(&level));
    ZV_EXPECT_ASSERT(LevelFactory::instance()->cloneLevel(&level));
}

} // namespace

namespace {

// --- camera introduction ---

class LevelCameraTest : public LevelFactoryTest {
protected:
    // readCamera on the element text, in a level bound to a fresh scene.
    LevelFileReader::Camera read(const std::string& element, bool restarting) {
        LevelModel* level = load("");
        TiXmlDocument document;
        Tesk::parseXmlText(document, element.data(), element.size());
        EXPECT_NE(nullptr, document.RootElement());
        LevelFileReader reader("Test", "test.level", level, restarting);
        LevelFileReader::Camera camera = reader.readCamera(document.RootElement());
        // The script is owned by the caller here and no test runs it. The returned Camera still
        // carries the old pointer, so use only its steps and numbers.
        delete camera.script;
        return camera;
    }
    // The steps around the moves are the same in each script: four buttons off, panning off,
    // letterbox on, and the reverse at the end. That makes 12 steps, so a middle of three gives
    // the 15 checked below.
    static std::vector<std::string> steps(std::initializer_list<const char*> middle) {
        std::vector<std::string> all(4, "buttons-off");
        all.push_back("panning-off");
        all.push_back("letterbox-on");
        all.insert(all.end(), middle.begin(), middle.end());
        all.push_back("letterbox-off");
        all.push_back("panning-on");
        all.insert(all.end(), 4, "buttons-on");
        return all;
    }
};

TEST_F(LevelCameraTest, ScriptOfOneAndTwoPoisAndOfARestart) {
    // The second point has no pause and so adds only a move, which makes the whole script move,
    // pause, move, move, pause.
    const std::string three = "<camera><poi pos=\"1,2\" zoom=\"0.5\" pause=\"2\"/>"
                              "<poi pos=\"3,4\" traveltime=\"1\"/>"
                              "<poi pos=\"5,6\" zoom=\"1.5\" pause=\"1\"/></camera>";
    struct Case {
        std::string element;
        bool restarting;
        std::vector<std::string> steps;
        // The start values come from the first point and the view zoom from the last. On a restart
        // the tour is skipped and the start is the last point too: (5, 6) at 1.5. If no point is
        // usable, the start zoom stays at -1 and the view zoom at 1.
        float startX, startY, startZoom, viewZoom;
    } cases[] = {
        {"<camera><poi pos=\"10,20\" zoom=\"0.8\"/></camera>", false, steps({"move"}), 10, 20,
         0.8f, 0.8f},
        {"<camera><poi pos=\"10,20\" pause=\"2\"/><poi pos=\"30 40\" zoom=\"0.7\"/></camera>",
         false, steps({"move", "pause", "move"}), 10, 20, 1.0f, 0.7f},
        {three, false, steps({"move", "pause", "move", "move", "pause"}), 1, 2, 0.5f, 1.5f},
        {three, true, steps({}), 5, 6, 1.5f, 1.5f},
        {"<camera><poi pos=\"7\"/></camera>", false, steps({}), 0, 0, -1.0f, 1.0f},
        {"<camera/>", false, steps({}), 0, 0, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + (c.restarting ? " restarting" : ""));
        const LevelFileReader::Camera camera = read(c.element, c.restarting);
        EXPECT_EQ(c.steps, camera.steps);
        EXPECT_FLOAT_EQ(c.startX, camera.startX);
        EXPECT_FLOAT_EQ(c.startY, camera.startY);
        EXPECT_FLOAT_EQ(c.startZoom, camera.startZoom);
        EXPECT_FLOAT_EQ(c.viewZoom, camera.viewZoom);
    }
    EXPECT_EQ(15u, steps({"move", "pause", "move"}).size());
}

// A width of 821 or more counts as wide and 820 as normal. The case of the aspect text does not
// matter, and an unknown word such as "square" fits both.
TEST_F(LevelCameraTest, AspectDecidesAt821PixelsAndTheLastEndPosWins) {
    struct Case {
        const char* aspect;
        int width;
        bool applies;
    } cases[] = {
        {"WideScreen", 821, true}, {"widescreen", 820, false}, {"normal", 820, true},
        {"NORMAL", 821, false},    {"square", 820, true},      {"square", 821, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " at " + std::to_string(c.width));
        graphics.setSize(c.width, 600);
        LevelModel* level = load("", std::string("<camera aspect=\"") + c.aspect +
                                         "\" endpos=\"9,8\" endzoom=\"0.5\">"
                                         "<poi pos=\"100,200\" zoom=\"0.9\"/></camera>");
        // When the aspect does not fit, the points of that camera are ignored: there is no intro,
        // the start stays at 0 and the view zoom at 1.
        EXPECT_EQ(c.applies, level->getIntroCamera() != nullptr);
        EXPECT_FLOAT_EQ(c.applies ? 100.0f : 0.0f, level->getCameraStart().x);
        EXPECT_FLOAT_EQ(c.applies ? 0.9f : 1.0f, level->getViewZoom());
        ASSERT_NE(nullptr, level->getCameraEnd()) << "endpos holds either way";
        EXPECT_FLOAT_EQ(9.0f, level->getCameraEnd()->x);
        EXPECT_FLOAT_EQ(0.5f, level->getCameraEndZoom());
    }
    graphics.setSize(800, 600);
    // At 800 pixels the first camera fits and gives the start. The second does not fit, yet its
    // end position is taken, so start and end can come from different camera elements.
    LevelModel* level = load("", "<camera aspect=\"normal\"><poi pos=\"1,1\"/></camera>"
                                 "<camera aspect=\"widescreen\" endpos=\"5,5\">"
                                 "<poi pos=\"2,2\"/></camera>");
    EXPECT_FLOAT_EQ(1.0f, level->getCameraStart().x);
    EXPECT_FLOAT_EQ(5.0f, level->getCameraEnd()->x);
}

} // namespace
