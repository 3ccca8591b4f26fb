#include "engine/platform/SaveWriteGate.h"

namespace Tesk {

void SaveWriteGate::close() {
    const std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClosed = true;
}

bool SaveWriteGate::isClosed() {
    const std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mClosed;
}

} // namespace Tesk
