// The game's program started where there is no X display. SDL then fell back to a text-mode
// video driver that took the terminal over (alternate screen, hidden cursor) and left it so,
// and the reason went only to the log file. The program must say why on standard error, end
// with status 1 and write nothing to the terminal.
#include "tests/game/flow/ProgramProcess.h"

#include "engine/platform/SaveFolderLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using gameflow::ProgramRun;

TEST(NoDisplayProgramTest, RegressionNoDisplayEndsWithTheReasonOnStandardError) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}, {"DISPLAY", "SDL_VIDEODRIVER"}));
    EXPECT_EQ(run.wait(120), 1) << run.errors();
    const std::string errors = run.errors();
    EXPECT_NE(errors.find("cannot open a window: no X display (DISPLAY is not set)"),
              std::string::npos)
        << errors;
    // No control sequence of any terminal driver: the terminal stays as it was.
    EXPECT_EQ((run.output() + errors).find('\x1b'), std::string::npos) << run.output() << errors;
    run.expectNoSanitizerReport();
}

// The program on a save folder it cannot prove free: another copy holds its lock, or something
// stands where the lock file goes. A lock that could not be taken let the game run with one
// warning in the log, which it had just truncated; the second copy then wrote its saves over the
// first's. Now the program refuses before it touches anything of the folder, says why on its
// standard error and ends with status 1 through its normal unwinding (so that the sanitizers
// find nothing left over). No display is needed: the refusal comes before any window.
TEST(NoDisplayProgramTest, RegressionASaveFolderNotProvedFreeIsRefusedUntouched) {
    struct Case {
        const char* name;
        bool heldElsewhere; // else a folder stands where the lock file goes
        const char* message;
    } cases[] = {
        {"held by another copy", true,
         "another copy of the game is already running with the save folder \""},
        {"a folder in the way", false,
         "cannot make sure that no other copy of the game is using the save folder \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        const std::string folder = run.home() + "/.Zorvale";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        writeFile(folder + "/Zorvale.log", "the other copy's log\n");
        writeFile(folder + "/pers2.dat", "the other copy's saves");
        std::unique_ptr<Tesk::SaveFolderLock> other;
        if (c.heldElsewhere) {
            other = std::make_unique<Tesk::SaveFolderLock>();
            std::string reason;
            ASSERT_EQ(other->acquire(folder, reason), Tesk::SaveFolderLock::TAKEN) << reason;
        } else {
            ASSERT_EQ(mkdir((folder + "/" + Tesk::SaveFolderLock::FILE_NAME).c_str(), 0700), 0);
        }
        ASSERT_NO_FATAL_FAILURE(run.start(ZV_GAME_DIR, {}, {"DISPLAY", "SDL_VIDEODRIVER"}));
        EXPECT_EQ(run.wait(120), 1) << run.errors();
        const std::string errors = run.errors();
        EXPECT_NE(errors.find(c.message + folder + "\""), std::string::npos) << errors;
        EXPECT_EQ(errors.find("cannot open a window"), std::string::npos) << errors;
        EXPECT_EQ(run.log(), "the other copy's log\n");
        EXPECT_EQ(readBytes(folder + "/pers2.dat"), "the other copy's saves");
        struct stat info;
        EXPECT_NE(stat((folder + "/LastRun.txt").c_str(), &info), 0);
        run.expectNoSanitizerReport();
    }
}

} // namespace
