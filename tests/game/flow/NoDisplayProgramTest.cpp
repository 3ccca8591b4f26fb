// The game's program started where there is no X display. SDL then fell back to a text-mode
// video driver that took the terminal over (alternate screen, hidden cursor) and left it so,
// and the reason went only to the log file. The program must say why on standard error, end
// with status 1 and write nothing to the terminal.
#include "tests/game/flow/ProgramProcess.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
