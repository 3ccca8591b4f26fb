/*
 * Takes the mutex that scopes hold, so closing waits for them.
 */
#include "engine/platform/SaveWriteGate.h"

namespace Tesk {

void SaveWriteGate::close() {
    const std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClosed = true;
}

} // namespace Tesk
