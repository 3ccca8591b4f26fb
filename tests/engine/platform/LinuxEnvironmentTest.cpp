#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/Game.h"
#include "engine/core/Graphics.h"
#include "engine/core/Keyboard.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/core/MouseListener.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/core/Resource.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxManyMouse.h"
#include "engine/platform/ThreadName.h"
#include "support/InChild.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "support/TestAssert.h"

#include <SDL.h>
#include <gtest/gtest.h>

// After the engine headers: <linux/input.h> defines KEY_* macros.
#include "InputEventRecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/input.h>
#include <map>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Tesk::Environment;
using Tesk::KeyboardListener;
using Tesk::LinuxEnvironment;
using Tesk::LinuxManyMouse;
using Tesk::Mouse;

namespace {

const unsigned char kKey[24] = {1, 2, 3};

// A demo game: records what the environment asks of it, in order, and runs a script of actions
// by tick number. It registers its listeners when loading completes, as the real game does.
class DemoGame : public Tesk::Game, public KeyboardListener, public Tesk::MouseListener {
public:
    void init() override { calls.push_back("init"); }
    void drawSplash(Tesk::Graphics*) override { calls.push_back("drawSplash"); }
    void initSystems() override { calls.push_back("initSystems"); }
    void load() override {
        loadThread = std::this_thread::get_id();
        calls.push_back("load");
        if (onLoad) {
            onLoad();
        }
        loadReturned = true;
    }
    void loadComplete() override {
        calls.push_back("loadComplete");
        ticksAtLoadComplete = ticks;
        Environment* env = Environment::instance();
        env->getKeyboard(0)->addListener(this);
        env->getMouse(0)->addListener(this);
        if (Environment::instance()->getMouse(1)->isConnected()) {
            env->getMouse(1)->addListener(this);
        }
    }
    void update() override {
        ++ticks;
        ++ticksSinceDraw;
        tickTimes.push_back(Environment::instance()->getTime());
        tickWallTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        auto it = script.find(ticks);
        if (it != script.end()) {
            it->second();
        }
        if (afterLoad && ticksAtLoadComplete >= 0) {
            const std::function<void()> once = std::move(afterLoad);
            afterLoad = nullptr;
            once();
        }
        // A step waits for what the previous one caused, not for a tick number: a loaded machine
        // may run several ticks in one pass, before the events pushed earlier are read.
        while (ticksAtLoadComplete >= 0 && !steps.empty() && steps.front().first()) {
            const std::function<void()> action = std::move(steps.front().second);
            steps.erase(steps.begin());
            action();
        }
        if (ticks >= quitAtTick || (quitWhen && quitWhen())) {
            Environment::instance()->quit();
        }
    }
    void frameUpdate(float elapsed) override { frameUpdates.push_back(elapsed); }
    void draw(Tesk::Graphics*) override {
        ticksPerDraw.push_back(ticksSinceDraw);
        ticksSinceDraw = 0;
        ++draws;
    }
    void resize(int ow, int oh, int nw, int nh) override {
        calls.push_back("resize " + std::to_string(ow) + "x" + std::to_string(oh) + " " +
                        std::to_string(nw) + "x" + std::to_string(nh));
    }
    void fullScreenToggled(bool windowed) override {
        calls.push_back(std::string("fullScreenToggled ") + (windowed ? "1" : "0"));
    }
    void quit() override {
        calls.push_back("quit");
        loadReturnedAtQuit = loadReturned.load();
        if (onQuit) {
            onQuit();
        }
    }
    void mouseConnected(int id) override { calls.push_back("connected " + std::to_string(id)); }
    void mouseDisconnected(int id) override {
        calls.push_back("disconnected " + std::to_string(id));
    }
    void mute() override {}
    void unmute() override {}

    void keyUp(unsigned int c, int code, int mods) override { key("up", c, code, mods); }
    void keyDown(unsigned int c, int code, int mods) override { key("down", c, code, mods); }
    void mouseMove(Mouse* m) override {
        input.push_back("move " + std::to_string(m->getIndex()) + " " +
                        std::to_string(static_cast<int>(m->getPosition().x)) + "," +
                        std::to_string(static_cast<int>(m->getPosition().y)));
    }
    void mouseButtonDown(Mouse* m, int b, int n) override {
        input.push_back("down " + std::to_string(m->getIndex()) + " " + std::to_string(b) + " " +
                        std::to_string(n));
    }
    void mouseButtonUp(Mouse* m, int b) override {
        input.push_back("up " + std::to_string(m->getIndex()) + " " + std::to_string(b));
    }
    void mouseWheel(Mouse* m, int d) override {
        input.push_back("wheel " + std::to_string(m->getIndex()) + " " + std::to_string(d));
    }
    void mouseEnter(Mouse* m) override {
        input.push_back("enter " + std::to_string(m->getIndex()));
    }
    void mouseLeave(Mouse* m) override {
        input.push_back("leave " + std::to_string(m->getIndex()));
    }

    std::vector<std::string> calls;
    std::vector<std::string> input;
    std::map<int, std::function<void()>> script;
    std::function<void()> onLoad;
    // Runs once, on the first tick after loadComplete (the listeners are registered by then).
    std::function<void()> afterLoad;
    std::function<void()> onQuit;
    // Checked after every tick besides quitAtTick.
    std::function<bool()> quitWhen;
    // Run in order after loading, each on the first tick on which its condition holds.
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    int quitAtTick = 1000000;
    std::atomic<int> ticks{0}; // the loader thread may wait for it
    int ticksSinceDraw = 0;
    int ticksAtLoadComplete = -1;
    std::vector<int> ticksPerDraw;
    std::vector<float> frameUpdates;
    std::vector<float> tickTimes;      // on the game clock
    std::vector<double> tickWallTimes; // on the machine's clock, in seconds
    std::thread::id loadThread;
    std::atomic<bool> loadReturned{false};
    bool loadReturnedAtQuit = false;
    // Frames drawn so far, readable from the loader thread.
    std::atomic<int> draws{0};

private:
    void key(const char* what, unsigned int c, int code, int mods) {
        input.push_back(std::string("key") + what + " " + std::to_string(c) + " " +
                        std::to_string(code) + " " + std::to_string(mods));
    }
};

void pushKey(bool down, SDLKey sym, Uint16 unicode, int mod) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    event.key.keysym.mod = static_cast<SDLMod>(mod);
    SDL_PushEvent(&event);
}

void pushButton(bool down, Uint8 button) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void pushMotion(Uint16 x, Uint16 y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void pushActive(bool gain, Uint8 state) {
    SDL_Event event = {};
    event.type = SDL_ACTIVEEVENT;
    event.active.gain = gain ? 1 : 0;
    event.active.state = state;
    SDL_PushEvent(&event);
}

// Each test runs with its own HOME and working directory (the game directory) and puts back the
// variables it touches.
class LinuxEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTemp.made());
        mRoot = mTemp.path();
        mHome = mRoot + "/home";
        mGameDir = mRoot + "/game";
        mkdir(mHome.c_str(), 0755);
        mkdir(mGameDir.c_str(), 0755);
        mkdir((mGameDir + "/properties").c_str(), 0755);
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        mOldCwd = cwd;
        ASSERT_EQ(0, chdir(mGameDir.c_str()));
        for (const char* name : {"HOME", "PATH", "SDL_AUDIODRIVER", "ZV_TEST_A", "ZV_TEST_B",
                                 "LANG", "LC_ALL", "LC_MESSAGES", "DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* value = std::getenv(name);
            mSavedEnv.emplace_back(name, value ? std::make_pair(true, std::string(value))
                                               : std::make_pair(false, std::string()));
        }
        setenv("HOME", mHome.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The built-in configuration: windowed, so tests do not switch the screen mode.
        writeBuiltInConfig("<config><param name=\"fullscreen\" value=\"false\"/></config>");
    }
    void TearDown() override {
        mEnvironment.reset();
        for (const auto& saved : mSavedEnv) {
            if (saved.second.first) {
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            } else {
                unsetenv(saved.first.c_str());
            }
        }
        ASSERT_EQ(0, chdir(mOldCwd.c_str()));
    }

    void writeBuiltInConfig(const std::string& text) {
        writeFile(mGameDir + "/properties/config.txt", text);
    }
    void writeUserConfig(const std::string& text) {
        mkdir((mHome + "/.Zorvale").c_str(), 0700);
        writeFile(mHome + "/.Zorvale/config.txt", text);
    }
    LinuxEnvironment& environment() {
        if (!mEnvironment) {
            mEnvironment.reset(new LinuxEnvironment());
        }
        return *mEnvironment;
    }
    void init() {
        ASSERT_TRUE(environment().init(&mGame, 800, 600, "Zorvale", kKey))
            << environment().getStartProblem();
    }
    std::string logText() const { return readBytes(mHome + "/.Zorvale/Zorvale.log"); }
    // The log's lines without their "[t=...] " prefixes.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream in(logText());
        for (std::string line; std::getline(in, line);) {
            const size_t end = line.find("] ");
            lines.push_back(line.compare(0, 3, "[t=") == 0 && end != std::string::npos
                                ? line.substr(end + 2)
                                : line);
        }
        return lines;
    }
    int countLog(const std::string& needle) const {
        int count = 0;
        for (const std::string& line : logLines()) {
            count += line.find(needle) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Whether `expected` occurs in `all` in this order (other entries may lie between).
    static bool inOrder(const std::vector<std::string>& all,
                        const std::vector<std::string>& expected) {
        size_t next = 0;
        for (const std::string& entry : all) {
            if (next < expected.size() && entry == expected[next]) {
                ++next;
            }
        }
        return next == expected.size();
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }

    TempDir mTemp{"env"};
    std::string mRoot, mHome, mGameDir, mOldCwd;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSavedEnv;
    DemoGame mGame;
    std::unique_ptr<LinuxEnvironment> mEnvironment;
};

} // namespace

TEST_F(LinuxEnvironmentTest, StartUpRunAndShutdownHappenInOrder) {
    // The loader waits for the loop's ticks: they can only come while it runs on a thread of its
    // own. The wait is bounded, so a loader on the main thread fails the test instead of hanging.
    mGame.onLoad = [this] {
        for (int i = 0; i < 6000 && mGame.ticks.load() < 2; ++i) {
            SDL_Delay(10);
        }
    };
    mGame.quitAtTick = 40;
    init();
    LinuxEnvironment& env = environment();
    EXPECT_EQ(&env, Environment::instance());
    EXPECT_EQ(50, env.getUpdatesPerSecond());
    EXPECT_FALSE(env.isFullScreen());
    EXPECT_EQ(800, env.getGraphics()->getWidth());
    env.run();
    env.destroy();

    EXPECT_TRUE(inOrder(mGame.calls, {"connected 0", "resize 800x600 800x600", "init", "drawSplash",
                                      "initSystems", "loadComplete", "quit"}))
        << joined(mGame.calls);
    EXPECT_EQ(1, std::count(mGame.calls.begin(), mGame.calls.end(), "loadComplete"));
    EXPECT_EQ(1, std::count(mGame.calls.begin(), mGame.calls.end(), "connected 0"));
    // The loader ran on its own thread while the loop was already ticking.
    EXPECT_NE(std::this_thread::get_id(), mGame.loadThread);
    EXPECT_GE(mGame.ticksAtLoadComplete, 2);
    EXPECT_TRUE(mGame.loadReturnedAtQuit);
    // The first frame update is skipped: one fewer than frames drawn.
    EXPECT_EQ(mGame.ticksPerDraw.size(), mGame.frameUpdates.size() + 1);

    struct stat info;
    ASSERT_EQ(0, stat((mHome + "/.Zorvale").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ("gamedir=" + mGameDir + "\n", readBytes(mHome + "/.Zorvale/LastRun.txt"));
    const std::vector<std::string> lines = logLines();
    EXPECT_TRUE(
        inOrder(lines, {"No supported language found for locale C.UTF-8.", "Primary language: en"}))
        << joined(lines);
    // The log is closed before the network interface goes, so its thread's exit line is
    // written to no stream.
    EXPECT_EQ(0, countLog("Network thread exiting.")) << joined(lines);
    EXPECT_EQ(0, countLog("Secondary language"));
    EXPECT_EQ(1, countLog("InhibitGnomeScreensaver destructor: killing child process"));
}

// The start-up benchmark and a profile of the process find the game's threads by name.
TEST_F(LinuxEnvironmentTest, TheLoaderAndTheNetworkWorkerCarryTheirNames) {
    std::vector<std::string> names;
    mGame.onLoad = [&names] {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        char own[16] = {};
        pthread_getname_np(pthread_self(), own, sizeof own);
        names.push_back(std::string("loader is ") + own);
    };
    mGame.quitAtTick = 3;
    init();
    environment().run();
    const auto has = [&names](const std::string& name) {
        return std::count(names.begin(), names.end(), name) == 1;
    };
    EXPECT_TRUE(has(std::string("loader is ") + Tesk::LOADER_THREAD_NAME)) << joined(names);
    EXPECT_TRUE(has(Tesk::LOADER_THREAD_NAME)) << joined(names);
    EXPECT_TRUE(has(Tesk::NETWORK_THREAD_NAME)) << joined(names);
}

TEST_F(LinuxEnvironmentTest, QuitBeforeLoadingEndsSkipsLoadComplete) {
    mGame.onLoad = [] {
        while (!Environment::instance()->isQuitting()) {
            SDL_Delay(5);
        }
    };
    mGame.quitAtTick = 3;
    init();
    environment().run();
    EXPECT_EQ(0, std::count(mGame.calls.begin(), mGame.calls.end(), "loadComplete"));
    EXPECT_EQ("quit", mGame.calls.back());
    EXPECT_TRUE(mGame.loadReturnedAtQuit);
}

TEST_F(LinuxEnvironmentTest, ConfigurationParametersAndEnvironmentVariables) {
    setenv("ZV_TEST_A", "kept", 1);
    setenv("ZV_TEST_B", "old", 1);
    writeUserConfig("<config>\n"
                    "<param name=\"language\" value=\"de, fr\"/>\n"
                    "<param name=\"screen_width\" value=\"1024\"/>\n"
                    "<param name=\"fullscreen\" value=\"false\"/>\n"
                    "<param name=\"ui_inset\" value=\" -12px\"/>\n"
                    "<param name=\"sound_mute\" value=\"true\"/>\n"
                    "<env name=\"ZV_TEST_A\" value=\"new\"/>\n"
                    "<env name=\"ZV_TEST_B\" value=\"new\" overwrite=\"true\"/>\n"
                    "<env name=\"SDL_AUDIODRIVER\" value=\"AUTO\" overwrite=\"1\"/>\n"
                    "<bogus/>\n"
                    "</config>\n");
    init();
    LinuxEnvironment& env = environment();
    EXPECT_EQ("de", env.getPrimaryLanguage());
    EXPECT_EQ("fr", env.getSecondaryLanguage());
    // A width without a height: the requested size.
    EXPECT_EQ(800, static_cast<Tesk::Graphics*>(env.getGraphics())->getWidth());
    EXPECT_EQ(-12, env.getUiInset());
    EXPECT_TRUE(env.isMuted());
    EXPECT_STREQ("kept", std::getenv("ZV_TEST_A"));
    EXPECT_STREQ("new", std::getenv("ZV_TEST_B"));
    EXPECT_EQ(nullptr, std::getenv("SDL_AUDIODRIVER"));
    env.destroy();
    EXPECT_EQ(1, countLog("Unrecognized tag (bogus) in configuration ignored!"));
    EXPECT_EQ(1, countLog("Primary language: de"));
    EXPECT_EQ(1, countLog("Secondary language: fr"));
}

TEST_F(LinuxEnvironmentTest, ConfigurationWithAnotherRootIsIgnored) {
    writeUserConfig("<settings><param name=\"ui_inset\" value=\"5\"/></settings>");
    init();
    int inset = 99;
    EXPECT_FALSE(environment().getIntParam("ui_inset", inset));
    EXPECT_EQ(99, inset);
    EXPECT_EQ(0, environment().getUiInset());
    // The built-in configuration was not read either: the user's file took its place.
    EXPECT_TRUE(environment().isFullScreen());
}

// Only the exact text "false" asks for a window.
TEST_F(LinuxEnvironmentTest, FullScreenUnlessTheValueIsExactlyFalse) {
    writeUserConfig("<config><param name=\"fullscreen\" value=\"False\"/></config>");
    init();
    EXPECT_TRUE(environment().isFullScreen());
}

TEST_F(LinuxEnvironmentTest, MalformedConfigurationKeepsTheDefaults) {
    writeUserConfig("<config><param name=\"ui_inset\" value=\"5\"></config");
    init();
    EXPECT_EQ(0, environment().getUiInset());
}

// A configuration whose last byte is a UTF-8 lead byte made TinyXML read past the text
// (long enough to live in its own heap block, where AddressSanitizer sees the overrun).
TEST_F(LinuxEnvironmentTest, RegressionUtf8LeadByteAtTheEndOfTheConfiguration) {
    writeUserConfig("\xEF\xBB\xBF<config><param name=\"ui_inset\" value=\"5\xE5");
    init();
    EXPECT_EQ(0, environment().getUiInset());
}

// An oversized user file is refused with a log line instead of read whole into memory; the
// built-in configuration (windowed) takes its place, and an oversized built-in one gives none.
TEST_F(LinuxEnvironmentTest, RegressionOversizedConfigurationIsRefusedUnread) {
    const std::string padding(LinuxEnvironment::MAX_CONFIG_BYTES, ' ');
    writeUserConfig("<config><param name=\"ui_inset\" value=\"5\"/></config>" + padding);
    init();
    EXPECT_EQ(0, environment().getUiInset());
    EXPECT_FALSE(environment().isFullScreen());
    EXPECT_EQ(1, countLog("config.txt\" is larger than 1048576 bytes; ignored")) << logText();
    environment().destroy();
    mEnvironment.reset();

    std::remove((mHome + "/.Zorvale/config.txt").c_str());
    writeBuiltInConfig("<config><param name=\"fullscreen\" value=\"false\"/>"
                       "<param name=\"ui_inset\" value=\"5\"/></config>" +
                       padding);
    init();
    EXPECT_EQ(0, environment().getUiInset());
    EXPECT_EQ(1, countLog("ERROR: \"properties/config.txt\" is larger than 1048576 bytes"))
        << logText();
}

TEST_F(LinuxEnvironmentTest, IntegerParametersReadLikeStrtolAndSaturate) {
    writeUserConfig("<config>"
                    "<param name=\"a\" value=\"  +42x\"/><param name=\"b\" value=\"abc\"/>"
                    "<param name=\"c\" value=\"99999999999999999999\"/>"
                    "<param name=\"d\" value=\"-99999999999999999999\"/>"
                    "<param name=\"fullscreen\" value=\"false\"/></config>");
    init();
    const struct {
        const char* name;
        int value;
    } cases[] = {{"a", 42}, {"b", 0}, {"c", 2147483647}, {"d", -2147483647 - 1}};
    for (const auto& c : cases) {
        int value = -5;
        EXPECT_TRUE(environment().getIntParam(c.name, value));
        EXPECT_EQ(c.value, value) << c.name;
    }
}

TEST_F(LinuxEnvironmentTest, UnwritableHomeLogsToStandardErrorAndGoesOn) {
    writeFile(mRoot + "/plainfile", "x");
    setenv("HOME", (mRoot + "/plainfile").c_str(), 1);
    testing::internal::CaptureStderr();
    init();
    environment().destroy();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              err.find("Couldn't create directory \"" + mRoot + "/plainfile/.Zorvale\"!"))
        << err;
}

// Where the game cannot prove that it is alone on the save folder (another copy holds its lock,
// or the lock cannot be taken at all), init returns false with the reason for the player before
// it touches anything there: the other copy's log, its saves and "LastRun.txt" stay as they
// were. The held lock used to end the process from inside the platform, and a lock that could
// not be taken let the game run with one warning in the log it had just truncated. destroy
// then takes down what init made, and once the obstacle is gone the game starts there.
TEST_F(LinuxEnvironmentTest, RegressionASaveFolderNotProvedFreeIsLeftUntouched) {
    const std::string folder = mHome + "/.Zorvale";
    const std::string lockPath = folder + "/" + Tesk::SaveFolderLock::FILE_NAME;
    struct Case {
        const char* name;
        bool heldElsewhere; // else a folder stands where the lock file goes
        const char* problem;
    } cases[] = {
        {"held by another copy", true,
         "another copy of the game is already running with the save folder"},
        {"a folder in the way", false,
         "cannot make sure that no other copy of the game is using the save folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        mkdir(folder.c_str(), 0700);
        writeFile(folder + "/Zorvale.log", "the other copy's log\n");
        writeFile(folder + "/pers2.dat", "the other copy's saves");
        std::unique_ptr<Tesk::SaveFolderLock> other;
        if (c.heldElsewhere) {
            other = std::make_unique<Tesk::SaveFolderLock>();
            std::string reason;
            ASSERT_EQ(other->acquire(folder, reason), Tesk::SaveFolderLock::TAKEN) << reason;
        } else {
            mkdir(lockPath.c_str(), 0700);
        }
        EXPECT_FALSE(environment().init(&mGame, 800, 600, "Zorvale", kKey));
        const std::string problem = environment().getStartProblem();
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find("\"" + folder + "\""), std::string::npos) << problem;
        EXPECT_EQ(environment().getPersistenceLayer(), nullptr);
        environment().destroy();
        EXPECT_EQ(readBytes(folder + "/Zorvale.log"), "the other copy's log\n");
        EXPECT_EQ(readBytes(folder + "/pers2.dat"), "the other copy's saves");
        EXPECT_FALSE(std::filesystem::exists(folder + "/LastRun.txt"));

        other.reset();
        std::filesystem::remove_all(lockPath);
        init();
        EXPECT_TRUE(environment().getStartProblem().empty());
        environment().destroy();
    }
}

// Without a display SDL cannot start. The platform used to end the process there with exit(1),
// past main's unwinding (the environment, the save folder's lock and the game object were never
// taken down). init now returns false with the reason for the player, as for a held save
// folder; destroy takes down what init made, and with the display back the game starts.
TEST_F(LinuxEnvironmentTest, RegressionNoDisplayIsAStartProblemNotAnExit) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "the window tests run on an X display";
    const std::string keptDisplay = display;
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(environment().init(&mGame, 800, 600, "Zorvale", kKey));
    const std::string problem = environment().getStartProblem();
    EXPECT_NE(problem.find("cannot open a window: no X display (DISPLAY is not set)"),
              std::string::npos)
        << problem;
    EXPECT_EQ(environment().getPersistenceLayer(), nullptr);
    environment().destroy();
    EXPECT_EQ(countLog("ERROR: SDL_Init() failed: no X display (DISPLAY is not set)"), 1)
        << logText();

    setenv("DISPLAY", keptDisplay.c_str(), 1);
    init();
    EXPECT_TRUE(environment().getStartProblem().empty());
    EXPECT_NE(environment().getPersistenceLayer(), nullptr);
    environment().destroy();
}

// Links planted in the save folder where the game writes (the log, "LastRun.txt" and the save
// store's temporary files) pointed the writes at files outside: all four were overwritten, and
// the renames then left "pers2.dat" and "pers2.sum" as links to outside. Every file is now made
// fresh in the folder, and under umask 000 it is still the user's own (0600, not 0666).
TEST_F(LinuxEnvironmentTest, RegressionLinksInTheSaveFolderAreNeverWrittenThrough) {
    const std::string folder = mHome + "/.Zorvale";
    const std::string outside = mRoot + "/outside";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    const char* names[] = {"Zorvale.log", "LastRun.txt", "pers2.dat.tmp", "pers2.sum.tmp"};
    for (const char* name : names) {
        writeFile(outside + "/" + name, std::string("outside ") + name);
        ASSERT_EQ(symlink((outside + "/" + name).c_str(), (folder + "/" + name).c_str()), 0);
    }
    const mode_t umaskBefore = umask(0);
    init();
    Tesk::PersistenceLayer* store = environment().getPersistenceLayer();
    ASSERT_NE(store, nullptr);
    store->setString("k", "saved", true);
    environment().destroy();
    umask(umaskBefore);

    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(outside + "/" + name), std::string("outside ") + name);
    }
    for (const char* name : {"Zorvale.log", "LastRun.txt", "pers2.dat", "pers2.sum"}) {
        SCOPED_TRACE(name);
        struct stat info;
        ASSERT_EQ(lstat((folder + "/" + name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    for (const char* name : {"pers2.dat.tmp", "pers2.sum.tmp"}) {
        struct stat info;
        EXPECT_NE(lstat((folder + "/" + name).c_str(), &info), 0) << name;
    }
    EXPECT_NE(logText().find("Saving persistent data..."), std::string::npos);
    EXPECT_EQ(readBytes(folder + "/LastRun.txt").compare(0, 8, "gamedir="), 0);
    init();
    EXPECT_EQ(environment().getPersistenceLayer()->getString("k"), "saved");
    environment().destroy();
}

// A named pipe at "config.txt" of the save folder held the start before its first frame (the
// file was opened to wait for a writer), and the quit signals, held and polled, could not end it.
// Nothing of the save folder is opened to wait now: a configuration that is no file is ignored
// with a line, the files the game writes replace what stands there, a save that is no file is set
// aside; a lock file that is none still keeps the game from starting. Each start runs in a child
// with a time limit, so that a hold fails the test instead of the run.
TEST_F(LinuxEnvironmentTest, RegressionPipesInTheSaveFolderNeverHoldTheStart) {
    const std::string folder = mHome + "/.Zorvale";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    writeBuiltInConfig("<config><param name=\"fullscreen\" value=\"false\"/>"
                       "<param name=\"ui_inset\" value=\"7\"/></config>");
    for (const char* name :
         {"config.txt", "Zorvale.log", "LastRun.txt", "pers2.dat", "pers2.sum", "pers2.offer"}) {
        ASSERT_EQ(mkfifo((folder + "/" + name).c_str(), 0600), 0) << name;
    }
    EXPECT_TRUE(finishesInChild(120, [&] {
        init();
        // The built-in configuration took the place of the pipe.
        EXPECT_EQ(7, environment().getUiInset());
        EXPECT_EQ(1, countLog("WARNING: \"" + folder + "/config.txt\" is not a file; ignored"))
            << logText();
        environment().getPersistenceLayer()->setString("k", "saved", true);
    }));
    struct stat info;
    ASSERT_EQ(lstat((folder + "/pers2.dat.bad").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    for (const char* name : {"Zorvale.log", "LastRun.txt", "pers2.dat", "pers2.sum"}) {
        ASSERT_EQ(lstat((folder + "/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }

    ASSERT_EQ(unlink((folder + "/Zorvale.lock").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/Zorvale.lock").c_str(), 0600), 0);
    EXPECT_TRUE(finishesInChild(120, [&] {
        EXPECT_FALSE(environment().init(&mGame, 800, 600, "Zorvale", kKey));
        EXPECT_NE(environment().getStartProblem().find("Zorvale.lock"), std::string::npos);
    }));
}

TEST_F(LinuxEnvironmentTest, LanguageChoice) {
    const struct {
        const char* list;
        const char* locale;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {"de, fr", "C", "de", "fr"},
        {"auto", "pt_BR.UTF-8", "en", ""},
        {"fr auto", "de_DE.UTF-8", "fr", "de"},
        {"auto", nullptr, "en", ""},
        {"", "C", "", ""},
        {"nl,,auto", "it_IT", "nl", "it"},
    };
    for (const auto& c : cases) {
        std::string primary = "x", secondary = "y";
        LinuxEnvironment::chooseLanguages(c.list, c.locale, primary, secondary);
        EXPECT_EQ(c.primary, primary) << c.list;
        EXPECT_EQ(c.secondary, secondary) << c.list;
    }
}

// The events go out once the listeners are registered, and the loop quits only after the last
// of them arrived: with a fixed push tick and quit tick, a hiccup of a few ticks (slow first
// frame, a loaded machine; the stall at tick 1 stands for one) let the loader finish too late or
// ran push and quit in the same frame, so the loop ended before it polled the events.
TEST_F(LinuxEnvironmentTest, PushedEventsBecomeKeyCodesModifiersAndMouseCalls) {
    mGame.script[1] = [] { SDL_Delay(200); };
    mGame.afterLoad = [] {
        pushKey(true, SDLK_F12, 0, KMOD_NONE);
        pushKey(true, SDLK_a, 'A', KMOD_LSHIFT | KMOD_CAPS);
        pushKey(false, SDLK_a, 0, KMOD_LSHIFT);
        pushKey(true, SDLK_RCTRL, 0, KMOD_RCTRL | KMOD_NUM);
        pushKey(true, SDLK_PAGEUP, 0, KMOD_META);
        pushKey(true, SDLK_BACKSPACE, 8, KMOD_NONE);
        pushMotion(400, 300);
        pushButton(true, SDL_BUTTON_LEFT);
        pushButton(false, SDL_BUTTON_LEFT);
        pushButton(true, SDL_BUTTON_RIGHT);
        pushButton(true, SDL_BUTTON_WHEELUP);
        pushButton(false, SDL_BUTTON_WHEELUP);
        pushButton(true, SDL_BUTTON_WHEELDOWN);
        pushButton(true, 7);
        pushButton(false, 7);
    };
    mGame.quitWhen = [this] {
        return std::find(mGame.input.begin(), mGame.input.end(), "up 0 255") != mGame.input.end();
    };
    mGame.quitAtTick = 3000; // a bound, should the last event never come
    init();
    environment().run();
    // The X server's own pointer may enter the window (and move in it) at any time, depending on
    // the screen size and where the pointer sits: the order checked is that of the pushed
    // events, and the mouse entered some time before the pushed motion.
    const std::vector<std::string> expected = {
        "keydown 0 -230 0", "keydown 65 -1 34", "keyup 0 -1 2",   "keydown 0 -252 20",
        "keydown 0 -1 8",   "keydown 0 -256 0", "move 0 400,300", "down 0 0 1",
        "up 0 0",           "down 0 2 1",       "wheel 0 1",      "wheel 0 -1",
        "down 0 255 1",     "up 0 255",
    };
    EXPECT_TRUE(inOrder(mGame.input, expected)) << joined(mGame.input);
    EXPECT_TRUE(inOrder(mGame.input, {"enter 0", "move 0 400,300"})) << joined(mGame.input);
    EXPECT_EQ(2, std::count_if(mGame.input.begin(), mGame.input.end(),
                               [](const std::string& s) { return s.compare(0, 5, "wheel") == 0; }));
}

TEST_F(LinuxEnvironmentTest, AltShortcutsActAndStillReachTheKeyboard) {
    const auto keysSeen = [this](size_t n) {
        return [this, n] {
            return std::count_if(mGame.input.begin(), mGame.input.end(), [](const std::string& e) {
                       return e.rfind("keydown", 0) == 0;
                   }) >= static_cast<long>(n);
        };
    };
    mGame.steps.push_back({[] { return true; },
                           [] {
                               pushKey(true, SDLK_m, 'm', KMOD_LALT);
                               pushKey(true, SDLK_d, 'd', KMOD_RALT | KMOD_CAPS);
                           }});
    mGame.steps.push_back(
        {keysSeen(2), [this] {
             EXPECT_TRUE(environment().isMuted());
             EXPECT_TRUE(environment().isFreeCameraMode());
             pushKey(true, SDLK_m, 'M', KMOD_LALT | KMOD_CAPS | KMOD_NUM); // unmutes
             pushKey(true, SDLK_m, 'm', KMOD_LALT | KMOD_LCTRL);           // nothing special
         }});
    mGame.steps.push_back({keysSeen(4), [this] {
                               EXPECT_FALSE(environment().isMuted());
                               environment().disableFullScreenToggle();
                               pushKey(true, SDLK_RETURN, 13, KMOD_LALT); // toggling disabled
                           }});
    mGame.steps.push_back({keysSeen(5), [this] {
                               EXPECT_FALSE(environment().isFullScreen());
                               environment().enableFullScreenToggle();
                               pushKey(true, SDLK_F4, 0, KMOD_LALT);
                           }});
    mGame.quitAtTick = 3000; // a bound, should Alt+F4 never arrive
    init();
    environment().run(); // Alt+F4 ends it
    EXPECT_TRUE(inOrder(mGame.input, {"keydown 109 -1 1", "keydown 100 -1 33", "keydown 77 -1 49",
                                      "keydown 109 -1 5", "keydown 0 -254 1", "keydown 0 -238 1"}))
        << joined(mGame.input);
    EXPECT_EQ(0, std::count(mGame.calls.begin(), mGame.calls.end(), "fullScreenToggled 1"));
    EXPECT_LT(mGame.ticks, 3000);
}

TEST_F(LinuxEnvironmentTest, FullScreenToggleSwitchesTheWindowAndTellsTheGame) {
    init();
    LinuxEnvironment& env = environment();
    ASSERT_FALSE(env.isFullScreen());
    env.toggleFullScreen();
    EXPECT_TRUE(env.isFullScreen());
    env.toggleFullScreen();
    EXPECT_FALSE(env.isFullScreen());
    env.destroy();
    EXPECT_TRUE(inOrder(mGame.calls, {"fullScreenToggled 0", "fullScreenToggled 1"}))
        << joined(mGame.calls);
    EXPECT_TRUE(inOrder(logLines(), {"Changing display to full screen mode...",
                                     "Changing display to windowed mode..."}));
}

TEST_F(LinuxEnvironmentTest, DeactivationPausesTheClockOnce) {
    std::thread resumer;
    mGame.script[10] = [&] {
        pushActive(false, SDL_APPACTIVE);
        pushActive(false, SDL_APPACTIVE); // a second loss pauses nothing more
        // The focus comes back 300 ms after the pause began (the loop may be slow to read the
        // loss on a loaded machine).
        resumer = std::thread([this] {
            for (int i = 0; i < 6000 && countLog("Game paused...") == 0; ++i) {
                SDL_Delay(10);
            }
            SDL_Delay(300);
            pushActive(true, SDL_APPACTIVE);
        });
    };
    mGame.quitAtTick = 20;
    const auto start = std::chrono::steady_clock::now();
    init();
    environment().run();
    resumer.join();
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(mGame.tickTimes.size(), 20u);
    // Between two ticks the game clock lost the 300 ms of the pause that the machine's clock
    // counted. (Without the pause both clocks advance alike: a slow machine delays ticks on
    // both.)
    double lost = 0;
    for (size_t i = 1; i < mGame.tickTimes.size(); ++i) {
        const double wall = mGame.tickWallTimes[i] - mGame.tickWallTimes[i - 1];
        const double game = mGame.tickTimes[i] - mGame.tickTimes[i - 1];
        lost = std::max(lost, wall - game);
    }
    EXPECT_GE(lost, 0.29);
    environment().destroy();
    EXPECT_EQ(1, countLog("Game paused..."));
    const std::vector<std::string> lines = logLines();
    bool resumedLine = false;
    for (const std::string& line : lines) {
        double seconds = 0;
        if (std::sscanf(line.c_str(), "Game resumed after %lf seconds", &seconds) == 1) {
            resumedLine = true;
            // The loop reads its clock once per pass, before the events of that pass: the pause's
            // two ends are each seen up to a pass late, so its length is the resumer's 300 ms
            // give or take a few milliseconds.
            EXPECT_GE(seconds, 0.29);
            EXPECT_LT(seconds, runSeconds);
        }
    }
    EXPECT_TRUE(resumedLine) << joined(lines);
}

TEST_F(LinuxEnvironmentTest, PauseTimeNestsAndUnbalancedResumeAsserts) {
    init();
    LinuxEnvironment& env = environment();
    env.pauseTime();
    env.pauseTime();
    env.resumeTime();
    env.resumeTime();
    env.destroy();
    EXPECT_EQ(1, countLog("Game paused..."));
    EXPECT_EQ(1, countLog("Game resumed after"));
}

TEST_F(LinuxEnvironmentTest, PauseOnTheLoaderThreadKeepsTheMainLoopDrawing) {
    // The loader brackets a level load with a pause, as level loading does, and holds it until
    // the main thread has drawn more frames (or gives up after a long time).
    int drawsWhilePaused = -1;
    mGame.onLoad = [&] {
        Environment* env = Environment::instance();
        env->pauseTime();
        env->pauseTime();
        const int before = mGame.draws.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (mGame.draws.load() < before + 5 && std::chrono::steady_clock::now() < end) {
            SDL_Delay(1);
        }
        drawsWhilePaused = mGame.draws.load() - before;
        env->resumeTime();
        env->resumeTime();
    };
    mGame.quitWhen = [&] { return mGame.ticksAtLoadComplete >= 0; };
    init();
    environment().run();
    environment().destroy();
    EXPECT_GE(drawsWhilePaused, 5);
    EXPECT_TRUE(inOrder(mGame.calls, {"load", "loadComplete", "quit"}));
    // The game itself was never paused.
    EXPECT_EQ(0, countLog("Game paused..."));
    EXPECT_EQ(0, countLog("Game resumed after"));
}

TEST_F(LinuxEnvironmentTest, InputIsFourMiceWithTheFirstPrimaryAndOneKeyboardOnly) {
    init();
    Environment& env = environment();
    EXPECT_EQ(4, env.getNumMice());
    EXPECT_EQ(env.getMouse(0), env.getPrimaryMouse());
    EXPECT_EQ(1, env.getNumKeyboards());
    EXPECT_EQ(0, env.getNumExtraInputDevices());
    EXPECT_EQ(nullptr, env.getExtraInputDevice(0));
}

TEST_F(LinuxEnvironmentTest, UnbalancedResumeAsserts) {
    ZV_REQUIRE_ASSERTS();
    init();
    ZV_EXPECT_ASSERT(environment().resumeTime());
    ZV_EXPECT_ASSERT(environment().enableFullScreenToggle());
    ZV_EXPECT_ASSERT(environment().getMouse(4));
    ZV_EXPECT_ASSERT(environment().getKeyboard(1));
    // Pairs are counted per thread: a pause of the main thread does not cover another's resume.
    environment().pauseTime();
    ZV_EXPECT_ASSERT(std::thread([&] { environment().resumeTime(); }).join());
    environment().resumeTime();
}

TEST_F(LinuxEnvironmentTest, TwoSecondStallRunsFifteenTicksAndDropsTheBacklog) {
    mGame.script[20] = [] { SDL_Delay(2000); };
    mGame.quitAtTick = 60;
    init();
    const auto start = std::chrono::steady_clock::now();
    environment().run();
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    environment().destroy();
    // Find the draw that followed the stalled tick: the next one carries the catch-up.
    size_t drawOfStall = 0;
    int ticks = 0;
    for (size_t i = 0; i < mGame.ticksPerDraw.size(); ++i) {
        ticks += mGame.ticksPerDraw[i];
        if (ticks >= 20) {
            drawOfStall = i;
            break;
        }
    }
    ASSERT_LT(drawOfStall + 2, mGame.ticksPerDraw.size());
    EXPECT_EQ(15, mGame.ticksPerDraw[drawOfStall + 1]);
    // A slow frame on a loaded machine may drop ticks again later; the first drop is the stall's.
    int dropped = -1;
    for (const std::string& line : logLines()) {
        int count = 0;
        if (dropped < 0 &&
            std::sscanf(line.c_str(), "WARNING: skipping %d simulation frames!", &count) == 1) {
            dropped = count;
        }
    }
    // At least 100 ticks were owed after the stall at tick 20: 15 ran, the rest were dropped.
    // No more can be dropped than the run lasted.
    EXPECT_GE(dropped, 85);
    EXPECT_LE(dropped, static_cast<int>(runSeconds * 50));
    // The backlog is gone for good: the 60th tick still waited for its own time on the game
    // clock, counted with the dropped ones (a loop that caught the backlog up would have run it
    // at once after the stall, about half a second early).
    ASSERT_GE(mGame.tickTimes.size(), 60u);
    EXPECT_GE(mGame.tickTimes[59] + 0.001f, static_cast<float>(60 + dropped) * 0.02f);
    // The run lasted over a second: at least one statistics line.
    float fps = -1, ups = -1, megabytes = -1, cpu = -1;
    int behind = -1;
    for (const std::string& line : logLines()) {
        std::sscanf(line.c_str(), "fps=%f ups=%f (%dms behind) VmSize=%fMB %f%% CPU", &fps, &ups,
                    &behind, &megabytes, &cpu);
    }
    EXPECT_GE(fps, 0.0f);
    EXPECT_GT(megabytes, 1.0f);
}

TEST_F(LinuxEnvironmentTest, WithoutHomeTheSaveFolderIsInTheWorkingDirectory) {
    unsetenv("HOME");
    init();
    EXPECT_EQ("./.Zorvale", environment().getSaveFolder());
    environment().destroy();
    struct stat info;
    ASSERT_EQ(0, stat((mGameDir + "/.Zorvale/LastRun.txt").c_str(), &info));
}

// Regression: SDL's own handler pushed the quit event under the event queue's lock and hung
// for good when the signal arrived while the main thread held that lock (seen under the
// emulated i386 build, where the signal lands at the next poll). The run happens in a child
// process that ends with _exit: under that emulator a process that took a signal may spin in
// the libraries' exit handlers, which are not ours to test. The signal is the process's, as a
// sender's is (raise would aim it at the main thread alone), and comes while the game runs: it
// then quits the normal way.
TEST_F(LinuxEnvironmentTest, TerminateSignalShutsDownCleanly) {
    mGame.afterLoad = [] { kill(getpid(), SIGTERM); };
    EXPECT_EXIT(
        {
            init();
            environment().run();
            environment().destroy();
            struct sigaction after;
            sigaction(SIGTERM, nullptr, &after);
            // Nothing of ours outlives the environment.
            const bool clean = mGame.ticks - mGame.ticksAtLoadComplete < 100 &&
                               mGame.calls.back() == "quit" && countLog("Quit requested.") == 1 &&
                               after.sa_handler == SIG_DFL;
            _exit(clean ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A running game quits the normal way however long that takes (its saves come then); a second
// quit signal meanwhile ends the process at once, by the signal.
TEST_F(LinuxEnvironmentTest, ASecondQuitSignalEndsARunningGameAtOnce) {
    mGame.afterLoad = [] { kill(getpid(), SIGTERM); };
    mGame.onQuit = [] {
        kill(getpid(), SIGTERM);
        SDL_Delay(60000);
    };
    EXPECT_EXIT(
        {
            init();
            environment().run();
            _exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(LinuxEnvironmentTest, ScreensaverInhibitorRunsTheCommandAndStopsIt) {
    const std::string bin = mRoot + "/bin";
    mkdir(bin.c_str(), 0755);
    const std::string record = mRoot + "/inhibit.args";
    writeFile(bin + "/gnome-screensaver-command", "#!/bin/sh\necho \"$@\" > " + record +
                                                      ".tmp\nmv " + record + ".tmp " + record +
                                                      "\nexec sleep 30\n");
    chmod((bin + "/gnome-screensaver-command").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    init();
    for (int i = 0; i < 6000 && readBytes(record).empty(); ++i) {
        SDL_Delay(10);
    }
    EXPECT_EQ("-i -n Zorvale -r running\n", readBytes(record));
    // The command was killed, not waited for (it sleeps 30 s).
    const auto start = std::chrono::steady_clock::now();
    environment().destroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(1, countLog("InhibitGnomeScreensaver destructor: killing child process"));
}

TEST_F(LinuxEnvironmentTest, MissingScreensaverCommandChangesNothingElse) {
    setenv("PATH", (mRoot + "/nothing-here").c_str(), 1);
    mGame.quitAtTick = 5;
    init();
    environment().run();
    environment().destroy();
    EXPECT_EQ("quit", mGame.calls.back());
    EXPECT_EQ(1, countLog("InhibitGnomeScreensaver constructor: couldn't execute "
                          "\"gnome-screensaver-command\"!"));
}

TEST_F(LinuxEnvironmentTest, WindowIconIsLoadedAndReleased) {
    mkdir((mGameDir + "/icons").c_str(), 0755);
    std::vector<uint32_t> pixels(128 * 128, 0x336699ffu);
    pixels[0] = 0x33669900u;
    ASSERT_TRUE(PngWriter::writeRgba(mGameDir + "/icons/128x128.png", 128, 128, pixels));
    init();
    Tesk::Resource* icon = environment().getResourceManager()->findByPath("icons/128x128");
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(0, icon->getRefCount());
}

TEST_F(LinuxEnvironmentTest, HardwareIdIsThirtyTwoHexDigits) {
    init();
    const std::string id = environment().getHardwareId();
    ASSERT_EQ(32u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
    environment().destroy();
    EXPECT_EQ(id == std::string(32, '0') ? 0 : 1, countLog("Hardware ID: "));
}

// --- several mice read directly --------------------------------------------------------------

namespace {

const auto raw = inputEventRecord;

// A kit over recorded devices in `folder`, each file a mouse.
LinuxManyMouse* recordedKit(const std::string& folder,
                            const std::vector<std::vector<input_event>>& devices) {
    mkdir(folder.c_str(), 0755);
    for (size_t i = 0; i < devices.size(); ++i) {
        std::ofstream out(folder + "/event" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(devices[i].data()),
                  static_cast<std::streamsize>(devices[i].size() * sizeof(input_event)));
    }
    return new LinuxManyMouse(folder, [](int, const std::string&, LinuxManyMouse::Capabilities& c) {
        c.relativeXY = true;
        c.leftButton = true;
        return true;
    });
}

} // namespace

TEST_F(LinuxEnvironmentTest, ManyMouseWithoutDevicesFallsBackToTheSdlMouse) {
    writeUserConfig("<config><param name=\"manymouse\" value=\"true\"/>"
                    "<param name=\"fullscreen\" value=\"false\"/></config>");
    environment().setManyMouseKit(recordedKit(mRoot + "/none", {}));
    init();
    EXPECT_FALSE(environment().isManyMouse());
    EXPECT_TRUE(environment().getMouse(0)->isConnected());
    EXPECT_FALSE(environment().getMouse(1)->isConnected());
    environment().destroy();
    EXPECT_EQ(1, countLog("ManyMouse didn't detect any mice; falling back to SDL mouse input."));
}

TEST_F(LinuxEnvironmentTest, ManyMouseConnectsAtMostFourMice) {
    writeUserConfig("<config><param name=\"manymouse\" value=\"true\"/>"
                    "<param name=\"fullscreen\" value=\"false\"/></config>");
    environment().setManyMouseKit(
        recordedKit(mRoot + "/six", std::vector<std::vector<input_event>>(6)));
    init();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(environment().getMouse(i)->isConnected()) << i;
    }
    environment().destroy();
    EXPECT_EQ(1, countLog("Connected 4 mouse devices."));
}

TEST_F(LinuxEnvironmentTest, ManyMouseEventsDriveTheirMiceAndSdlMouseEventsAreIgnored) {
    writeUserConfig("<config><param name=\"manymouse\" value=\"true\"/>"
                    "<param name=\"fullscreen\" value=\"false\"/></config>");
    // The recorded events may be read before or after the game registers its listeners, so
    // the mice's own state is what the test checks.
    environment().setManyMouseKit(
        recordedKit(mRoot + "/two",
                    {{raw(EV_REL, REL_X, -50), raw(EV_REL, REL_Y, 30), raw(EV_KEY, BTN_RIGHT, 1)},
                     {raw(EV_REL, REL_X, 5000), raw(EV_KEY, BTN_MIDDLE, 1),
                      raw(EV_KEY, BTN_LEFT, 1), raw(EV_KEY, BTN_LEFT, 0)}}));
    mGame.script[3] = [] {
        pushMotion(10, 10);
        pushButton(true, SDL_BUTTON_LEFT);
        pushActive(false, SDL_APPMOUSEFOCUS);
    };
    mGame.quitAtTick = 8;
    init();
    EXPECT_EQ(1, countLog("Connected 2 mouse devices."));
    environment().run();
    Mouse* first = environment().getMouse(0);
    Mouse* second = environment().getMouse(1);
    // Relative motion is held inside the viewport.
    EXPECT_EQ(0.0f, first->getPosition().x);
    EXPECT_EQ(30.0f, first->getPosition().y);
    EXPECT_TRUE(first->isButtonDown(Mouse::BUTTON_RIGHT));
    EXPECT_FALSE(first->isButtonDown(Mouse::BUTTON_LEFT));
    EXPECT_EQ(800.0f, second->getPosition().x);
    EXPECT_TRUE(second->isButtonDown(Mouse::BUTTON_MIDDLE));
    EXPECT_FALSE(second->isButtonDown(Mouse::BUTTON_LEFT));
    // SDL's mouse (motion, button, focus) never reached mouse 0.
    for (const std::string& entry : mGame.input) {
        EXPECT_NE("move 0 10,10", entry);
        EXPECT_NE("down 0 0 1", entry);
        EXPECT_NE("enter 0", entry);
        EXPECT_NE("leave 0", entry);
    }
}
