#include "physics/PhysicsLog.h"

#include "engine/core/Environment.h"

#include <cstdarg>
#include <cstdio>

namespace PhysTesk {

void physicsLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (Tesk::Environment::hasInstance()) {
        Tesk::Environment::instance()->logv(format, args);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

} // namespace PhysTesk
