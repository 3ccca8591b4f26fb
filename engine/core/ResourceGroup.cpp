/*
 * Keeps the paths unique with a linear search and walks them by index; past the last one the
 * cursor rests at the size, so repeated next calls stay null.
 */
#include "engine/core/ResourceGroup.h"

#include <algorithm>

namespace Tesk {

void ResourceGroup::addPath(const std::string& path) {
    if (std::find(mPaths.begin(), mPaths.end(), path) == mPaths.end()) {
        mPaths.push_back(path);
    }
}

const std::string* ResourceGroup::first() {
    mCursor = 0;
    return mPaths.empty() ? nullptr : &mPaths[0];
}

const std::string* ResourceGroup::next() {
    if (mCursor + 1 >= mPaths.size()) {
        mCursor = mPaths.size();
        return nullptr;
    }
    ++mCursor;
    return &mPaths[mCursor];
}

} // namespace Tesk
