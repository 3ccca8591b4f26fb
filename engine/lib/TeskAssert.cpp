/*
 * Reports a failed assertion on stderr, then aborts, so no exit handlers or destructors run.
 */
#include "engine/lib/TeskAssert.h"

#include <cstdio>
#include <cstdlib>

namespace TeskLib {

void assertionFailed(const char* file, int line, const char* expression, const char* function) {
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
    std::fflush(stderr);
    std::abort();
}

} // namespace TeskLib
