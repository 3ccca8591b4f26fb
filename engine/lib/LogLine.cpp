/*
 * Hands each line to the installed writer, or prints it to standard error when there is none.
 */
#include "engine/lib/LogLine.h"

#include <atomic>
#include <cstdio>

namespace TeskLib {

namespace {
std::atomic<LogWriter> gWriter{nullptr};
} // namespace

LogWriter setLogWriter(LogWriter writer) {
    return gWriter.exchange(writer);
}

void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLinev(format, args);
    va_end(args);
}

void logLinev(const char* format, va_list args) {
    // Loaded once, so that another thread clearing the writer cannot turn the tested pointer null
    // before the call.
    LogWriter writer = gWriter.load();
    if (writer != nullptr) {
        writer(format, args);
        return;
    }
    std::vfprintf(stderr, format, args);
}

} // namespace TeskLib
