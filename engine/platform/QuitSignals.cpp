#include "engine/platform/QuitSignals.h"

#include <cstring>
#include <pthread.h>

namespace Tesk {

namespace {

volatile std::sig_atomic_t gQuitSignal = 0;
struct sigaction gPreviousTerm;
struct sigaction gPreviousInt;

void onQuitSignal(int) {
    gQuitSignal = 1;
}

} // namespace

// A signal taken by a thread that is waiting inside a system call has been seen to leave that
// thread spinning at exit on the emulated i386 build: hence only the main thread takes them.
void blockQuitSignals(sigset_t* previous) {
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quitSignals, previous);
}

void restoreSignalMask(const sigset_t& previous) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void installQuitSignalHandler() {
    gQuitSignal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &gPreviousTerm);
    sigaction(SIGINT, &action, &gPreviousInt);
}

void restoreQuitSignalHandlers() {
    sigaction(SIGTERM, &gPreviousTerm, nullptr);
    sigaction(SIGINT, &gPreviousInt, nullptr);
}

bool takeQuitSignal() {
    if (gQuitSignal == 0) {
        return false;
    }
    gQuitSignal = 0;
    return true;
}

} // namespace Tesk
