#include "engine/lib/ProgramEnd.h"

#include <cstdio>
#include <cstdlib>

// Part of the interface every sanitizer's run-time library exports (their common part); weak, so
// that without one it is simply absent instead of failing the link.
extern "C" void __sanitizer_set_report_path(const char* path) __attribute__((weak));

namespace TeskLib {

void endProgram(int status) {
    if (&__sanitizer_set_report_path != nullptr) {
        std::exit(status);
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace TeskLib
