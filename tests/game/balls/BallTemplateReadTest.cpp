// Reading the root of a ball type file: defaults, the default chains, shapes, lists, strands,
// shadow, splat, detach strand, marker, sounds, particles and state scales.
#include "BallTypeTestKit.h"

#include "game/balls/BallSoundEvents.h"

#include <cfloat>

namespace {

// A root that gives just a name, a shape and static still parses, so every value below comes from
// the template's own defaults and not from an attribute. Changing a default in the template has to
// be matched here.
TEST_F(BallTypeTest, RootWithOnlyNameAndShapeHasEveryDefault) {
    auto t = parse("<ball name=\"Plain\" shape=\"circle,30\" static=\"true\"/>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "Plain");
    EXPECT_EQ(t->blinkcolor, 0u);
    EXPECT_FLOAT_EQ(t->jump.x, 0.2f);
    EXPECT_FLOAT_EQ(t->jump.y, 1.8f);
    EXPECT_FALSE(t->stickyattached);
    EXPECT_FALSE(t->stickyunattached);
    EXPECT_FALSE(t->isantigravattached);
    EXPECT_FALSE(t->isantigravunattached);
    EXPECT_EQ(t->mass, 0);
    EXPECT_EQ(t->strands, 0);
    EXPECT_TRUE(t->draggable);
    EXPECT_TRUE(t->detachable);
    EXPECT_FALSE(t->invulnerable);
    EXPECT_TRUE(t->suckable);
    EXPECT_TRUE(t->autobounds);
    EXPECT_FALSE(t->autoboundsunattached);
    EXPECT_TRUE(t->climber);
    EXPECT_TRUE(t->hideeyes);
    EXPECT_FALSE(t->isbehindstrands);
    // The two FLT_MAX limits are compared with EXPECT_EQ because they are exact sentinels: no
    // finite wakedist is smaller and no finite maxdragforce is larger, so by default neither acts
    // as a real bound.
    EXPECT_EQ(t->wakedist, -FLT_MAX);
    EXPECT_EQ(t->maxdragforce, FLT_MAX);
    EXPECT_FLOAT_EQ(t->dragdampeningfactor, 0.6f);
    EXPECT_FLOAT_EQ(t->maxattachspeed, 10.0f);
    EXPECT_FLOAT_EQ(t->walkforce, 200.0f);
    EXPECT_FLOAT_EQ(t->decay, -1.0f);
    EXPECT_TRUE(t->distantsounds);
    EXPECT_FALSE(t->shadowAdditive);
    EXPECT_FLOAT_EQ(t->popduration, 0.0f);
    EXPECT_FALSE(t->isFlingable());
    EXPECT_EQ(t->getContainedCount(), 0);
    EXPECT_TRUE(t->spawn.empty());
    EXPECT_EQ(t->strandType, BallTemplate::STRAND_NONE);
    EXPECT_FALSE(t->hasStrand());
    // With no strand element the flag is true while the length is -1. A strand element that leaves
    // out maxlen1 keeps the -1 but turns the flag false, so the length alone does not tell the two
    // cases apart.
    EXPECT_TRUE(t->strandHasMaxLen1);
    EXPECT_EQ(t->strandMaxLen1, -1);
    EXPECT_EQ(t->strandMaxLen2, -1);
    EXPECT_EQ(t->strandMinLen, -1);
    EXPECT_FLOAT_EQ(t->strandMaxForce, -1.0f);
    EXPECT_FALSE(t->strandWalkable);
    EXPECT_FLOAT_EQ(t->markerRotSpeed, 2.2f);
    EXPECT_FLOAT_EQ(t->attenuationDeselect->getDuration(), 0.24f);
    EXPECT_FLOAT_EQ(t->attenuationSelect->getDuration(), 0.2f);
    EXPECT_FLOAT_EQ(t->attenuationDrop->getDuration(), 0.3f);
    EXPECT_FLOAT_EQ(t->attenuationDrag->getDuration(), 0.2f);
    // The index is streamed into the message so that a failure names the state whose scale is not
    // 1.
    for (int s = 0; s < BallTemplate::NUM_STATES; ++s) {
        EXPECT_FLOAT_EQ(t->stateScales[s], 1.0f) << s;
    }
    EXPECT_TRUE(t->parts.empty());
    EXPECT_TRUE(t->sinAnims.empty());
    EXPECT_TRUE(t->splatImages.empty());
    EXPECT_TRUE(t->sounds.empty());
    EXPECT_EQ(t->getParticleCount(), 0);
}

// Every element given only what it must have: each value not given is the default of its
// attribute inside the element, which for the strand, the marker and the pop values is not the
// field's value when the element is absent (the test above).
TEST_F(BallTypeTest, ElementsWithOnlyTheirRequiredAttributesTakeTheirAttributeDefaults) {
    // The contains attribute has to be here because the pop values are read only along with it;
    // without it popduration would stay 0 instead of taking its attribute default of 1. The height
    // of 44 differs from the width so that the strand thickness shows which number it came from.
    auto t = parse("<b name='R' shape='rectangle,30,44' mass='2' contains='1,Dob' "
                   "popsound='S' popparticles='fx'>"
                   "<strand type='spring' image='IMG_S' inactiveimage='IMG_SI'/>"
                   "<marker detach='IMG_MD' drag='IMG_MG'/>"
                   "<detachstrand/><shadow/></b>");
    ASSERT_NE(t, nullptr);
    // Ints, floats and bools share one table by being widened to double. That loses nothing, and
    // since the expected values are all small whole numbers the comparison stays exact. A bool
    // shows up as 0 or 1.
    const struct {
        const char* what;
        double value;
        double expected;
    } cases[] = {
        {"towermass", double(t->towermass), 2},
        {"dragmass", double(t->dragmass), 2},
        {"popduration", double(t->popduration), 1},
        {"popdelay min", double(t->popdelay[0]), 0},
        {"popdelay max", double(t->popdelay[1]), 0},
        {"strand minlen", double(t->strandMinLen), 0},
        {"strand maxlen1", double(t->strandMaxLen1), -1},
        {"strand maxlen2", double(t->strandMaxLen2), 0},
        {"strand shrinklen", double(t->strandShrinkLen), 0},
        {"strand has maxlen1", double(t->strandHasMaxLen1), 0},
        {"strand maxforce", double(t->strandMaxForce), -1},
        {"strand thickness", double(t->strandThickness), 44},
        {"strand walkable", double(t->strandWalkable), 1},
        {"strand springconstmin", double(t->strandSpringConstMin), 0},
        {"strand springconstmax", double(t->strandSpringConstMax), 0},
        {"strand dampfac", double(t->strandDampFac), 0},
        {"strand ignitedelay", double(t->strandIgniteDelay), 0},
        {"strand burnspeed", double(t->strandBurnSpeed), 0},
        {"marker rotspeed", double(t->markerRotSpeed), 0},
        {"detachstrand maxlen", double(t->detachStrandMaxLen), 0},
        {"shadow additive", double(t->shadowAdditive), 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.what;
    }
    // No burnt image is given, so the strand's normal image stands in for it, not the inactive
    // one.
    EXPECT_EQ(t->strandBurntImage, "IMG_S");
    EXPECT_TRUE(t->strandFireParticles.empty());
    EXPECT_TRUE(t->shadowImage.empty());
    EXPECT_TRUE(t->detachStrandImage.empty());
}

// One row of the chain test: the attributes spliced into the ball tag, then the values the
// template must hold after the defaults have been passed along.
struct ChainCase {
    const char* attributes;
    bool stickyattached, stickyunattached, antigravattached;
    int mass, towermass, dragmass;
};

// An attribute that is left out takes its value from a more general one: sticky feeds both sticky
// flags, a non-zero antigrav sets the attached flag, and mass feeds towermass and dragmass. A
// specific attribute wins over the general one, so mass 5 with towermass 7 gives 5, 7 and 5. Only
// the exact text "true" counts as true, so "True" leaves both flags false, and a mass of 12.9 is
// cut to 12, not rounded to 13.
TEST_F(BallTypeTest, DefaultChainsOfStickyAntigravAndMass) {
    const ChainCase cases[] = {
        {"sticky=\"true\" mass=\"30\"", true, true, false, 30, 30, 30},
        {"sticky=\"true\" stickyattached=\"false\" mass=\"1\"", false, true, false, 1, 1, 1},
        {"sticky=\"True\" mass=\"1\"", false, false, false, 1, 1, 1},
        {"stickyunattached=\"true\" mass=\"1\"", false, true, false, 1, 1, 1},
        {"antigrav=\"0.5\" mass=\"12.9\"", false, false, true, 12, 12, 12},
        {"antigrav=\"0\" mass=\"5\" towermass=\"7\"", false, false, false, 5, 7, 5},
        {"antigrav=\"2\" isantigravattached=\"false\" mass=\"5\" dragmass=\"3\"", false, false,
         false, 5, 5, 3},
    };
    for (const ChainCase& c : cases) {
        // The rows share the same checks, so the trace adds the attribute text to a failure. A
        // null template makes the assertion below leave the whole test, and the remaining rows are
        // then not run.
        SCOPED_TRACE(c.attributes);
        auto t = parse(std::string("<b name=\"C\" shape=\"circle,20\" ") + c.attributes + "/>");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->stickyattached, c.stickyattached);
        EXPECT_EQ(t->stickyunattached, c.stickyunattached);
        EXPECT_EQ(t->isantigravattached, c.antigravattached);
        EXPECT_EQ(t->mass, c.mass);
        EXPECT_EQ(t->towermass, c.towermass);
        EXPECT_EQ(t->dragmass, c.dragmass);
    }
}

// A circle's single size is stored as both width and height. The optional variation follows the
// sizes, so it is the second number for a circle and the third for a rectangle, and it is 0 when
// left out.
TEST_F(BallTypeTest, ShapeForms) {
    auto circle = parse("<b name=\"C\" shape=\"circle,30\" mass=\"1\"/>");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->shapeType, BallTemplate::SHAPE_CIRCLE);
    EXPECT_EQ(circle->shapeWidth, 30);
    EXPECT_EQ(circle->shapeHeight, 30);
    EXPECT_FLOAT_EQ(circle->shapeVariation, 0.0f);

    // The blanks after the commas are deliberate: list items must read the same with or without
    // them.
    auto rect = parse("<b name=\"R\" shape=\"rectangle, 40, 20, 0.1\" mass=\"1\"/>");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->shapeType, BallTemplate::SHAPE_RECTANGLE);
    EXPECT_EQ(rect->shapeWidth, 40);
    EXPECT_EQ(rect->shapeHeight, 20);
    EXPECT_FLOAT_EQ(rect->shapeVariation, 0.1f);

    auto varied = parse("<b name=\"V\" shape=\"circle,24,0.25\" mass=\"1\"/>");
    ASSERT_NE(varied, nullptr);
    EXPECT_FLOAT_EQ(varied->shapeVariation, 0.25f);
}

TEST_F(BallTypeTest, ListsBlinkJumpFlingContainsAndStateScales) {
    auto t = parse("<b name=\"L\" shape=\"circle,20\" mass=\"4\" blinkcolor=\"255,128,1\" "
                   "jump=\"0.5, 3\" fling=\"200,2.5\" contains=\"2, Bomb, 0, Water, 3\" "
                   "popsound=\"SND_POP\" popparticles=\"popfx\" popdelay=\"0.5,1.5\" "
                   "statescales=\"attached,1.5,dragging, 0.8\" spawn=\"Other\" "
                   "material=\"rubber\" explosionparticles=\"boom\" walkforce=\"120\"/>");
    ASSERT_NE(t, nullptr);
    // The three decimal parts are packed as red, green and blue under a full alpha byte: 255, 128,
    // 1 becomes FF, 80, 01 below FF. A ball with no blinkcolor holds 0, which no given colour can
    // equal because of that alpha.
    EXPECT_EQ(t->blinkcolor, 0xFFFF8001u);
    EXPECT_FLOAT_EQ(t->jump.x, 0.5f);
    EXPECT_FLOAT_EQ(t->jump.y, 3.0f);
    EXPECT_TRUE(t->isFlingable());
    EXPECT_FLOAT_EQ(t->getFlingMaxLength(), 200.0f);
    EXPECT_FLOAT_EQ(t->getFlingStrength(), 2.5f);
    // The list is read as pairs of count and type. "2, Bomb" is kept, "0, Water" is dropped
    // because its count is zero, and the final 3 has no type, so it is left out and logged. One
    // type with a total of 2 remains.
    ASSERT_EQ(t->containedTypes.size(), 1u);
    EXPECT_EQ(t->containedTypes[0], "Bomb");
    EXPECT_EQ(t->containedCounts[0], 2);
    EXPECT_EQ(t->getContainedCount(), 2);
    EXPECT_EQ(t->popsound, "SND_POP");
    EXPECT_EQ(t->popparticles, "popfx");
    EXPECT_FLOAT_EQ(t->popduration, 1.0f);
    EXPECT_FLOAT_EQ(t->popdelay[0], 0.5f);
    EXPECT_FLOAT_EQ(t->popdelay[1], 1.5f);
    // The scales are indexed by state id: attached is 4 and dragging is 3. States that the list
    // does not name, such as walking at 0, keep a scale of 1.
    EXPECT_FLOAT_EQ(t->stateScales[4], 1.5f);
    EXPECT_FLOAT_EQ(t->stateScales[3], 0.8f);
    EXPECT_FLOAT_EQ(t->stateScales[0], 1.0f);
    EXPECT_EQ(t->spawn, "Other");
    EXPECT_EQ(t->material, "rubber");
    EXPECT_EQ(t->explosionparticles, "boom");
    EXPECT_FLOAT_EQ(t->walkforce, 120.0f);
    EXPECT_TRUE(env.logContains("contains has an unpaired last element"));
}

// Without contains the pop attributes are skipped even when they are written out, so the fields
// keep the values of a plain ball: a popduration of 0, not the 3 given and not the 1 used when
// contains is present.
TEST_F(BallTypeTest, PopValuesAreReadOnlyWithContains) {
    auto t = parse("<b name=\"P\" shape=\"circle,20\" mass=\"4\" popsound=\"S\" popduration=\"3\" "
                   "popparticles=\"fx\" popdelay=\"1,2\"/>");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->popsound.empty());
    EXPECT_FLOAT_EQ(t->popduration, 0.0f);
    EXPECT_FLOAT_EQ(t->popdelay[1], 0.0f);
}

TEST_F(BallTypeTest, SpringAndRopeStrandsTakeEveryValue) {
    // Spring and rope read the same attributes, so one body checks both and only the resulting
    // type differs.
    for (const char* kind : {"spring", "rope"}) {
        SCOPED_TRACE(kind);
        auto t = parse(std::string("<b name=\"S\" shape=\"rectangle,30,50\" mass=\"4\">"
                                   "<strand type=\"") +
                       kind +
                       "\" image=\"IMG_S\" inactiveimage=\"IMG_SI\" minlen=\"20\" "
                       "maxlen1=\"140\" maxlen2=\"180\" maxforce=\"600\" walkable=\"false\" "
                       "springconstmin=\"5\" springconstmax=\"9\" dampfac=\"0.1\" "
                       "ignitedelay=\"1.5\" burnspeed=\"0.3\" fireparticles=\"flame\"/></b>");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->strandType, std::string(kind) == "spring" ? BallTemplate::STRAND_SPRING
                                                               : BallTemplate::STRAND_ROPE);
        EXPECT_TRUE(t->hasStrand());
        EXPECT_EQ(t->strandImage, "IMG_S");
        EXPECT_EQ(t->strandInactiveImage, "IMG_SI");
        EXPECT_EQ(t->strandBurntImage, "IMG_S");
        EXPECT_EQ(t->strandMinLen, 20);
        EXPECT_EQ(t->strandMaxLen1, 140);
        EXPECT_TRUE(t->strandHasMaxLen1);
        EXPECT_EQ(t->strandMaxLen2, 180);
        // No shrink length is given, so it follows maxlen2, here 180. With neither given both are
        // 0.
        EXPECT_EQ(t->strandShrinkLen, 180);
        EXPECT_FLOAT_EQ(t->strandMaxForce, 600.0f);
        // Thickness is not an attribute in this element; it comes from the ball's shape, here the
        // 50 of "rectangle,30,50".
        EXPECT_FLOAT_EQ(t->strandThickness, 50.0f);
        EXPECT_FALSE(t->strandWalkable);
        EXPECT_FLOAT_EQ(t->strandSpringConstMin, 5.0f);
        EXPECT_FLOAT_EQ(t->strandSpringConstMax, 9.0f);
        EXPECT_FLOAT_EQ(t->strandDampFac, 0.1f);
        EXPECT_FLOAT_EQ(t->strandIgniteDelay, 1.5f);
        EXPECT_FLOAT_EQ(t->strandBurnSpeed, 0.3f);
        EXPECT_EQ(t->strandFireParticles, "flame");
        // Spring and rope strands leave the ball's own mass alone, unlike a rigid strand.
        EXPECT_EQ(t->mass, 4);
    }
}

// A rigid strand supplies the mass itself. The ball's mass of 9 is replaced by the strand's mass,
// or by 0 when the strand has none, while towermass and dragmass keep what the root gave them.
TEST_F(BallTypeTest, RigidStrandKeepsSpringValuesAndReplacesTheMass) {
    auto noMass = parse("<b name=\"R\" shape=\"circle,20\" static=\"true\" mass=\"9\" "
                        "towermass=\"3\"><strand type=\"rigid\" image=\"A\" inactiveimage=\"B\" "
                        "springconstmax=\"7\"/></b>");
    ASSERT_NE(noMass, nullptr);
    EXPECT_EQ(noMass->strandType, BallTemplate::STRAND_RIGID);
    EXPECT_EQ(noMass->mass, 0);
    EXPECT_EQ(noMass->towermass, 3);
    // The springconstmax of 7 in the element is ignored for a rigid strand, so the field keeps its
    // earlier value.
    EXPECT_FLOAT_EQ(noMass->strandSpringConstMax, 0.0f);
    EXPECT_EQ(noMass->strandMaxLen1, -1);
    EXPECT_FALSE(noMass->strandHasMaxLen1);
    EXPECT_TRUE(noMass->strandWalkable);

    auto withMass = parse("<b name=\"R\" shape=\"circle,20\" mass=\"9\"><strand type=\"rigid\" "
                          "image=\"A\" inactiveimage=\"B\" mass=\"25.8\"/></b>");
    ASSERT_NE(withMass, nullptr);
    // The strand's 25.8 is cut to a whole number, as the root's mass is.
    EXPECT_EQ(withMass->mass, 25);
    // The drag mass was derived from the root's mass before the strand replaced it, so it stays at
    // 9. Reading the strand before the mass chain would turn this into 25.
    EXPECT_EQ(withMass->dragmass, 9);
}

TEST_F(BallTypeTest, UnknownStrandTypeChangesNothingAndALaterStrandOverwrites) {
    auto t = parse("<b name=\"S\" shape=\"circle,20\" mass=\"1\">"
                   "<strand type=\"spring\" image=\"A\" inactiveimage=\"B\" maxlen1=\"50\"/>"
                   "<strand type=\"elastic\" image=\"C\" inactiveimage=\"D\"/></b>");
    ASSERT_NE(t, nullptr);
    // The element of unknown type is logged and dropped as a whole, so even its valid images do
    // not reach the template and the earlier spring stays complete.
    EXPECT_EQ(t->strandImage, "A");
    EXPECT_EQ(t->strandMaxLen1, 50);
    EXPECT_TRUE(env.logContains("is not spring, rope or rigid"));

    auto later = parse("<b name=\"S\" shape=\"circle,20\" mass=\"1\">"
                       "<strand type=\"spring\" image=\"A\" inactiveimage=\"B\" maxlen1=\"50\"/>"
                       "<strand type=\"rope\" image=\"C\" inactiveimage=\"D\"/></b>");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->strandType, BallTemplate::STRAND_ROPE);
    EXPECT_EQ(later->strandImage, "C");
    // A second valid strand is not merged with the first. The 50 of the spring does not survive,
    // because the rope gives no maxlen1 and so resets the length and its flag.
    EXPECT_EQ(later->strandMaxLen1, -1);
    EXPECT_FALSE(later->strandHasMaxLen1);
}

TEST_F(BallTypeTest, ShadowSplatDetachStrandAndMarker) {
    // The unknown element at the end must not make the parse fail; the elements around it are
    // still read.
    auto t = parse("<b name=\"D\" shape=\"circle,20\" mass=\"1\">"
                   "<shadow image=\"IMG_SHADOW\" additive=\"true\"/>"
                   "<splat image=\"SPLAT1, SPLAT2\"/>"
                   "<detachstrand image=\"IMG_DS\" maxlen=\"60\"/>"
                   "<marker detach=\"IMG_MD\" drag=\"IMG_MG\" rotspeed=\"-1.5\"/>"
                   "<unknownthing a=\"b\"/></b>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->shadowImage, "IMG_SHADOW");
    EXPECT_TRUE(t->shadowAdditive);
    EXPECT_EQ(t->splatImages, (std::vector<std::string>{"SPLAT1", "SPLAT2"}));
    EXPECT_EQ(t->getDetachStrandImage(), "IMG_DS");
    EXPECT_EQ(t->getDetachStrandMaxLength(), 60);
    EXPECT_EQ(t->markerDetachImage, "IMG_MD");
    EXPECT_EQ(t->markerDragImage, "IMG_MG");
    EXPECT_FLOAT_EQ(t->markerRotSpeed, -1.5f);

    auto noRot = parse("<b name=\"D\" shape=\"circle,20\" mass=\"1\"><marker detach=\"A\" "
                       "drag=\"B\"/></b>");
    ASSERT_NE(noRot, nullptr);
    // A marker without rotspeed stores 0 and so overwrites the 2.2 that a ball with no marker
    // element keeps.
    EXPECT_FLOAT_EQ(noRot->markerRotSpeed, 0.0f);
}

TEST_F(BallTypeTest, SoundListsPerEvent) {
    auto t = parse("<b name=\"N\" shape=\"circle,20\" mass=\"1\">"
                   "<sound event=\"snap\" id=\"S1,S2, S3\"/>"
                   "<sound event=\"pickup\" id=\"P1\"/><sound event=\"pickup\" id=\"P2,P3\"/>"
                   "<sound event=\"thorw\" id=\"T1\"/></b>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSoundIds(BallSoundEvents::SNAP), (std::vector<std::string>{"S1", "S2", "S3"}));
    // Two elements for the same event do not add up: the later list replaces the earlier one, so
    // P1 is gone.
    EXPECT_EQ(t->getSoundIds(BallSoundEvents::PICKUP), (std::vector<std::string>{"P2", "P3"}));
    // An event name that is not known is logged, but its ids are still stored, under the throw
    // event, whose index is 0.
    EXPECT_EQ(t->getSoundIds(BallSoundEvents::THROW), (std::vector<std::string>{"T1"}));
    EXPECT_TRUE(t->getSoundIds(BallSoundEvents::DEATH).empty());
    EXPECT_TRUE(env.logContains("unknown event \"thorw\""));
}

// Looking up event names depends on the factory being alive: destroy makes even a known name give
// -1, and create brings the same indexes back. The closing create also leaves the table filled
// again.
TEST_F(BallTypeTest, SoundEventTableFollowsTheFactory) {
    EXPECT_EQ(BallSoundEvents::find("collidediff"), 16);
    EXPECT_EQ(BallSoundEvents::find("attachcloser"), 5);
    BallFactory::destroy();
    EXPECT_EQ(BallSoundEvents::find("throw"), -1);
    BallFactory::destroy(); // nothing to do
    BallFactory::create();
    EXPECT_EQ(BallSoundEvents::find("throw"), 0);
}

// A states list mixes real states with the words onfire and sleeping, which set flags of their own
// instead of matching a state id. The ids 0, 1 and 2 asked for below are walking, climbing and
// falling.
TEST_F(BallTypeTest, ParticleEntries) {
    auto t =
        parse("<b name=\"F\" shape=\"circle,20\" mass=\"1\">"
              "<particles id=\"sparks\" states=\"walking, climbing,onfire\" overball=\"true\"/>"
              "<particles id=\"zzz\" states=\"sleeping\"/></b>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getParticleCount(), 2);
    EXPECT_EQ(t->getParticleId(0), "sparks");
    EXPECT_TRUE(t->particleAppliesToState(0, 0));
    EXPECT_TRUE(t->particleAppliesToState(0, 1));
    EXPECT_FALSE(t->particleAppliesToState(0, 2));
    EXPECT_FALSE(t->particleAppliesToState(0, BallTemplate::NO_STATE));
    EXPECT_TRUE(t->isParticleOnFire(0));
    EXPECT_FALSE(t->isParticleSleeping(0));
    // The sign of the small offset comes from overball: positive when it is true, and negative for
    // the second entry, which leaves it out.
    EXPECT_FLOAT_EQ(t->getParticleDepthOffset(0), 0.0001f);
    EXPECT_TRUE(t->isParticleSleeping(1));
    EXPECT_FALSE(t->isParticleOnFire(1));
    EXPECT_FLOAT_EQ(t->getParticleDepthOffset(1), -0.0001f);
}

TEST_F(BallTypeTest, StateIdsOfTheFile) {
    // The ids index other data such as the state scales, so their values matter and not just their
    // order. Id 6 has no name in this table. Names that are not accepted give 999, including an
    // empty one and one that differs only in case, like "Walking".
    const std::pair<const char*, int> names[] = {
        {"walking", 0},        {"climbing", 1},         {"falling", 2},   {"dragging", 3},
        {"attached", 4},       {"detaching", 5},        {"standing", 7},  {"stuck", 8},
        {"stuck_attached", 9}, {"stuck_detaching", 10}, {"pipe", 11},     {"tank", 12},
        {"detached", 999},     {"dying", 999},          {"Walking", 999}, {"", 999},
    };
    for (const auto& n : names) {
        EXPECT_EQ(BallFactory::getStateId(n.first), n.second) << n.first;
    }
}

} // namespace
