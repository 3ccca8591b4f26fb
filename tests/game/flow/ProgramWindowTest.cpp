// The game's program run as a process: its command line, its start-up and loading, a quit
// request (SIGTERM, which the environment takes as the window's close) at the two moments that
// matter, and its shutdown (sanitizer reports read as ProgramProcess.h says).
#include "tests/game/flow/ProgramProcess.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using gameflow::expectInOrder;
using gameflow::ProgramRun;

const char* const kVersionLine = "loading game (version 1.41linux"
#if !defined(ZV_32BIT)
                                 "64"
#endif
                                 ")...\n";

struct CommandLineCase {
    std::vector<std::string> args;
    const char* output;
};

TEST(ProgramCommandLine, RefusedBeforeAnyWindowWithStatusOne) {
    // A folder with one level folder and one plain file where a level folder would be.
    TempDir dir("program-cwd");
    ASSERT_TRUE(dir.made());
    fs::create_directories(dir.file("res/levels/Real"));
    std::ofstream(dir.file("res/levels/AFile")) << "x";
    const std::string usage = "Usage: zorvale [<levelname>]\n";
    const CommandLineCase cases[] = {
        {{"-x"}, usage.c_str()},
        {{"Real", "Real"}, usage.c_str()},
        {{"../levels/Real"}, usage.c_str()},
        {{".hidden"}, usage.c_str()},
        {{".."}, usage.c_str()},
        {{std::string(65, 'a')}, usage.c_str()},
        {{"NoSuchLevel"}, "\"res/levels/NoSuchLevel\" is not a directory!\n"},
        {{"AFile"}, "\"res/levels/AFile\" is not a directory!\n"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start(dir.path(), c.args));
        EXPECT_EQ(run.wait(60), 1);
        EXPECT_EQ(run.output(), c.output);
        // No environment was brought up: no save folder, no log.
        EXPECT_EQ(run.log(), "");
    }
}

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "properties" / "resources.xml.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
    }
};

TEST_F(ProgramWindowTest, StartsLoadsAndEndsCleanlyOnAQuitRequest) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(run.waitForLog("STATE TRANSITION: INIT --> WORLD", 120)) << run.log();
    run.requestQuit();
    EXPECT_EQ(run.wait(120), 0) << run.log();
    const std::string log = run.log();
    expectInOrder(log, {kVersionLine, "loading game complete.\n",
                        "STATE TRANSITION: INIT --> WORLD", "TotalRunningTime = "});
    const size_t at = log.find("] TotalRunningTime = ");
    ASSERT_NE(at, std::string::npos);
    size_t digits = at + std::strlen("] TotalRunningTime = ");
    const size_t first = digits;
    while (digits < log.size() && std::isdigit(static_cast<unsigned char>(log[digits]))) {
        ++digits;
    }
    EXPECT_GT(digits, first) << log;
    EXPECT_EQ(log.compare(digits, 9, " seconds\n"), 0) << log;
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    run.expectNoSanitizerReport();
}

// Two copies on one home folder: each read the saves at its start and wrote its whole map back
// at every save point, so the one that quit last erased what the other had saved. A second copy
// now refuses to start, before it touches anything of the save folder (the first one's log
// included), and says why on its standard error.
TEST_F(ProgramWindowTest, RegressionASecondCopyOnTheSameHomeRefusesToStart) {
    ProgramRun first;
    ASSERT_NO_FATAL_FAILURE(first.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(first.waitForLog("STATE TRANSITION: INIT --> WORLD", 120)) << first.log();
    const std::string saves = first.home() + "/.Zorvale/pers2.dat";
    const std::string savedBefore = gameflow::readText(saves);

    ProgramRun second;
    second.shareHomeOf(first);
    ASSERT_NO_FATAL_FAILURE(second.start(ZV_GAME_DIR, {}));
    EXPECT_EQ(second.wait(60), 1);
    EXPECT_NE(second.errors().find("another copy of the game is already running with the save "
                                   "folder \"" +
                                   first.home() + "/.Zorvale\""),
              std::string::npos)
        << second.errors();
    EXPECT_NE(first.log().find(kVersionLine), std::string::npos) << first.log();
    EXPECT_EQ(gameflow::readText(saves), savedBefore);

    first.requestQuit();
    EXPECT_EQ(first.wait(120), 0) << first.log();
    // Once the first copy has ended, the folder is free again (its log goes first, so that the
    // wait below reads the new copy's).
    std::remove((first.home() + "/.Zorvale/Zorvale.log").c_str());
    ProgramRun third;
    third.shareHomeOf(first);
    ASSERT_NO_FATAL_FAILURE(third.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(third.waitForLog(kVersionLine, 120)) << third.log();
    third.requestQuit();
    EXPECT_EQ(third.wait(120), 0) << third.log();
    first.expectNoSanitizerReport();
}

TEST_F(ProgramWindowTest, AQuitWhileLoadingStopsTheLoaderWithoutTheCompletionLine) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(run.waitForLog(kVersionLine, 120)) << run.log();
    run.requestQuit();
    EXPECT_EQ(run.wait(120), 0) << run.log();
    const std::string log = run.log();
    EXPECT_EQ(log.find("loading game complete."), std::string::npos) << log;
    expectInOrder(log, {kVersionLine, "Quit requested.\n", "TotalRunningTime = "});
    run.expectNoSanitizerReport();
}

// A game folder without its resource manifest or its main string table aborted on an assertion
// at the loading screen: the program now says which file is missing, on the terminal and as an
// ERROR in the log, and exits with status 1 before the first frame.
TEST_F(ProgramWindowTest, RegressionMissingManifestOrStringTableEndsWithAMessageAndStatusOne) {
    for (const char* missing : {"resources.xml", "text.xml"}) {
        SCOPED_TRACE(missing);
        // The game folder by links, with the one file left out of its properties.
        TempDir dir("program-data");
        ASSERT_TRUE(dir.made());
        for (const fs::directory_entry& entry : fs::directory_iterator(ZV_GAME_DIR)) {
            if (entry.path().filename() != "properties") {
                fs::create_symlink(entry.path(), dir.file(entry.path().filename().string()));
            }
        }
        fs::create_directories(dir.file("properties"));
        const std::string left = std::string(missing) + ".bin";
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(ZV_GAME_DIR) / "properties")) {
            if (entry.path().filename() != left) {
                fs::create_symlink(entry.path(),
                                   dir.file("properties/" + entry.path().filename().string()));
            }
        }
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start(dir.path(), {}));
        EXPECT_EQ(run.wait(120), 1) << run.log();
        const std::string file = std::string("\"properties/") + missing + "\" is missing";
        EXPECT_NE(run.errors().find("Zorvale cannot start: its data file " + file),
                  std::string::npos)
            << run.errors();
        EXPECT_NE(run.log().find("ERROR: Zav::init: the game data file " + file),
                  std::string::npos)
            << run.log();
        EXPECT_EQ(run.log().find("loading game complete."), std::string::npos) << run.log();
        run.expectNoSanitizerReport();
    }
}

} // namespace
