#pragma once
// The quit signals (SIGTERM, SIGINT) of the Linux environment.
//
// SDL 1.2's own handler for them pushes a quit event under the event queue's lock, which
// deadlocks when the signal lands while the main thread holds that lock. Ours only sets a flag
// that the main loop takes once per pass.
//
// Rules of use (main thread): blockQuitSignals around the creation of every other thread, so
// that they are born with the signals blocked and only the main thread takes them; install
// after SDL has started (SDL installs its own), restore before SDL stops.
#include <csignal>

namespace Tesk {

// Blocks the quit signals for the calling thread; the mask before goes to *previous.
void blockQuitSignals(sigset_t* previous);
// Puts back a mask saved by blockQuitSignals.
void restoreSignalMask(const sigset_t& previous);
// Replaces the handlers with the flag-setting one (and clears the flag).
void installQuitSignalHandler();
// Puts back the handlers that installQuitSignalHandler replaced.
void restoreQuitSignalHandlers();
// True once after a quit signal arrived.
bool takeQuitSignal();

} // namespace Tesk
