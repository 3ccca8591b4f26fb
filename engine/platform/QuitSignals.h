#pragma once
// The quit signals (SIGTERM, SIGINT) of the Linux environment.
//
// No handler of ours ever runs for them: the environment holds them blocked in every thread for
// its whole life and the main loop takes a pending one synchronously once per pass. A handler
// interrupts whatever the thread was doing; SDL 1.2's own pushed a quit event under the event
// queue's lock (a deadlock when the signal landed while that lock was held), and under the
// emulated i386 build asynchronous delivery during loading corrupted the heap.
//
// Rules of use (main thread): holdQuitSignals before any other thread is started, so that all
// are born with the signals blocked; releaseQuitSignals once the others are stopped.
#include <csignal>

namespace Tesk {

// Blocks the quit signals for the calling thread; the mask before goes to *previous.
void holdQuitSignals(sigset_t* previous);
// Drops quit signals still pending, then puts back the mask saved by holdQuitSignals.
void releaseQuitSignals(const sigset_t& previous);
// True once for each quit signal that arrived (taken without waiting).
bool takeQuitSignal();

} // namespace Tesk
