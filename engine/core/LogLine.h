#pragma once
// Logging from code that may run before the environment exists or after it is gone (renderer
// set-up, the network thread, tools that link the core without an environment).
//
// Rules of use:
// - Same contract as `Environment::log`: a printf format ending in the newline, never outside
//   text as the format; safe from any thread the environment's log is safe from.
// - Without a current environment the line is dropped silently.

namespace Tesk {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Tesk
