// The game's program run as a child process for the program tests: its command line and working
// folder, a fresh home folder (its log and save folder go there), its standard output and error in
// files, a wait for a log line, a quit request (SIGTERM, which the environment takes as the
// window's close) or any other signal, and its exit or wait status.
//
// In the sanitized build the program's own exit status must be 0 and its standard error is read
// for the sanitizers' reports: any error, and any leak that has a frame of the program in its
// stack or is a direct leak, fails the test. Software GL holds a few blocks under X11's (listed
// in lsan.supp) that the leak check reports as indirect with no usable stack (those libraries
// have no frame pointers); those alone do not fail it, which is why the leak check does not set
// the exit status here.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if !defined(ZV_PROGRAM_PATH) || !defined(ZV_GAME_DIR)
#error "the program tests need the built program (ZV_PROGRAM_PATH) and game folder (ZV_GAME_DIR)"
#endif

namespace gameflow {

// What a frame of the program shows in a sanitizer's stack: the binary, or a source file of ours.
const char* const kOurFrames[] = {"zorvale+", "/engine/", "/physics/", "/game/"};

inline std::string readText(const std::string& path) {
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

    // `unset`: names of environment variables the program starts without.
    void start(const std::string& workDir, const std::vector<std::string>& args,
               const std::vector<std::string>& unset = {}) {
        ASSERT_TRUE(mHome.made());
        const std::string out = mHome.file("stdout.txt");
        mPid = fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            if (chdir(workDir.c_str()) != 0) {
                _exit(120);
            }
            setenv("HOME", (mSharedHome.empty() ? mHome.path() : mSharedHome).c_str(), 1);
            if (!mDisplay.empty()) {
                setenv("DISPLAY", mDisplay.c_str(), 1);
            }
            for (const std::string& name : unset) {
                unsetenv(name.c_str());
            }
            for (const auto& variable : mVariables) {
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
            }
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

    // The process, while it runs.
    pid_t pid() const {
        return mPid;
    }

    // The home folder the program runs with.
    const std::string& home() const {
        return mSharedHome.empty() ? mHome.path() : mSharedHome;
    }
    // Runs the program with another run's home folder (and so its save folder and log); the
    // standard output and error stay this run's own.
    void shareHomeOf(const ProgramRun& other) {
        mSharedHome = other.home();
    }
    // Runs the program on the X display `display` instead of the test's own.
    void useDisplay(const std::string& display) {
        mDisplay = display;
    }
    // Runs the program with the environment variable `name` set to `value` (set before start).
    void setVariable(const std::string& name, const std::string& value) {
        mVariables.emplace_back(name, value);
    }
    std::string log() const {
        return readText(home() + "/.Zorvale/Zorvale.log");
    }
    std::string output() const {
        return readText(mHome.file("stdout.txt"));
    }
    std::string errors() const {
        return readText(mHome.file("stderr.txt"));
    }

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
    void sendSignal(int signal) {
        ASSERT_GT(mPid, 0);
        kill(mPid, signal);
    }

    // True once the process has ended, within `limit`; its wait status is then status().
    bool waitForEnd(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (mPid > 0 && waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                mStatus = status;
            }
            if (mPid <= 0 || std::chrono::steady_clock::now() >= end) {
                return mPid <= 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    int status() const {
        return mStatus;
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
    std::string mSharedHome;
    std::string mDisplay;
    std::vector<std::pair<std::string, std::string>> mVariables;
    pid_t mPid = -1;
    int mStatus = 0;
};

// Positions of the lines in the log, in order; fails the test when one is missing.
inline void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t from = 0;
    for (const std::string& text : texts) {
        const size_t at = log.find(text, from);
        ASSERT_NE(at, std::string::npos) << "missing (in order): " << text << "\nlog:\n" << log;
        from = at + text.size();
    }
}

} // namespace gameflow
