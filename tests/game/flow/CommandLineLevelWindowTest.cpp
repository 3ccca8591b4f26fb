// The game's program started on a level from its command line, played to the end through real
// input: the fixture level tests/data/levels/DropIn wins by itself (its free balls fall into the
// open pipe), the end-of-level tank is built with its continue button (enabled from the start:
// the game logs its enabling only when input comes back after being off), and a left click on
// that button ends the run through the normal shutdown with exit status 0.
//
// The program runs in a folder that is the built game directory but for its levels folder, which
// links the built levels and holds the fixture, encrypted with the build's key as the game's own
// level files are. The click is a player's, made of the X events a mouse gives the game's window.
#include "tests/game/flow/ProgramProcess.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#ifndef ZV_TEST_DATA_DIR
#error "the fixture level comes from the tests' data folder (ZV_TEST_DATA_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

using gameflow::expectInOrder;
using gameflow::ProgramRun;

const char* const kLevel = "DropIn";

// The lowest point of the continue button's swing at 800 by 600. The tank folds its chain up at
// (width - 150, 50 - 100 * (width / 800)): the top hinge 15 px right of that point, the six
// links' hinges alternately 15 px left and right of it (a link is 30 px from hinge to hinge), and
// the medallion that carries the button 75 px left of it, 90 px from its hinge. Hanging straight
// down from the top hinge, the medallion's centre is the six links and those 90 px below it. The
// chain keeps swinging, so the button passes this point twice a swing.
constexpr int kWidth = 800;
constexpr int kChainAnchorX = kWidth - 150;
constexpr int kChainAnchorY = 50 - 100 * (kWidth / 800);
constexpr int kLinkLength = 30;
constexpr int kButtonX = kChainAnchorX + kLinkLength / 2;
constexpr int kButtonY = kChainAnchorY + 6 * kLinkLength + (75 + kLinkLength / 2);

// `from` encrypted into `to` as the game's data files are.
bool encryptFile(const fs::path& from, const fs::path& to) {
    const std::string plain = readBytes(from.string());
    if (plain.empty()) {
        return false;
    }
    unsigned char* data = nullptr;
    size_t size = 0;
    Tesk::aesEncrypt(Tesk::getBuildDataKey(), reinterpret_cast<const unsigned char*>(plain.data()),
                     plain.size(), &data, &size);
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    delete[] data;
    return bool(out);
}

// Links every entry of `from` into `to` but `except`.
void linkEntries(const fs::path& from, const fs::path& to, const std::string& except) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.path().filename() != except) {
            fs::create_symlink(entry.path(), to / entry.path().filename());
        }
    }
}

// Xlib's default handler ends the process on any error. Other tests' windows on the shared
// display come and go while this one walks the window tree, so a window listed by one request can
// be gone by the next; such a request fails (BadWindow) and the walk passes over that window.
// Xlib keeps one handler per process: the walker installs this one for its life only.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The window of a process on the test's X display, and the left clicks a player makes in it.
// The display may be shared with other window tests running at the same time, whose windows can
// lie over this one: the events go to this window itself, and the shared pointer stays where it
// is.
class ProcessWindow {
public:
    ProcessWindow()
        : mDisplay(XOpenDisplay(nullptr)), mPreviousHandler(XSetErrorHandler(ignoreXError)) {}
    ~ProcessWindow() {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
        XSetErrorHandler(mPreviousHandler);
    }
    ProcessWindow(const ProcessWindow&) = delete;
    ProcessWindow& operator=(const ProcessWindow&) = delete;

    bool isOpen() const { return mDisplay != nullptr; }

    // The innermost window (the one the surface is drawn in and input is read from) of the
    // top-level window that names `pid` as its process; false when there is none.
    bool find(pid_t pid) {
        const Atom pidAtom = XInternAtom(mDisplay, "_NET_WM_PID", True);
        if (pidAtom == None) {
            return false;
        }
        mWindow = 0;
        forEachChild(DefaultRootWindow(mDisplay), [&](Window window) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (mWindow == 0 &&
                XGetWindowProperty(mDisplay, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr && format == 32 && count == 1 &&
                *reinterpret_cast<const unsigned long*>(data) == static_cast<unsigned long>(pid)) {
                mWindow = window;
            }
            if (data != nullptr) {
                XFree(data);
            }
        });
        for (Window inner = mWindow; inner != 0;) {
            mWindow = inner;
            inner = 0;
            forEachChild(mWindow, [&](Window child) { inner = inner == 0 ? child : inner; });
        }
        return mWindow != 0;
    }

    // The pointer moved to (x, y) of the window, and the left button pressed and let go there at
    // once: the game reads the three in the same frame.
    void click(int x, int y) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        XMotionEvent& motion = event.xmotion;
        motion.type = MotionNotify;
        fill(motion, x, y);
        XSendEvent(mDisplay, mWindow, True, PointerMotionMask, &event);
        sendButton(x, y, ButtonPress, 0);
        sendButton(x, y, ButtonRelease, Button1Mask);
        XSync(mDisplay, False);
    }

private:
    template <typename Visit> void forEachChild(Window parent, Visit visit) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, parent, &root, &up, &children, &count) == 0) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            visit(children[i]);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    // The fields pointer events share.
    template <typename PointerEvent> void fill(PointerEvent& event, int x, int y) {
        event.display = mDisplay;
        event.window = mWindow;
        event.root = DefaultRootWindow(mDisplay);
        event.time = CurrentTime;
        event.x = x;
        event.y = y;
        Window child = 0;
        XTranslateCoordinates(mDisplay, mWindow, event.root, x, y, &event.x_root, &event.y_root,
                              &child);
        event.same_screen = True;
    }

    void sendButton(int x, int y, int type, unsigned int state) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        XButtonEvent& button = event.xbutton;
        button.type = type;
        fill(button, x, y);
        button.state = state;
        button.button = Button1;
        XSendEvent(mDisplay, mWindow, True,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    Display* mDisplay;
    XErrorHandler mPreviousHandler;
    Window mWindow = 0;
};

class CommandLineLevelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game(ZV_GAME_DIR);
        ASSERT_TRUE(fs::exists(game / "properties" / "resources.xml.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        ASSERT_TRUE(folder.made());
        const fs::path root(folder.path());
        linkEntries(game, root, "res");
        fs::create_directories(root / "res" / "levels" / kLevel);
        linkEntries(game / "res", root / "res", "levels");
        linkEntries(game / "res" / "levels", root / "res" / "levels", kLevel);
        const fs::path fixture = fs::path(ZV_TEST_DATA_DIR) / "levels" / kLevel;
        for (const char* kind : {".level", ".scene", ".resrc"}) {
            const std::string name = std::string(kLevel) + kind;
            ASSERT_TRUE(
                encryptFile(fixture / name, root / "res" / "levels" / kLevel / (name + ".bin")))
                << name;
        }
    }

    TempDir folder{"cmdline-game"};
};

TEST_F(CommandLineLevelWindowTest, ContinueAfterTheWinEndsTheRunWithStatusZero) {
    ProcessWindow window;
    ASSERT_TRUE(window.isOpen()) << "no X display (run under xvfb-run)";
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(folder.path(), {kLevel}));
    // Loading, the level's intro and its win take seconds, minutes when emulated. The tank's
    // layout line says it is built, at the scale the button's point above is worked out for.
    const std::string tankBuilt = "scale=1.00   xscale=1.00   yscale=1.00";
    ASSERT_TRUE(run.waitForLog(tankBuilt, 600)) << run.log();
    ASSERT_TRUE(window.find(run.pid()));
    // A click while the button is elsewhere on its swing lands on the empty level and is made
    // again; one a second, a few seconds' worth, minutes when emulated.
    bool clicked = false;
    for (int attempt = 0; attempt < 240 && !clicked; ++attempt) {
        window.click(kButtonX, kButtonY);
        clicked = run.waitForLog("---> continue button clicked\n", 1);
    }
    ASSERT_TRUE(clicked) << run.log();
    EXPECT_EQ(run.wait(120), 0) << run.log();

    const std::string log = run.log();
    expectInOrder(log, {"playing level 'DropIn'\n", tankBuilt, "---> continue button clicked\n",
                        "TotalRunningTime = "});
    // The command-line run ends at once: no end-of-level script for an island, no way out of the
    // level, and no quit request from outside.
    EXPECT_EQ(log.find("finished level"), std::string::npos) << log;
    EXPECT_EQ(log.find("STATE TRANSITION: LEVEL -->"), std::string::npos) << log;
    EXPECT_EQ(log.find("Quit requested."), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    run.expectNoSanitizerReport();
}

// A level that cannot be loaded was entered all the same: an empty screen with two buttons.
// Each of these folders under res/levels ends the program before any window, with the reason.
TEST_F(CommandLineLevelWindowTest, RegressionLevelThatCannotBeLoadedIsRefused) {
    const fs::path levels = fs::path(folder.path()) / "res" / "levels";
    const fs::path fixture = levels / kLevel;
    // A copy of the fixture named `name`, with its level file replaced by `make` (or left out).
    auto brokenCopy = [&](const std::string& name,
                          const std::function<void(const fs::path&)>& make) {
        fs::create_directories(levels / name);
        for (const char* kind : {".scene.bin", ".resrc.bin"}) {
            fs::copy_file(fixture / (std::string(kLevel) + kind), levels / name / (name + kind));
        }
        make(levels / name / (name + ".level.bin"));
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"NoLevelFile", [](const fs::path&) {}, "No such file or directory"},
        {"FolderAsLevel", [](const fs::path& file) { fs::create_directory(file); },
         "is not a file"},
        {"NotWholeBlocks", [](const fs::path& file) { writeFile(file.string(), "garbage"); },
         "cannot be read"},
        {"Garbage", [](const fs::path& file) { writeFile(file.string(), std::string(64, '\x5a')); },
         "does not parse"},
        {"SceneAsLevel",
         [&](const fs::path& file) {
             fs::copy_file(fixture / (std::string(kLevel) + ".scene.bin"), file);
         },
         "has no <level> element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brokenCopy(c.name, c.make);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start(folder.path(), {c.name}));
        EXPECT_EQ(run.wait(120), 1) << run.output() << run.errors();
        const std::string said = run.output();
        EXPECT_NE(said.find("level \"" + std::string(c.name) + "\" cannot be loaded: "),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        // Refused before the environment started: no log, no save folder.
        EXPECT_FALSE(fs::exists(fs::path(run.home()) / ".Zorvale")) << run.log();
        run.expectNoSanitizerReport();
    }
}

} // namespace
