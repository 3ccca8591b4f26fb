// The program's end (engine/lib/ProgramEnd.h), through a program built under ThreadSanitizer.
#include "engine/lib/ProgramEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if !defined(ZV_32BIT)
// The probe's exit status with `argument`, its reports thrown away; -1 when it did not exit.
int probeStatus(const std::string& probe, const char* argument) {
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, 1);
        dup2(nowhere, 2);
        setenv("TSAN_OPTIONS", "exitcode=66:halt_on_error=0", 1);
        execl(probe.c_str(), probe.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Regression: the program left every build without AddressSanitizer without its exit handlers,
// where ThreadSanitizer sets the status of the races it reported: a build with a race exited 0.
// (There is no ThreadSanitizer for i386.)
TEST(ProgramEnd, RegressionThreadSanitizersStatusComesThrough) {
    const std::string probe = ZV_TSAN_EXIT_PROBE_PATH;
    ASSERT_FALSE(probe.empty()) << "the ThreadSanitizer probe was not built: the compiler has "
                                   "no ThreadSanitizer run-time library";
    EXPECT_EQ(probeStatus(probe, "race"), 66);
    EXPECT_EQ(probeStatus(probe, "calm"), 0);
}
#endif

} // namespace
