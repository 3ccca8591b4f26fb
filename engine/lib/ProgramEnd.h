#pragma once
// How the program leaves once everything of its own is torn down.

namespace TeskLib {

// Ends the process with `status`. In a build with a sanitizer's run-time library
// (AddressSanitizer, ThreadSanitizer, MemorySanitizer, LeakSanitizer or
// UndefinedBehaviorSanitizer, as GCC or Clang link them) the exit handlers run: the sanitizers'
// last checks and the exit status they set come from there (the leak check; ThreadSanitizer's
// status for the races it reported), and without them a build with a race or a leak exits 0.
// Otherwise the exit handlers are skipped: those left belong to the libraries (the GL driver's
// among them), and under user-mode emulation of the i386 build one of them never returns.
[[noreturn]] void endProgram(int status);

} // namespace TeskLib
