#pragma once
// Whether a sanitizer's run-time library is in the process (AddressSanitizer, ThreadSanitizer,
// MemorySanitizer, LeakSanitizer or UndefinedBehaviorSanitizer, as GCC or Clang link them).
// Their last checks and the exit status they set run among the exit handlers (the leak check,
// ThreadSanitizer's "reported races" status 66): a program that leaves without those handlers
// must not do so in such a build, or a build with a race or a leak exits 0.

namespace TeskLib {

bool sanitizerRuntimePresent();

} // namespace TeskLib
