#pragma once
// TESK_ASSERT guards programming errors only: a broken precondition or invariant inside the
// program. It prints the source file, the line, the expression's text and the function, then
// ends the program. The i386 deliverable compiles it out, so it must never guard the content
// of data files, saves or network replies: those are checked at run time in every build.

namespace TeskLib {
[[noreturn]] void assertionFailed(const char* file, int line, const char* expression,
                                  const char* function);
}

#if defined(TESK_ASSERTS_ENABLED)
#define TESK_ASSERT(expr)                                                                          \
    ((expr) ? static_cast<void>(0)                                                                 \
            : ::TeskLib::assertionFailed(__FILE__, __LINE__, #expr, __PRETTY_FUNCTION__))
#else
// sizeof keeps the expression compiled but unevaluated, so variables used only in assertions
// raise no unused warnings in that build.
#define TESK_ASSERT(expr) static_cast<void>(sizeof(expr))
#endif

// TESK_SLOW_ASSERT: a check too costly for the builds that are played and measured (one at
// every force push, say). Only the sanitized test build compiles it in.
#if defined(TESK_ASSERTS_ENABLED) && defined(TESK_SLOW_ASSERTS_ENABLED)
#define TESK_SLOW_ASSERT(expr) TESK_ASSERT(expr)
#else
#define TESK_SLOW_ASSERT(expr) static_cast<void>(sizeof(expr))
#endif
