// Every resource, text, effect, animation, cut-scene and ball type the code names is in the
// built game directory, in a group loaded before the code runs. The second half shows that
// the check finds what is missing, naming the id and the place in the code.
#include "IdCheck.h"

#include "tests/support/FakeEnvironment.h"

#include <gtest/gtest.h>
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
    const std::vector<std::string> problems = check.check(uses);
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing from " << ZV_GAME_DIR << ":\n"
                                  << joined(problems);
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
    // Nothing else: the present ids, the pattern with matches and the comments pass.
    EXPECT_EQ(problems.size(), 7u) << all;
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
