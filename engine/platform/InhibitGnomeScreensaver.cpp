#include "engine/platform/InhibitGnomeScreensaver.h"

#include "engine/lib/LogLine.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace Tesk {

InhibitGnomeScreensaver::InhibitGnomeScreensaver(const char* applicationName, const char* reason)
    : mPid(-1) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The command must be stoppable with the terminate signal whatever the parent blocks.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The child: no shell, so the application name and reason are never interpreted.
        execlp(COMMAND, COMMAND, "-i", "-n", applicationName, "-r", reason,
               static_cast<char*>(nullptr));
        TeskLib::logLine("InhibitGnomeScreensaver constructor: couldn't execute \"%s\"!\n",
                         COMMAND);
        // _exit: the parent's atexit handlers and stdio buffers are not the child's to run.
        _exit(1);
    }
    if (pid < 0) {
        TeskLib::logLine("InhibitGnomeScreensaver constructor: fork() failed!\n");
        return;
    }
    mPid = pid;
}

InhibitGnomeScreensaver::~InhibitGnomeScreensaver() {
    if (mPid > 0) {
        TeskLib::logLine("InhibitGnomeScreensaver destructor: killing child process %d...\n",
                         static_cast<int>(mPid));
        kill(mPid, SIGTERM);
        while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace Tesk
