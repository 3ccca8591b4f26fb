/*
 * Forwards a formatted message to the environment's logv, or drops it while no environment
 * instance exists.
 */
#include "engine/core/LogLine.h"

#include "engine/core/Environment.h"

#include <cstdarg>

namespace Tesk {

void logLine(const char* format, ...) {
    if (!Environment::hasInstance()) {
        return;
    }
    va_list args;
    va_start(args, format);
    Environment::instance()->logv(format, args);
    va_end(args);
}

} // namespace Tesk
