#pragma once
// The quit signals (SIGTERM, SIGINT) of the Linux environment, and the promise that a start
// ends within END_WITHIN_MS of one, whatever its main thread is doing.
//
// No handler of ours ever runs for them: while the watcher lives they are blocked in every
// thread, and the watcher's own thread waits for them (sigwait), so what a signal sets off runs
// as ordinary code. A handler would interrupt whatever the thread was doing: SDL 1.2's own
// pushed a quit event under the event queue's lock (a deadlock when the signal landed while that
// lock was held), and under the emulated i386 build asynchronous delivery during loading
// corrupted the heap.
//
// A quit signal is handed to the main loop (takeQuitSignal), which quits the normal way: the
// game's quit, its saves, the shutdown. While the game starts, though, the main thread may be
// far from its loop: held inside the window's opening by a busy X server, in a start step,
// waiting for the loader in the middle of a long load. Until the game has run (its load
// completed) there is nothing of the run to save, so the watcher closes the save gate as the
// signal comes (a start that ends writes nothing into the save folder) and gives the start
// END_WITHIN_MS to end the normal way; a process still there then is ended by the signal itself,
// without its shutdown. A game that runs quits the normal way, however long that takes; a second
// quit signal ends it at once (after the save under way, through the gate).
//
// Rules of use: made on the main thread before any other thread starts, so that all are born
// with the signals blocked; destroyed after the other threads have stopped (the mask from
// before comes back, quit signals still pending are dropped).
#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace Tesk {

class SaveWriteGate;

class QuitSignalWatcher {
public:
    // How long a start may take to end after a quit signal. It leaves room within the two
    // seconds the game promises for the system to take the process down.
    static constexpr int END_WITHIN_MS = 1000;

    // `gate` must outlive the watcher.
    explicit QuitSignalWatcher(SaveWriteGate& gate, int endWithinMs = END_WITHIN_MS);
    ~QuitSignalWatcher();
    QuitSignalWatcher(const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

    // Main loop: true once after the first quit signal.
    bool takeQuitSignal();
    // Any thread: a quit signal has come.
    bool hasQuitSignal() const { return mSignalled.load(); }
    // The game has completed its start: from now on a quit signal is left to the game's quit,
    // with its saves and without a deadline.
    void gameRunning() { mGameRunning.store(true); }
    // A child process to stop when the watcher ends the process (-1: none).
    void setChildToStop(pid_t pid) { mChild.store(pid); }
    // The log is about to close: the watcher writes no line from now on.
    void logClosing();

private:
    void watch();
    // `second`: a second quit signal came before the deadline.
    [[noreturn]] void endNow(int signal, bool second);

    SaveWriteGate& mGate;
    const int mEndWithinMs;
    sigset_t mMaskBefore;
    std::atomic<bool> mSignalled{false};
    std::atomic<bool> mForLoop{false};
    std::atomic<bool> mGameRunning{false};
    std::atomic<bool> mStopping{false};
    std::atomic<pid_t> mChild{-1};
    std::mutex mLogMutex;
    bool mLogOpen = true;
    std::thread mThread;
};

} // namespace Tesk
