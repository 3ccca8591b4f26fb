#pragma once
// The one path for a log line below the environment. Every layer logs through logLine; the
// environment, while one is current, takes the lines into its log (it installs itself as the
// writer). Without one (tools, benchmarks, code running before start-up or after shutdown) the
// line goes to standard error, so nothing is lost silently.
//
// Rules of use:
// - A printf format ending in the newline, never outside text as the format.
// - Safe from any thread: the writer is swapped atomically, and the writer itself (the
//   environment's log) writes each line in one piece.
#include <cstdarg>

namespace TeskLib {

// Takes one formatted line: the format and its arguments.
typedef void (*LogWriter)(const char* format, va_list args);

// Installs the writer (null: back to standard error); returns the one it replaces.
LogWriter setLogWriter(LogWriter writer);

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLinev(const char* format, va_list args);

} // namespace TeskLib
