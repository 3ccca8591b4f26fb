#pragma once
// Keeps the desktop's screensaver away while the program runs: construction starts the
// external command "gnome-screensaver-command -i -n <application> -r <reason>" (found on the
// search path, started without a shell) as a child process; destruction sends it the terminate
// signal and waits for it. A missing command only logs a line from the child, which then ends;
// nothing else changes.
#include <sys/types.h>

namespace Tesk {

class InhibitGnomeScreensaver {
public:
    static constexpr const char* COMMAND = "gnome-screensaver-command";

    InhibitGnomeScreensaver(const char* applicationName, const char* reason);
    ~InhibitGnomeScreensaver();
    InhibitGnomeScreensaver(const InhibitGnomeScreensaver&) = delete;
    InhibitGnomeScreensaver& operator=(const InhibitGnomeScreensaver&) = delete;

    // The command's process; -1 when it could not be started.
    pid_t getChildPid() const { return mPid; }

private:
    pid_t mPid;
};

} // namespace Tesk
