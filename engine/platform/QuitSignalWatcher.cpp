#include "engine/platform/QuitSignalWatcher.h"

#include "engine/lib/LogLine.h"
#include "engine/platform/SaveWriteGate.h"
#include "engine/platform/ThreadName.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace Tesk {

namespace {

sigset_t quitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// A pending quit signal, taken without waiting; 0 when there is none.
int takePending() {
    const sigset_t set = quitSignalSet();
    const struct timespec now = {0, 0};
    int taken;
    do {
        taken = sigtimedwait(&set, nullptr, &now);
    } while (taken < 0 && errno == EINTR);
    return taken > 0 ? taken : 0;
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(SaveWriteGate& gate, int endWithinMs)
    : mGate(gate), mEndWithinMs(endWithinMs) {
    const sigset_t set = quitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &mMaskBefore);
    try {
        mThread = std::thread(&QuitSignalWatcher::watch, this);
    } catch (const std::system_error& error) {
        // The main loop still takes the signals itself, only without the deadline.
        TeskLib::logLine("ERROR: could not start the quit signal watcher: %s\n", error.what());
    }
}

QuitSignalWatcher::~QuitSignalWatcher() {
    if (mThread.joinable()) {
        // The wake-up is a quit signal of the watcher's own thread; the flag tells it apart.
        mStopping.store(true);
        pthread_kill(mThread.native_handle(), SIGTERM);
        mThread.join();
    }
    while (takePending() != 0) {
    }
    pthread_sigmask(SIG_SETMASK, &mMaskBefore, nullptr);
}

bool QuitSignalWatcher::takeQuitSignal() {
    if (!mThread.joinable() && takePending() != 0) {
        mSignalled.store(true);
        mForLoop.store(true);
    }
    return mForLoop.exchange(false);
}

void QuitSignalWatcher::logClosing() {
    const std::lock_guard<std::mutex> lock(mLogMutex);
    mLogOpen = false;
}

void QuitSignalWatcher::watch() {
    nameThisThread(QUIT_SIGNAL_THREAD_NAME);
    const sigset_t set = quitSignalSet();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (mStopping.load()) {
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(mEndWithinMs);
    // Read once: a start that completes after the signal is ending all the same.
    const bool starting = !mGameRunning.load();
    if (starting) {
        mGate.close();
    }
    mSignalled.store(true);
    mForLoop.store(true);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (starting && left <= std::chrono::nanoseconds(0)) {
            endNow(signal, false);
        }
        // A running game has all the time its quit takes; only a second signal cuts it short.
        const long long nanoseconds =
            starting ? std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()
                     : 3600LL * 1000000000LL;
        const struct timespec wait = {static_cast<time_t>(nanoseconds / 1000000000),
                                      static_cast<long>(nanoseconds % 1000000000)};
        const int again = sigtimedwait(&set, nullptr, &wait);
        if (mStopping.load()) {
            return;
        }
        if (again > 0) {
            endNow(again, true);
        }
    }
}

void QuitSignalWatcher::endNow(int signal, bool second) {
    mGate.close();
    // Never released: the main thread, closing the log meanwhile, waits for the end here.
    mLogMutex.lock();
    if (mLogOpen) {
        const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        if (second) {
            TeskLib::logLine("WARNING: a second quit signal (%s): the game ends now without its "
                             "shutdown; nothing more is saved\n",
                             name);
        } else {
            TeskLib::logLine("WARNING: the game did not end within %d ms of the quit signal "
                             "(%s): it ends now without its shutdown; nothing more is saved\n",
                             mEndWithinMs, name);
        }
    }
    const pid_t child = mChild.load();
    if (child > 0) {
        kill(child, SIGTERM);
    }
    // Ended by the signal itself, as the sender expects of a program that does not handle it
    // (SDL put a handler of its own in place: the default comes back first).
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace Tesk
