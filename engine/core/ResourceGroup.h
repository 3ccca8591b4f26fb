#pragma once
// The paths of one resource-manifest group, in first-added order and without duplicates, and
// how often the group is loaded. first/next walk the paths with one cursor: a group is walked
// by one caller at a time.
#include <string>
#include <vector>

namespace Tesk {

class ResourceGroup {
public:
    virtual ~ResourceGroup() = default;
    void addPath(const std::string& path);
    // The first path, or null for an empty group; sets the cursor.
    const std::string* first();
    // The path after the cursor, or null at the end.
    const std::string* next();
    const std::vector<std::string>& getPaths() const { return mPaths; }

    int getLoadCount() const { return mLoadCount; }
    void setLoadCount(int count) { mLoadCount = count; }

private:
    std::vector<std::string> mPaths;
    size_t mCursor = 0;
    int mLoadCount = 0;
};

} // namespace Tesk
