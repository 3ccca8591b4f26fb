#include "engine/platform/LinuxStorage.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"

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

// Moves exactly `length` bytes with read or write. A regular file moves everything in one call,
// but a signal or a pipe may split it: keep going until the length is complete or the file ends.
template <class Byte, class Call> bool transferAll(int fd, Byte* bytes, size_t length, Call call) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = call(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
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
        const bool absentButOptional =
            (flags & STORAGE_OPTIONAL) != 0 && (flags & STORAGE_WRITE) == 0 && errno == ENOENT;
        if (!absentButOptional) {
            TeskLib::logLine("FileOpen(\"%s\", %d, %p) failed!\n", path, flags,
                             static_cast<void*>(handle));
        }
        return STORAGE_ERROR;
    }
    *handle = fd;
    return STORAGE_OK;
}

int32_t LinuxStorage::FileRead(int32_t handle, void* buffer, int32_t length) {
    if (length < 0 || !readAll(handle, buffer, static_cast<size_t>(length))) {
        TeskLib::logLine("FileRead(%d, %p, %d) failed!\n", handle, buffer, length);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

int32_t LinuxStorage::FileWrite(int32_t handle, const void* data, int32_t length) {
    if (length < 0 || !writeAll(handle, data, static_cast<size_t>(length))) {
        TeskLib::logLine("FileWrite(%d, %p, %d) failed!\n", handle, data, length);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

bool LinuxStorage::readAll(int fd, void* buffer, size_t length) {
    return transferAll(fd, static_cast<char*>(buffer), length, ::read);
}

bool LinuxStorage::writeAll(int fd, const void* data, size_t length) {
    return transferAll(fd, static_cast<const char*>(data), length, ::write);
}

int LinuxStorage::createFresh(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    // The umask can only take bits away; a umask that took the user's own leaves a file the
    // game could not read back.
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

int LinuxStorage::openToRead(const std::string& path, bool followLink, struct stat& info) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // A regular file never waits; its reads are made ordinary again all the same.
    const int flags = S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

int32_t LinuxStorage::FileClose(int32_t handle) {
    // No retry on EINTR: on Linux the descriptor is gone either way.
    if (::close(handle) != 0) {
        TeskLib::logLine("FileClose(%d)failed!\n", handle);
        return STORAGE_ERROR;
    }
    return STORAGE_OK;
}

int32_t LinuxStorage::FileGetSize(int32_t handle) {
    struct stat info;
    if (::fstat(handle, &info) != 0 || info.st_size < 0 || info.st_size > INT32_MAX) {
        TeskLib::logLine("FileGetSize(%d) failed!\n", handle);
        return -1;
    }
    return static_cast<int32_t>(info.st_size);
}

} // namespace Tesk
