/*
 * Captures the variadic arguments as a va_list, which logLinev takes in their place.
 */
#include "physics/PhysicsLog.h"

#include "engine/lib/LogLine.h"

#include <cstdarg>

namespace PhysTesk {

void physicsLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TeskLib::logLinev(format, args);
    va_end(args);
}

} // namespace PhysTesk
