#pragma once
// Reference-counted base of every asset loaded from a file (images, sounds, fonts).
//
// A resource knows its path (without extension) and the loader that turns the path into data.
// `load` brings the data in at the first outstanding reference (init), `release` frees it when
// the last one goes (destroy). The count grows on every load, even when init failed, so every
// load must be matched by exactly one release. Only the resource manager creates and deletes
// resources; everyone else loads and releases them. No locks: a resource is loaded on one
// thread at a time.
#include <cstdint>
#include <string>

namespace Tesk {

class ResourceLoader;

class Resource {
public:
    Resource(ResourceLoader* loader, const std::string& path);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    virtual bool load();
    // Frees and reloads the data of a loaded resource; false when it is not loaded.
    virtual bool reload();
    virtual void release();
    // `full` lets bulk operations ask a kind of resource for less; load and release pass true.
    virtual bool init(bool full) = 0;
    virtual void destroy(bool full) = 0;

    bool isLoaded() const { return mRefCount > 0; }
    int32_t getRefCount() const { return mRefCount; }
    const std::string& getPath() const { return mPath; }

protected:
    ResourceLoader* mLoader;
    std::string mPath;
    int32_t mRefCount;
};

} // namespace Tesk
