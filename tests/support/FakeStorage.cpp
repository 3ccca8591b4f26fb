/*
 * Keeps files as byte strings by path, with a second table of open handles that each hold a path
 * and a read position. Opening checks the flags and adds a handle; reads and writes look the
 * handle up and reach the bytes through its path, so contents outlive the close.
 */
#include "FakeStorage.h"

#include <algorithm>
#include <cstring>

int32_t FakeStorage::FileOpen(const char* path, int32_t flags, int32_t* handle) {
    ++mOpens;
    if (path == nullptr || handle == nullptr) {
        return STORAGE_ERROR;
    }
    const int32_t access = flags & STORAGE_ACCESS_MASK;
    const int32_t disposition = flags & STORAGE_DISPOSITION_MASK;
    const bool write = (access & STORAGE_WRITE) != 0;
    // Refused before a handle is made or a file touched, so a bad flag mix leaves the stored files
    // unchanged.
    if (access == 0 || (disposition != STORAGE_EXISTING && disposition != STORAGE_CREATE) ||
        (disposition == STORAGE_CREATE && !write)) {
        return STORAGE_ERROR;
    }
    const bool exists = hasFile(path);
    if (!exists && disposition == STORAGE_EXISTING) {
        return STORAGE_ERROR;
    }
    if (write) {
        mFiles[path].clear();
    }
    *handle = mNextHandle++;
    mOpen[*handle] = OpenFile{path, 0};
    return STORAGE_OK;
}

int32_t FakeStorage::FileRead(int32_t handle, void* buffer, int32_t length) {
    ++mReads;
    auto it = mOpen.find(handle);
    if (it == mOpen.end() || length < 0 || mFailReads) {
        return STORAGE_ERROR;
    }
    const std::string& bytes = mFiles[it->second.path];
    const size_t available = bytes.size() - it->second.position;
    const size_t n = std::min(available, static_cast<size_t>(length));
    if (n > 0) {
        std::memcpy(buffer, bytes.data() + it->second.position, n);
    }
    it->second.position += n;
    // A short read still copies what is there and moves the position, but reports an error: asking
    // for 8 bytes of a 5-byte file copies 5 and fails.
    return n == static_cast<size_t>(length) ? STORAGE_OK : STORAGE_ERROR;
}

int32_t FakeStorage::FileWrite(int32_t handle, const void* data, int32_t length) {
    auto it = mOpen.find(handle);
    if (it == mOpen.end() || length < 0) {
        return STORAGE_ERROR;
    }
    // Writes go at the end; the read position plays no part.
    mFiles[it->second.path].append(static_cast<const char*>(data), static_cast<size_t>(length));
    return STORAGE_OK;
}

int32_t FakeStorage::FileClose(int32_t handle) {
    return mOpen.erase(handle) == 1 ? STORAGE_OK : STORAGE_ERROR;
}

int32_t FakeStorage::FileGetSize(int32_t handle) {
    auto it = mOpen.find(handle);
    if (it == mOpen.end()) {
        return -1;
    }
    if (mReportedSize >= 0) {
        return mReportedSize;
    }
    return static_cast<int32_t>(mFiles[it->second.path].size());
}
