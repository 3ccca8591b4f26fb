#include "engine/platform/LinuxStorage.h"

#include "engine/core/Environment.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tesk {

namespace {

// The POSIX open flags for a flag word, or -1 for a combination that is refused.
int posixFlags(int32_t flags) {
    const int32_t access = flags & Storage::STORAGE_ACCESS_MASK;
    const int32_t disposition = flags & Storage::STORAGE_DISPOSITION_MASK;
    if (access == 0) {
        return -1;
    }
    const bool read = (access & Storage::STORAGE_READ) != 0;
    const bool write = (access & Storage::STORAGE_WRITE) != 0;
    // 0x04 and 0x08 count as access bits but select nothing: alone they open for reading.
    if (!write) {
        return disposition == Storage::STORAGE_EXISTING ? O_RDONLY : -1;
    }
    int mode = (read ? O_RDWR : O_WRONLY) | O_TRUNC;
    if (disposition == Storage::STORAGE_EXISTING) {
        return mode;
    }
    if (disposition == Storage::STORAGE_CREATE) {
        return mode | O_CREAT;
    }
    return -1;
}

} // namespace

int32_t LinuxStorage::FileOpen(const char* path, int32_t flags, int32_t* handle) {
    if (handle == nullptr || path == nullptr) {
        return STORAGE_ERROR;
    }
    const int openFlags = posixFlags(flags);
    if (openFlags < 0) {
        return STORAGE_ERROR;
    }
    int fd;
    do {
        // Descriptors must not leak into the screensaver inhibitor's child.
        fd = ::open(path, openFlags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Environment::instance()->log("FileOpen(\"%s\", %d, %p) failed!\n", path, flags,
                                     static_cast<void*>(handle));
        return STORAGE_ERROR;
    }
    *handle = fd;
    return STORAGE_OK;
}

int32_t LinuxStorage::FileRead(int32_t handle, void* buffer, int32_t length) {
    // A regular file hands out everything in one read, but a signal or a pipe may split it;
    // keep reading until the length is complete or the file ends.
    int32_t done = 0;
    while (length >= 0 && done < length) {
        ssize_t n =
            ::read(handle, static_cast<char*>(buffer) + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<int32_t>(n);
    }
    if (length < 0 || done != length) {
        Environment::instance()->log("FileRead(%d, %p, %d) failed!\n", handle, buffer, length);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

int32_t LinuxStorage::FileWrite(int32_t handle, const void* data, int32_t length) {
    int32_t done = 0;
    while (length >= 0 && done < length) {
        ssize_t n = ::write(handle, static_cast<const char*>(data) + done,
                            static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<int32_t>(n);
    }
    if (length < 0 || done != length) {
        Environment::instance()->log("FileWrite(%d, %p, %d) failed!\n", handle, data, length);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

int32_t LinuxStorage::FileClose(int32_t handle) {
    // No retry on EINTR: on Linux the descriptor is gone either way.
    if (::close(handle) != 0) {
        Environment::instance()->log("FileClose(%d)failed!\n", handle);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

int32_t LinuxStorage::FileGetSize(int32_t handle) {
    struct stat info;
    if (::fstat(handle, &info) != 0 || info.st_size < 0 || info.st_size > INT32_MAX) {
        Environment::instance()->log("FileGetSize(%d) failed!\n", handle);
        return -1;
    }
    return static_cast<int32_t>(info.st_size);
}

} // namespace Tesk
