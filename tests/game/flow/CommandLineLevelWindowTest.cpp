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

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// Last: Xlib's macros (None, Status, Bool) would break the headers after it.
#include "tests/game/flow/ProcessWindow.h"

#ifndef ZV_TEST_DATA_DIR
#error "the fixture level comes from the tests' data folder (ZV_TEST_DATA_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

using gameflow::expectInOrder;
using gameflow::ProcessWindow;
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
