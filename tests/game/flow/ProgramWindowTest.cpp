// The game's program run as a process: its command line, its start-up and loading, a quit
// request (SIGTERM, which the environment takes as the window's close) at the two moments that
// matter, and its shutdown.
//
// In the sanitized build the program's own exit status must be 0 and its standard error is read
// for the sanitizers' reports: any error, and any leak that has a frame of the program in its
// stack or is a direct leak, fails the test. Software GL holds a few blocks under X11's (listed
// in lsan.supp) that the leak check reports as indirect with no usable stack (those libraries
// have no frame pointers); those alone do not fail it, which is why the leak check does not set
// the exit status here.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if !defined(ZV_PROGRAM_PATH) || !defined(ZV_GAME_DIR)
#error "the program tests run the built program (ZV_PROGRAM_PATH) in the game directory (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

// What a frame of the program shows in a sanitizer's stack: the binary, or a source file of ours.
const char* const kOurFrames[] = {"zorvale+", "/engine/", "/physics/", "/game/"};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the program in `workDir`, with a fresh home folder (the log and the save folder
// go there) and its standard output in a file.
class ProgramRun {
public:
    ProgramRun() : mHome("program-home") {}

    ~ProgramRun() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    void start(const std::string& workDir, const std::vector<std::string>& args) {
        ASSERT_TRUE(mHome.made());
        const std::string out = mHome.file("stdout.txt");
        mPid = fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            if (chdir(workDir.c_str()) != 0) {
                _exit(120);
            }
            setenv("HOME", mHome.path().c_str(), 1);
#ifdef ZV_32BIT
            // No sound device for the i386 program: under user-mode emulation its music playback
            // on the dummy device crashes about every other start (a fault still to be found);
            // these tests are about starting and stopping, which the x86-64 build checks with
            // sound too.
            setenv("SDL_AUDIODRIVER", "none", 1);
#else
            setenv("SDL_AUDIODRIVER", "dummy", 1);
#endif
            const char* lsan = std::getenv("LSAN_OPTIONS");
            const std::string lsanOptions =
                std::string(lsan != nullptr ? lsan : "") + ":exitcode=0";
            setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
            if (!freopen(out.c_str(), "w", stdout) ||
                !freopen(mHome.file("stderr.txt").c_str(), "w", stderr)) {
                _exit(121);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ZV_PROGRAM_PATH));
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(ZV_PROGRAM_PATH, argv.data());
            _exit(122);
        }
    }

    std::string log() const { return readText(mHome.file(".Zorvale/Zorvale.log")); }
    std::string output() const { return readText(mHome.file("stdout.txt")); }
    std::string errors() const { return readText(mHome.file("stderr.txt")); }

    // The sanitizers' reports that are ours: errors, direct leaks, leaks through the program.
    void expectNoSanitizerReport() const {
        const std::string text = errors();
        EXPECT_EQ(text.find("ERROR: AddressSanitizer"), std::string::npos) << text;
        EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
        EXPECT_EQ(text.find("Direct leak"), std::string::npos) << text;
        // Every leak report is a paragraph of frames; none may pass through the program.
        size_t at = 0;
        while ((at = text.find("leak of", at)) != std::string::npos) {
            const size_t end = text.find("\n\n", at);
            const std::string report = text.substr(at, end == std::string::npos ? end : end - at);
            for (const char* ours : kOurFrames) {
                EXPECT_EQ(report.find(ours), std::string::npos) << report;
            }
            at += 7;
        }
    }

    // True once the log holds `text`; false when the process ended or time ran out first.
    bool waitForLog(const std::string& text, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (log().find(text) != std::string::npos) {
                return true;
            }
            int status = 0;
            if (mPid > 0 && waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                mStatus = status;
                return log().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void requestQuit() {
        ASSERT_GT(mPid, 0);
        kill(mPid, SIGTERM);
    }

    // The exit status, or -1 when the process did not end normally within the time.
    int wait(int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (mPid > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                mStatus = status;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (mPid > 0) {
            return -1;
        }
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }

private:
    TempDir mHome;
    pid_t mPid = -1;
    int mStatus = 0;
};

// Positions of the lines in the log, in order; fails the test when one is missing.
void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t from = 0;
    for (const std::string& text : texts) {
        const size_t at = log.find(text, from);
        ASSERT_NE(at, std::string::npos) << "missing (in order): " << text << "\nlog:\n" << log;
        from = at + text.size();
    }
}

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
    expectInOrder(log, {kVersionLine, "loading game complete.\n", "STATE TRANSITION: INIT --> WORLD",
                        "TotalRunningTime = "});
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

} // namespace
