#include "engine/core/Resource.h"

#include "engine/lib/TeskAssert.h"

namespace Tesk {

Resource::Resource(ResourceLoader* loader, const std::string& path)
    : mLoader(loader), mPath(path), mRefCount(0) {
}

Resource::~Resource() = default;

bool Resource::load() {
    bool result = true;
    if (mRefCount == 0) {
        result = init(true);
    }
    // A failed init still counts: the caller's matching release brings the count back to 0.
    ++mRefCount;
    return result;
}

bool Resource::reload() {
    if (!isLoaded()) {
        return false;
    }
    destroy(true);
    return init(true);
}

void Resource::release() {
    if (mRefCount == 0) {
        return;
    }
    TESK_ASSERT(mRefCount > 0);
    --mRefCount;
    if (mRefCount == 0) {
        destroy(true);
    }
}

} // namespace Tesk
