/*
 * Blocks SIGTERM and SIGINT in the calling thread and collects pending ones by polling instead of
 * through a handler.
 */
#include "engine/platform/QuitSignals.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace Tesk {

namespace {

sigset_t quitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void holdQuitSignals(sigset_t* previous) {
    const sigset_t set = quitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, previous);
}

void releaseQuitSignals(const sigset_t& previous) {
    // Drained while still blocked: a pending signal would otherwise be delivered as soon as the
    // old mask unblocks it.
    while (takeQuitSignal()) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool takeQuitSignal() {
    const sigset_t set = quitSignalSet();
    // A zero timeout makes sigtimedwait return at once when nothing is pending.
    const struct timespec now = {0, 0};
    int taken;
    do {
        taken = sigtimedwait(&set, nullptr, &now);
    } while (taken < 0 && errno == EINTR);
    return taken > 0;
}

} // namespace Tesk
