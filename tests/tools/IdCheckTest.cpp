// Every resource, text, effect, animation, cut-scene and ball type the code names is in the
// built game directory, in a group loaded before the code runs. The second half shows that
// the check finds what is missing, naming the id and the place in the code.
#include "IdCheck.h"

#include "game/balls/DetachmentStrand.h"
#include "game/meta/IslandFactory.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

bool mentions(const std::vector<std::string>& problems, const std::string& a,
              const std::string& b) {
    for (const std::string& p : problems) {
        if (p.find(a) != std::string::npos && p.find(b) != std::string::npos)
            return true;
    }
    return false;
}

TEST(IdCheck, EveryNameTheCodeUsesIsInTheGameData) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    const std::vector<IdCheck::Use> uses =
        IdCheck::scanSources(ZV_SOURCE_DIR, {"engine", "physics", "game"});
    std::vector<std::string> problems = check.check(uses);
    const std::vector<std::string> data = check.checkData();
    problems.insert(problems.end(), data.begin(), data.end());
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing from " << ZV_GAME_DIR << ":\n"
                                  << joined(problems);
}

// The levels, scenes, island files, cut-scenes and animations of data/res.
TEST(IdCheck, EveryNameTheDataSourcesUseIsInTheGameData) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    const std::vector<IdCheck::Use> uses =
        IdCheck::scanData(std::string(ZV_SOURCE_DIR) + "/data");
    ASSERT_FALSE(uses.empty());
    const std::vector<std::string> problems = check.check(uses);
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing from " << ZV_GAME_DIR << ":\n"
                                  << joined(problems);
}

TEST(IdCheck, AMissingNameInADataSourceFailsWithTheNameAndItsLine) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    struct Case {
        const char* file;
        const char* xml;
        const char* name;
        const char* place;
    };
    const Case cases[] = {
        {"data/res/levels/HelloWorld/HelloWorld.scene",
         "<scene>\n<SceneLayer image=\"IMAGE_SCENE_BROOKSIDE_SKY\"/>\n"
         "<SceneLayer image=\"IMAGE_SCENE_NOWHERE\"/></scene>",
         "IMAGE_SCENE_NOWHERE", "HelloWorld.scene:3"},
        // Another level's art is not loaded with this one.
        {"data/res/levels/MillRace/MillRace.scene",
         "<scene>\n<SceneLayer image=\"IMAGE_SCENE_BROOKSIDE_SKY\"/></scene>",
         "IMAGE_SCENE_BROOKSIDE_SKY", "not loaded before"},
        {"data/res/levels/X/X.level", "<level>\n\n<BallInstance type=\"Nobody\"/></level>",
         "Nobody", "X.level:3"},
        {"data/res/levels/X/X.level", "<level><signpost text=\"SIGN_NO_SUCH_SIGN\"/></level>",
         "SIGN_NO_SUCH_SIGN", "X.level:1"},
        {"data/res/islands/island9.xml",
         "<island map=\"IslandMap1\">\n<level id=\"NoSuchLevel\" name=\"LEVEL_NAME_BROOKSIDE\"/>"
         "</island>",
         "NoSuchLevel", "island9.xml:2"},
        {"data/res/islands/island9.xml",
         "<island>\n<level id=\"HelloWorld\" cutscene=\"Sunrise, NoSuchMovie\"/></island>",
         "NoSuchMovie", "island9.xml:2"},
        {"data/res/movie/Sunrise/Sunrise.moviesrc",
         "<movie>\n<actor type=\"text\" font=\"FONT_NOT_MADE\" text=\"$SUNRISE_TITLE\"/></movie>",
         "FONT_NOT_MADE", "Sunrise.moviesrc:2"},
        {"data/res/levels/X/X.scene", "<scene><unclosed></scene>", "X.scene", "read as XML"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems =
            check.check(IdCheck::scanDataText(c.xml, c.file));
        EXPECT_EQ(problems.size(), 1u) << c.xml << "\n" << joined(problems);
        EXPECT_TRUE(mentions(problems, c.name, c.place)) << c.xml << "\n" << joined(problems);
    }
}

TEST(IdCheck, AMissingIdFailsWithTheIdAndThePlaceInTheCode) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    ASSERT_TRUE(check.hasResource("IMAGE_GLOBAL_FLARE"));
    const std::string code = "// IMAGE_ONLY_IN_A_COMMENT is not a use\n"
                             "void f() {\n"
                             "    getImage(\"IMAGE_GLOBAL_FLARE\");\n"
                             "    getImage(\"IMAGE_DELIBERATELY_MISSING\");\n"
                             "    playSound(\"SOUND_GLOBAL_FLING%d\"); /* \"FONT_NOT_CODE\" */\n"
                             "    playSound(\"SOUND_GLOBAL_NOTHING%d\");\n"
                             "    getString(\"NO_SUCH_TEXT\"); getString(\"LOADING\");\n"
                             "    createEffect(\"\", \"noSuchEffect\", 0);\n"
                             "    loadAnimation(\"noSuchAnimation\", 0, true);\n"
                             "    createBall(\"NoSuchBall\");\n"
                             "    getMovie(\"noSuchMovie\", 0);\n"
                             "    getScene(\"EOL\", \"res/scenes\"); getScene(\"NoScene\", \"\");\n"
                             "    loadLevel(\"MillRace\", false); loadLevel(\"NoLevel\", false);\n"
                             "}\n";
    const std::vector<IdCheck::Use> uses = IdCheck::scanText(code, "game/x/Demo.cpp");
    const std::vector<std::string> problems = check.check(uses);
    const std::string all = joined(problems);
    EXPECT_TRUE(mentions(problems, "IMAGE_DELIBERATELY_MISSING", "game/x/Demo.cpp:4")) << all;
    EXPECT_TRUE(mentions(problems, "SOUND_GLOBAL_NOTHING%d", "game/x/Demo.cpp:6")) << all;
    EXPECT_TRUE(mentions(problems, "NO_SUCH_TEXT", "game/x/Demo.cpp:7")) << all;
    EXPECT_TRUE(mentions(problems, "noSuchEffect", "game/x/Demo.cpp:8")) << all;
    EXPECT_TRUE(mentions(problems, "noSuchAnimation", "game/x/Demo.cpp:9")) << all;
    EXPECT_TRUE(mentions(problems, "NoSuchBall", "game/x/Demo.cpp:10")) << all;
    EXPECT_TRUE(mentions(problems, "noSuchMovie", "game/x/Demo.cpp:11")) << all;
    EXPECT_TRUE(mentions(problems, "NoScene", "game/x/Demo.cpp:12")) << all;
    EXPECT_TRUE(mentions(problems, "NoLevel", "game/x/Demo.cpp:13")) << all;
    // Nothing else: the present ids, the pattern with matches and the comments pass.
    EXPECT_EQ(problems.size(), 9u) << all;
}

// Ids the code builds from a number: the scan of the literal only shows that one of them
// exists, so each number the code can build is looked up, as a use at that code's file. The
// literal must still be in the file, or the row names code that is gone.
TEST(IdCheck, EveryIdTheCodeBuildsFromANumberIsInTheGameData) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    struct Family {
        const char* file;
        const char* literal; // as written in the file
        const char* format;  // the id for one number
        int first;
        int last;
    };
    const Family families[] = {
        // The profile's island icon: island numbers 1 to the island count.
        {"game/meta/ProfileGizmo.cpp", "\"IMAGE_GLOBAL_ISLAND_\"", "IMAGE_GLOBAL_ISLAND_%d_ICON", 1,
         IslandFactory::ISLAND_COUNT},
        // Four whistles, one per cursor, picked modulo 4.
        {"game/levels/LevelModelWhistle.cpp", "\"SOUND_GLOBAL_WHISTLE_%d\"",
         "SOUND_GLOBAL_WHISTLE_%d", 0, 3},
        // The pipe's hit count stops counting after 10 and plays from 1 to 11.
        {"game/levels/LevelModelExit.cpp", "\"SOUND_GLOBAL_PIPEHIT%d\"", "SOUND_GLOBAL_PIPEHIT%d",
         1, 11},
        {"game/balls/DetachmentStrand.cpp", "\"SOUND_GLOBAL_FLING%d\"", "SOUND_GLOBAL_FLING%d", 0,
         DetachmentStrand::MAX_FLING_STEP},
    };
    for (const Family& family : families) {
        const std::string file = std::string(ZV_SOURCE_DIR) + "/" + family.file;
        EXPECT_NE(readBytes(file).find(family.literal), std::string::npos)
            << family.literal << " is no longer in " << family.file;
        std::vector<IdCheck::Use> uses;
        for (int n = family.first; n <= family.last; ++n) {
            char id[64];
            std::snprintf(id, sizeof id, family.format, n);
            uses.push_back({"resource", id, family.file, {}});
        }
        const std::vector<std::string> problems = check.check(uses);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

TEST(IdCheck, AnIdOnlyInALaterGroupFailsForCodeThatRunsEarlier) {
    FakeEnvironment env;
    const IdCheck check(ZV_GAME_DIR);
    // The loading screen draws before the group "common" is loaded.
    const std::vector<std::string> early = check.check(
        IdCheck::scanText("getImage(\"IMAGE_GLOBAL_FLARE\");\n", "game/levels/LoadingScreen.cpp"));
    EXPECT_TRUE(mentions(early, "IMAGE_GLOBAL_FLARE", "not loaded before this code runs"))
        << joined(early);
    const std::vector<std::string> late =
        check.check(IdCheck::scanText("getImage(\"IMAGE_GLOBAL_FLARE\");\n", "game/levels/X.cpp"));
    EXPECT_TRUE(late.empty()) << joined(late);
}

} // namespace

namespace {

void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, text);
}

// A small game directory built by the data tool: a global group, one ball type with its own
// group, and an effects table.
TEST(IdCheck, BallTypeFilesNameResourcesOfTheirGroupAndEffectsOfTheTable) {
    FakeEnvironment env;
    TempDir dir("idcheck");
    const std::string data = dir.file("data");
    put(data + "/properties/resources.xml",
        "<m><Resources id=\"common\"><SetDefaults path=\"res\" idprefix=\"\"/>"
        "<Image id=\"IMAGE_SHARED\" path=\"shared\"/></Resources>"
        "<Resources id=\"scene_x\"><SetDefaults path=\"res\" idprefix=\"\"/>"
        "<Image id=\"IMAGE_SCENE_ONLY\" path=\"scene\"/></Resources></m>");
    put(data + "/res/shared.png", "png");
    put(data + "/res/scene.png", "png");
    put(data + "/properties/fx.xml",
        "<fx><particleeffect name=\"pop\"><particle image=\"IMAGE_SHARED\"/></particleeffect>"
        "</fx>");
    put(data + "/res/balls/Blob/resources.xml",
        "<m><Resources id=\"ball_Blob\"><SetDefaults path=\"res/balls/Blob\" idprefix=\"\"/>"
        "<Image id=\"IMAGE_BALL_BLOB_BODY\" path=\"body\"/></Resources></m>");
    put(data + "/res/balls/Blob/body.png", "png");
    put(data + "/res/balls/Blob/balls.xml",
        "<ball name=\"Blob\" popparticles=\"pop\" explosionparticles=\"bang\">"
        "<part image=\"IMAGE_BALL_BLOB_BODY,IMAGE_SHARED\"/>"
        "<part image=\"IMAGE_SCENE_ONLY\"/><particles id=\"fizz\"/></ball>");
    ASSERT_EQ(std::system((std::string(ZVDATA_PATH) + " build " + data + " " + dir.file("game") +
                           " >/dev/null")
                              .c_str()),
              0);
    const IdCheck check(dir.file("game"));
    const std::vector<std::string> problems = check.checkData();
    const std::string all = joined(problems);
    EXPECT_TRUE(mentions(problems, "bang", "res/balls/Blob/balls.xml")) << all;
    EXPECT_TRUE(mentions(problems, "fizz", "no such effect")) << all;
    EXPECT_TRUE(mentions(problems, "IMAGE_SCENE_ONLY", "\"ball_Blob\"")) << all;
    EXPECT_EQ(problems.size(), 3u) << all;
}

} // namespace
