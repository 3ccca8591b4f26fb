// The factory loading types from their folders: caching, resources, contained and spawned
// types, cycles, refused names, remembered failures, and a table of broken type files.
#include "BallTypeTestKit.h"

#include "engine/core/Environment.h"
#include "game/balls/BallSoundEvents.h"

namespace {

// The second request must return the very same object, not an equal one, and the resource group
// must not be loaded again.
TEST_F(BallTypeTest, LoadsATypeWithItsResourcesOnce) {
    writeType("Good", typeXml("Good", "",
                              "<part name=\"body\" image=\"IMG_BODY\" x=\"0\" y=\"0\"/>"
                              "<sound event=\"snap\" id=\"SND_SNAP\"/>"));
    const BallTemplate* t = factory()->getBallTemplate("Good");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "Good");
    EXPECT_EQ(factory()->getBallTemplate("Good"), t);
    EXPECT_EQ(factory()->findLoaded("Good"), t);
    EXPECT_EQ(manager()->getGroupLoadCount("ball_Good"), 1);
    EXPECT_NE(Tesk::Environment::getImage("IMG_BODY"), nullptr);
    EXPECT_NE(manager()->getSound("SND_SNAP"), nullptr);
    EXPECT_EQ(env.countLogLines("ERROR: "), 0);
}

TEST_F(BallTypeTest, ContainedAndSpawnedTypesLoadFirst) {
    writeType("Shell", typeXml("Shell", "contains=\"3,Seed, 1,Pit\" popsound=\"SND_SNAP\" "
                                        "popparticles=\"pop\" spawn=\"Seed\""));
    writeType("Seed", typeXml("Seed"));
    writeType("Pit", typeXml("Pit"));
    // Only Shell is asked for; Seed and Pit get loaded because its file names them. Seed appears
    // both as a contained and as a spawned type, and its group must still load just once.
    const BallTemplate* shell = factory()->getBallTemplate("Shell");
    ASSERT_NE(shell, nullptr);
    // Counts balls, not types: 3 Seed + 1 Pit = 4.
    EXPECT_EQ(shell->getContainedCount(), 4);
    EXPECT_NE(factory()->findLoaded("Seed"), nullptr);
    EXPECT_NE(factory()->findLoaded("Pit"), nullptr);
    EXPECT_EQ(manager()->getGroupLoadCount("ball_Seed"), 1);
}

TEST_F(BallTypeTest, CyclesOfContainingFailEveryTypeOnThem) {
    writeType("Egg", typeXml("Egg", "contains=\"1,Hen\" popsound=\"S\" popparticles=\"p\""));
    writeType("Hen", typeXml("Hen", "contains=\"2,Egg\" popsound=\"S\" popparticles=\"p\""));
    writeType("Coop", typeXml("Coop", "spawn=\"Hen\""));
    // Coop is not on the cycle itself. It fails because the type it spawns cannot be loaded, so
    // asking for it first enters the cycle from outside: Coop needs Hen, Hen needs Egg, and Egg
    // needs Hen, which is still being loaded.
    EXPECT_EQ(factory()->getBallTemplate("Coop"), nullptr);
    EXPECT_EQ(factory()->getBallTemplate("Egg"), nullptr);
    EXPECT_EQ(factory()->getBallTemplate("Hen"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Hen\": contains \"Egg\", which leads back "
                                "to itself"))
        << env.logText();
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Hen\""));
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Coop\""));
    // One line per type over all three requests: Egg and Hen already failed while Coop was
    // loading, so asking for them by name afterwards reports nothing new.
    EXPECT_EQ(env.countLogLines("ERROR: "), 3);
    EXPECT_EQ(factory()->findLoaded("Egg"), nullptr);
    // The resource group of a refused type is not loaded, so a failure leaves no images or sounds
    // behind.
    EXPECT_EQ(manager()->getGroupLoadCount("ball_Egg"), 0);
}

// Spawning makes no ball when a ball is made, so a cycle through a spawn is no recursion: every
// type on it loads, once, whichever is asked for first.
TEST_F(BallTypeTest, SpawnCyclesLoadEveryTypeOnItOnce) {
    // The type to ask for, and the types that must be loaded afterwards. Egg and Hen lead to each
    // other but not to Coop, so Coop is expected only where it is asked for itself.
    struct Case {
        const char* first;
        std::vector<const char*> loaded;
    } cases[] = {{"Egg", {"Egg", "Hen"}},
                 {"Hen", {"Egg", "Hen"}},
                 {"Coop", {"Coop", "Egg", "Hen"}},
                 {"Phoenix", {"Phoenix"}}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Names of their own per case: the resource groups of earlier cases stay loaded.
        const std::string n = std::to_string(k++);
        // A type that contains others must also give these two attributes or it is refused. The
        // leading space separates them from the attribute before.
        const std::string pop = " popsound=\"S\" popparticles=\"p\"";
        writeType("Egg" + n, typeXml("Egg" + n, "contains=\"1,Hen" + n + "\"" + pop));
        writeType("Hen" + n, typeXml("Hen" + n, "spawn=\"Egg" + n + "\""));
        writeType("Coop" + n,
                  typeXml("Coop" + n, "contains=\"1,Egg" + n + "\" spawn=\"Hen" + n + "\"" + pop));
        writeType("Phoenix" + n, typeXml("Phoenix" + n, "spawn=\"Phoenix" + n + "\""));
        // The ERROR count at the end of the loop body must cover this case alone.
        env.clearLog();
        ASSERT_NE(factory()->getBallTemplate(c.first + n), nullptr) << env.logText();
        for (const char* name : c.loaded) {
            EXPECT_NE(factory()->findLoaded(name + n), nullptr) << name;
            // The inner parentheses are needed: name is a plain character pointer, and adding it
            // straight to the literal would not compile.
            EXPECT_EQ(manager()->getGroupLoadCount("ball_" + (name + n)), 1) << name;
        }
        EXPECT_EQ(env.countLogLines("ERROR: "), 0) << env.logText();
    }
}

// Every contained ball is made with its container, at every level: a type whose one ball would
// make more than MAX_BALLS_PER_BALL balls is refused, and so is a "contains" list holding more
// than MAX_CONTAINED_BALLS (a 94-byte file asking for 200000 used to take 1.5 GB per ball).
TEST_F(BallTypeTest, BallsMadeByOneBallAreBounded) {
    const std::string pop = " popsound=\"S\" popparticles=\"p\"";
    writeType("Grain", typeXml("Grain"));
    // A ball counts itself along with what it holds, so one Sack makes 1 + 200 = 201 balls. Its
    // list of 200 is also within the limit of 256, so it loads.
    writeType("Sack", typeXml("Sack", "contains=\"200,Grain\"" + pop));
    writeType("Cart", typeXml("Cart", "contains=\"5,Sack\"" + pop)); // 1 + 5 x 201 = 1006
    writeType("Barn", typeXml("Barn", "contains=\"6,Sack\"" + pop)); // 1 + 6 x 201 = 1207
    writeType("Silo", typeXml("Silo", "contains=\"200000,Grain\"" + pop));
    // The same type named twice does not start a new count: the limit is on the sum of the list,
    // 200 + 57, which is one above 256.
    writeType("Heap", typeXml("Heap", "contains=\"200,Grain,57,Grain\"" + pop)); // 257
    EXPECT_NE(factory()->getBallTemplate("Sack"), nullptr);
    EXPECT_NE(factory()->getBallTemplate("Cart"), nullptr);
    // Has to come before the refused types are asked for, since the log is not cleared in this
    // test and the count at the end adds up over all of them.
    EXPECT_EQ(env.countLogLines("ERROR: "), 0) << env.logText();
    EXPECT_EQ(factory()->getBallTemplate("Barn"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Barn\": one ball of it would make more than "
                                "1024 balls"))
        << env.logText();
    EXPECT_EQ(factory()->getBallTemplate("Silo"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Silo\": \"contains\" holds 200000 balls "
                                "(at most 256)"))
        << env.logText();
    EXPECT_EQ(factory()->getBallTemplate("Heap"), nullptr);
    // One line each for Barn, Silo and Heap. The types they contain load without trouble and add
    // none.
    EXPECT_EQ(env.countLogLines("ERROR: "), 3);
    EXPECT_EQ(manager()->getGroupLoadCount("ball_Barn"), 0);
}

TEST_F(BallTypeTest, TypeNamesThatAreNoFolderAreRefusedBeforeAnyPath) {
    // Every element is spelled as a std::string because the loop deduces one type from the whole
    // list. Among them are names that hold two dots without being a path step, a leading dot, a
    // control character and a name of 65 characters.
    for (const std::string& name :
         {std::string(""), std::string("a/b"), std::string("a\\b"), std::string(".."),
          std::string("x..y"), std::string("../Good"), std::string("/abs"), std::string(".hidden"),
          std::string("tab\there"), std::string(65, 'b')}) {
        env.clearLog();
        EXPECT_EQ(factory()->getBallTemplate(name), nullptr) << name;
        EXPECT_EQ(env.countLogLines("ERROR: "), 1) << name;
        EXPECT_TRUE(env.logContains("refused name")) << name;
        // No path may show up in the log, which tells that the name was turned down before a file
        // was looked for.
        EXPECT_FALSE(env.logContains("res/balls")) << name;
        env.clearLog();
        // The log was just cleared, so a second request that tried the name again would show up as
        // a new ERROR line.
        EXPECT_EQ(factory()->getBallTemplate(name), nullptr) << name;
        EXPECT_EQ(env.countLogLines("ERROR: "), 0) << name; // remembered
    }
    // Single dots, hyphens, underscores and capitals are allowed inside a name.
    for (const char* name : {"Ball.Two", "Pilot", "Long_Ball-2"}) {
        EXPECT_TRUE(BallFactory::isValidTypeName(name)) << name;
    }
}

TEST_F(BallTypeTest, AFolderDeclaringAnotherNameIsRefusedOnceAndRemembered) {
    writeType("Folder", typeXml("Inner"));
    EXPECT_EQ(factory()->getBallTemplate("Folder"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"Folder\": its file declares the name "
                                "\"Inner\""));
    // The type is registered under neither name: the folder's name is marked as failed and the
    // declared one stays unknown.
    EXPECT_EQ(factory()->findLoaded("Inner"), nullptr);
    EXPECT_TRUE(factory()->hasFailed("Folder"));
    // A fixed file is not read again: the failure stands until the factory is made anew.
    writeType("Folder", typeXml("Folder"));
    EXPECT_EQ(factory()->getBallTemplate("Folder"), nullptr);
    // The log has not been cleared since the first request, so a count of 1 means the second one
    // was answered from the remembered failure.
    EXPECT_EQ(env.countLogLines("ERROR: "), 1);
    EXPECT_EQ(manager()->getGroupLoadCount("ball_Folder"), 0);
}

TEST_F(BallTypeTest, VariancesBelongToTheFactoryOnlyForLoadedTypes) {
    const std::string variance = "<part name=\"b\" image=\"IMG_BODY\" x=\"0\" y=\"0\"/>"
                                 "<sinvariance freq=\"1\"><sinanim part=\"b\" state=\"walking\" "
                                 "type=\"scale\" axis=\"x\"/></sinvariance>";
    writeType("Wobble", typeXml("Wobble", "", variance));
    // Has the same variance as Wobble but no mass, so the type is refused although its variance is
    // well formed.
    writeType("Broken", "<ball name=\"Broken\" shape=\"circle,30\">" + variance + "</ball>");
    ASSERT_NE(factory()->getBallTemplate("Wobble"), nullptr);
    EXPECT_EQ(factory()->getBallTemplate("Broken"), nullptr);
    // Only the variance of Wobble is kept; the one read for Broken must not stay in the factory's
    // list.
    EXPECT_EQ(factory()->getSinVariances().size(), 1u);
    // The animation refers to the object held in the factory's list rather than to a copy, so it
    // is valid only as long as the factory keeps that entry.
    EXPECT_EQ(factory()->getBallTemplate("Wobble")->sinAnims[0]->variance,
              factory()->getSinVariances()[0].get());
}

// One broken type file per rule: the ERROR (type refused) or WARNING (type loads) it gives.
struct BrokenCase {
    // Label shown by SCOPED_TRACE when the case fails.
    const char* what;
    std::string xml; // written as res/balls/Bad/balls.xml; empty: no file
    // Text the log must contain, or null when the case makes no demand on the log's wording.
    const char* expected;
    // True when the type must load, with a WARNING at most; false when it must be refused with an
    // ERROR.
    bool loads;
};

// The declared name has to match the folder "Bad", or each case would fail for its name before the
// rule it is meant for. The attributes go inside the opening tag, the children between the tags.
std::string bad(const std::string& attributes, const std::string& children = "") {
    return "<ball name=\"Bad\" " + attributes + ">" + children + "</ball>";
}

TEST_F(BallTypeTest, BrokenTypeFilesFailCleanly) {
    // The least a type needs to load. A case that adds one thing to it is judged on that thing;
    // cases about shape or mass spell out their own attributes.
    const std::string ok = "shape=\"circle,30\" mass=\"10\" ";
    // Bad2 is never written. The swapped popdelay alone would only warn, but that case is refused
    // because its contained type is missing, while the warning must still be logged. In the case
    // without popsound the one ERROR must name the attributes, so they are checked before the
    // contained type is loaded. Spawning itself and a static ball with mass 0 are valid and expect
    // no text.
    const BrokenCase cases[] = {
        {"contains itself", bad(ok + "contains=\"2,Bad\" popsound=\"S\" popparticles=\"p\""),
         "leads back to itself", false},
        {"spawns itself", bad(ok + "spawn=\"Bad\""), nullptr, true},
        {"contains a missing type",
         bad(ok + "contains=\"2,Nowhere\" popsound=\"S\" popparticles=\"p\""),
         "\"Nowhere\", which cannot be loaded", false},
        {"spawns a refused name", bad(ok + "spawn=\"../x\""), "cannot be loaded", false},
        {"mass 0", bad("shape=\"circle,30\""), "needs mass", false},
        {"negative mass", bad("shape=\"circle,30\" mass=\"-3\""), "needs mass", false},
        {"drag mass 0", bad(ok + "dragmass=\"0\""), "needs mass", false},
        {"tower mass 0", bad(ok + "towermass=\"-1\""), "needs mass", false},
        {"rigid strand without mass",
         bad(ok, "<strand type=\"rigid\" image=\"A\" inactiveimage=\"B\"/>"), "needs mass", false},
        {"static with mass 0", bad("shape=\"circle,30\" static=\"true\""), nullptr, true},
        {"swapped part range",
         bad(ok, "<part name=\"b\" image=\"IMG_BODY\" x=\"4,2\" y=\"0\" xrange=\"5,-5\"/>"),
         "x has its maximum below its minimum", true},
        {"swapped pop delay",
         bad(ok + "contains=\"1,Bad2\" popsound=\"S\" popparticles=\"p\" popdelay=\"2,1\""),
         "popdelay has its maximum below its minimum", false},
        {"empty part image list", bad(ok, "<part name=\"b\" image=\" , \" x=\"0\" y=\"0\"/>"),
         "empty image list", false},
        {"part without x", bad(ok, "<part name=\"b\" image=\"IMG_BODY\" y=\"0\"/>"),
         "needs \"image\", \"x\", \"y\" and \"name\"", false},
        {"eye without pupil",
         bad(ok, "<part name=\"e\" image=\"IMG_EYE\" x=\"0\" y=\"0\" eye=\"true\"/>"),
         "has no \"pupil\"", false},
        {"empty splat list", bad(ok, "<splat image=\"\"/>"), "at least one image", false},
        {"unknown state scale", bad(ok + "statescales=\"detached,2,dying,3,fly,1,attached\""),
         "statescales names the unknown state \"detached\"", true},
        {"unknown part state",
         bad(ok, "<part name=\"b\" image=\"IMG_BODY\" x=\"0\" y=\"0\" state=\"dying,walking\"/>"),
         "unknown state \"dying\"", true},
        {"unknown particle state", bad(ok, "<particles id=\"fx\" states=\"detached,falling\"/>"),
         "unknown state \"detached\"", true},
        {"17 sound ids",
         bad(ok, "<sound event=\"death\" id=\"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q\"/>"),
         "17 ids; keeping the first 16", true},
        {"size curve of one value", bad(ok + "attenuationdrag=\"0.2,1\""),
         "attenuationdrag needs a duration above 0 and at least two values", true},
        {"no shape", bad("mass=\"1\""), "no shape", false},
        {"unknown shape", bad("shape=\"triangle,3\" mass=\"1\""), "unknown shape", false},
        {"circle without size", bad("shape=\"circle\" mass=\"1\""), "needs a diameter", false},
        {"rectangle without height", bad("shape=\"rectangle,4\" mass=\"1\""),
         "needs a width and a height", false},
        {"shape of size 0", bad("shape=\"rectangle,4,0\" mass=\"1\""), "size must be above 0",
         false},
        {"no name", "<ball shape=\"circle,30\" mass=\"1\"/>", "has no name", false},
        {"not XML", "<ball name=\"Bad\"", "cannot parse", false},
        {"no file", "", "cannot read \"res/balls/Bad/balls.xml.bin\"", false},
        {"contains without popsound", bad(ok + "contains=\"1,Bad2\" popparticles=\"p\""),
         "needs \"popsound\" and \"popparticles\"", false},
        {"strand without image", bad(ok, "<strand type=\"spring\" inactiveimage=\"B\"/>"),
         "needs \"type\", \"image\" and \"inactiveimage\"", false},
        {"strand with empty image",
         bad(ok, "<strand type=\"spring\" image=\"\" inactiveimage=\"B\"/>"), "non-empty image",
         false},
        {"marker without drag", bad(ok, "<marker detach=\"A\"/>"), "needs \"detach\" and \"drag\"",
         false},
        {"sound without id", bad(ok, "<sound event=\"snap\"/>"), "needs \"event\" and \"id\"",
         false},
        {"particles without states", bad(ok, "<particles id=\"fx\"/>"),
         "needs \"id\" and \"states\"", false},
        {"not-a-number speed", bad(ok + "walkspeed=\"nan\""), "walkspeed is not a number", true},
        {"shape variation of 1", bad("shape=\"circle,30,1\" mass=\"1\""),
         "shape variation 1 is outside [0, 1)", true},
        {"negative shape variation", bad("shape=\"rectangle,30,20,-0.5\" mass=\"1\""),
         "outside [0, 1)", true},
        {"state scale 0", bad(ok + "statescales=\"attached,0,walking,-2,falling,nan\""),
         "gives state \"attached\" the scale 0; keeping 1", true},
        {"short blink colour", bad(ok + "blinkcolor=\"1,2\""), "fewer than 3 components", true},
        {"huge numbers",
         bad("shape=\"circle,99999999999\" mass=\"99999999999\" "
             "walkspeed=\"1e300\" attenuationdrop=\"1e300,1e300,-1e300\""),
         "attenuationdrop needs a duration above 0", true},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the name Bad, and the factory remembers both loaded types and failures.
        // Without a new factory, the second case would get the answer of the first.
        BallFactory::destroy();
        BallFactory::create();
        // Removes the files of the case before, so that the "no file" case cannot find an old one.
        std::filesystem::remove_all("res");
        if (!c.xml.empty()) {
            writeType("Bad", c.xml);
        } else {
            // The folder exists but holds no type file, so the failure comes from reading the
            // file.
            std::filesystem::create_directories("res/balls/Bad");
        }
        env.clearLog();
        // The resource manager is not made anew with the factory, so its count carries over from
        // earlier cases that loaded. A refused type is therefore compared with this starting value
        // and not with 0.
        const int groupLoads = manager()->getGroupLoadCount("ball_Bad");
        const BallTemplate* t = factory()->getBallTemplate("Bad");
        EXPECT_EQ(t != nullptr, c.loads);
        if (c.expected != nullptr) {
            EXPECT_TRUE(env.logContains(c.expected)) << env.logText();
        }
        if (c.loads) {
            // A fault that only warns must not also be reported as an error.
            EXPECT_EQ(env.countLogLines("ERROR: "), 0) << env.logText();
            if (c.expected != nullptr) {
                EXPECT_TRUE(env.logContains("WARNING: ball type \"Bad\"")) << env.logText();
            }
        } else {
            // One line for this type; a contained type that fails says so in its own line.
            EXPECT_EQ(env.countLogLines("ERROR: ball type \"Bad\": "), 1) << env.logText();
            // A refused type must leave nothing behind: it is not registered and its resource
            // group was not loaded.
            EXPECT_EQ(factory()->findLoaded("Bad"), nullptr);
            EXPECT_EQ(manager()->getGroupLoadCount("ball_Bad"), groupLoads);
            env.clearLog();
            EXPECT_EQ(factory()->getBallTemplate("Bad"), nullptr);
            EXPECT_EQ(env.countLogLines("ERROR: "), 0); // remembered, not tried again
        }
    }
}

TEST_F(BallTypeTest, WarnedValuesStayInsideTheirTables) {
    // Gathers several values that only warn in one type, so that what is stored after each warning
    // can be looked at.
    writeType("Bad", bad("shape=\"circle,30\" mass=\"10\" statescales=\"detached,2,attached,3\" "
                         "popdelay=\"1\"",
                         "<part name=\"b\" image=\"IMG_BODY\" x=\"4,2\" y=\"7\" xrange=\"3\"/>"
                         "<sound event=\"death\" id=\"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q\"/>"
                         "<particles id=\"fx\" states=\"dying,tank\"/>"));
    const BallTemplate* t = factory()->getBallTemplate("Bad");
    ASSERT_NE(t, nullptr);
    // The unknown name before it is skipped together with its number, so the 3 still reaches the
    // state "attached" at index 4.
    EXPECT_FLOAT_EQ(t->stateScales[4], 3.0f);
    // The list gives this state no scale, so it keeps 1. The line below asks with NO_STATE, which
    // must also yield 1 and not an entry of the table.
    EXPECT_FLOAT_EQ(t->getStateScale(6), 1.0f);
    EXPECT_FLOAT_EQ(t->getStateScale(BallTemplate::NO_STATE), 1.0f);
    // A range written as "4,2" is stored in ascending order, as 2 and 4.
    EXPECT_EQ(t->parts[0]->x[0], 2);
    EXPECT_EQ(t->parts[0]->x[1], 4);
    // A single number fills both ends of the range.
    EXPECT_EQ(t->parts[0]->xrange[0], 3);
    EXPECT_EQ(t->parts[0]->xrange[1], 3);
    // Of the 17 ids a to q the first 16 are kept, so the last one is p and q is dropped.
    EXPECT_EQ(t->getSoundIds(BallSoundEvents::DEATH).size(), 16u);
    EXPECT_EQ(t->getSoundIds(BallSoundEvents::DEATH).back(), "p");
    // The state at 12 gets the particles and its neighbour 13 does not, so a name in the list does
    // not spill over to the next state.
    EXPECT_TRUE(t->particleAppliesToState(0, 12));
    EXPECT_FALSE(t->particleAppliesToState(0, 13));
}

TEST_F(BallTypeTest, MissingManifestOrGroupFailsTheType) {
    // The third argument replaces the usual manifest with one made for "Other", so the file can be
    // read but lacks the group ball_NoGroup.
    writeType("NoGroup", typeXml("NoGroup"), manifest("Other"));
    EXPECT_EQ(factory()->getBallTemplate("NoGroup"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"NoGroup\": its manifest "
                                "\"res/balls/NoGroup/resources.xml\" has no group "
                                "\"ball_NoGroup\""));
    writeType("NoManifest", typeXml("NoManifest"));
    // writeType also writes a manifest, which is taken away again here. The type file itself stays
    // valid, so the failure can only come from the manifest.
    std::filesystem::remove("res/balls/NoManifest/resources.xml.bin");
    EXPECT_EQ(factory()->getBallTemplate("NoManifest"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: ball type \"NoManifest\": cannot read its manifest"));
}

} // namespace
