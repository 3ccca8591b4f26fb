/*
 * Turns the zero that pthread_setname_np returns on success into true.
 */
#include "engine/platform/ThreadName.h"

#include <pthread.h>

namespace Tesk {

bool nameThisThread(const char* name) {
    return pthread_setname_np(pthread_self(), name) == 0;
}

} // namespace Tesk
