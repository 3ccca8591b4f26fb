// The game's program run as a process: its command line, its start-up and loading, a quit
// request (SIGTERM, which the environment takes as the window's close) once it runs and while it
// loads, quit signals at any moment of the start (one held by its X server included), and its
// shutdown (sanitizer reports read as ProgramProcess.h says).
#include "tests/game/flow/PrivateXServer.h"
#include "tests/game/flow/ProgramProcess.h"

#include "engine/core/DataKey.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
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

// A start ends the normal way on a quit signal when it can within its time (status 0), else by
// the signal itself.
void expectEndedByQuit(const ProgramRun& run, int signal) {
    if (WIFEXITED(run.status())) {
        EXPECT_EQ(WEXITSTATUS(run.status()), 0) << run.log();
        expectInOrder(run.log(), {"Quit requested.\n", "TotalRunningTime = "});
    } else {
        EXPECT_TRUE(WIFSIGNALED(run.status()) && WTERMSIG(run.status()) == signal)
            << "status " << run.status() << "\n"
            << run.log();
    }
}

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
    ASSERT_TRUE(third.waitForEnd(std::chrono::seconds(120))) << third.log();
    expectEndedByQuit(third, SIGTERM);
    first.expectNoSanitizerReport();
}

TEST_F(ProgramWindowTest, AQuitWhileLoadingStopsTheLoaderWithoutTheCompletionLine) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}));
    ASSERT_TRUE(run.waitForLog(kVersionLine, 120)) << run.log();
    run.requestQuit();
    ASSERT_TRUE(run.waitForEnd(std::chrono::seconds(120))) << run.log();
    const std::string log = run.log();
    EXPECT_EQ(log.find("loading game complete."), std::string::npos) << log;
    expectEndedByQuit(run, SIGTERM);
    run.expectNoSanitizerReport();
}

// The files of the save store in a save folder, each with its content, inode and change time:
// a file written again (even with the same bytes) differs.
std::map<std::string, std::string> savedFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        struct stat info;
        if (name.compare(0, 5, "pers2") != 0 || lstat(entry.path().c_str(), &info) != 0) {
            continue;
        }
        files[name] = std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) +
                      "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                      gameflow::readText(entry.path().string());
    }
    return files;
}

enum class QuitMoment {
    // The X server held from before the start: the start waits inside its first request.
    WindowHeldByTheServer,
    // During the loading, the X server held: the main loop waits inside a frame.
    LoadingHeldByTheServer,
    // During the loading.
    Loading,
};

struct QuitSignalCase {
    const char* name;
    int signal;
    QuitMoment moment;
};

// A quit signal was taken only by the main loop and a quit waited for the loader, so a start
// held by its X server (several copies on one server, a heavily loaded machine) ran on for tens
// of seconds after it; and a quit during the loading saved the store although nothing of the
// run was to be saved. Now the start ends within two seconds of the signal at any moment,
// leaving every file of the saves as it was.
TEST_F(ProgramWindowTest, RegressionAQuitSignalEndsTheStartWithinTwoSecondsTouchingNoSave) {
    const QuitSignalCase cases[] = {
        {"SIGTERM before the window, its server held", SIGTERM, QuitMoment::WindowHeldByTheServer},
        {"SIGINT before the window, its server held", SIGINT, QuitMoment::WindowHeldByTheServer},
        {"SIGTERM while loading, the server held", SIGTERM, QuitMoment::LoadingHeldByTheServer},
        {"SIGINT while loading", SIGINT, QuitMoment::Loading},
    };
    for (const QuitSignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        gameflow::PrivateXServer server;
        ASSERT_NO_FATAL_FAILURE(server.start());
        ProgramRun run;
        run.useDisplay(server.name());
        // The sanitizer's leak check at the exit is no part of the game's ending.
        const char* asan = std::getenv("ASAN_OPTIONS");
        run.setVariable("ASAN_OPTIONS",
                        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
        const std::string folder = run.home() + "/.Zorvale";
        ASSERT_TRUE(fs::create_directories(folder));
        {
            Tesk::LinuxPersistenceLayer store(folder, Tesk::getBuildDataKey());
            store.setString("kept", "as it was", false);
            ASSERT_TRUE(store.save());
        }
        const std::map<std::string, std::string> before = savedFiles(folder);
        ASSERT_EQ(before.size(), 2u);

        if (c.moment == QuitMoment::WindowHeldByTheServer) {
            server.hold();
        }
        ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}));
        if (c.moment == QuitMoment::WindowHeldByTheServer) {
            // The start writes it just before it turns to the X server.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!fs::exists(folder + "/LastRun.txt") &&
                   !run.waitForEnd(std::chrono::milliseconds(0)) &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(fs::exists(folder + "/LastRun.txt")) << run.errors();
            ASSERT_GT(run.pid(), 0) << run.errors();
        } else {
            ASSERT_TRUE(run.waitForLog(kVersionLine, 120)) << run.log() << run.errors();
            if (c.moment == QuitMoment::LoadingHeldByTheServer) {
                server.hold();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_NO_FATAL_FAILURE(run.sendSignal(c.signal));
        const auto sent = std::chrono::steady_clock::now();
        const bool ended = run.waitForEnd(std::chrono::seconds(2));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        EXPECT_TRUE(ended) << "still running " << took.count() << " ms after the signal\n"
                           << run.log();
        server.resume();
        if (!ended) {
            continue;
        }
        if (c.moment == QuitMoment::Loading) {
            expectEndedByQuit(run, c.signal);
            run.expectNoSanitizerReport();
        } else {
            // The main thread waits on the server: only the signal can end the process.
            EXPECT_TRUE(WIFSIGNALED(run.status()) && WTERMSIG(run.status()) == c.signal)
                << "status " << run.status() << "\n"
                << run.log();
        }
        EXPECT_EQ(run.log().find("loading game complete."), std::string::npos) << run.log();
        EXPECT_EQ(savedFiles(folder), before) << run.log();
    }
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
        EXPECT_NE(run.log().find("ERROR: Zav::init: the game data file " + file), std::string::npos)
            << run.log();
        EXPECT_EQ(run.log().find("loading game complete."), std::string::npos) << run.log();
        run.expectNoSanitizerReport();
    }
}

} // namespace
