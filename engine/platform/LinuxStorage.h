#pragma once
// The file layer over the POSIX file calls: a handle is the file descriptor itself and the
// storage keeps no table of open files. Relative paths are taken from the working directory.
// See engine/core/Storage.h for the flags and results.
#include "engine/core/Storage.h"

#include <cstddef>
#include <string>

struct stat;

namespace Tesk {

class LinuxStorage : public Storage {
public:
    int32_t FileOpen(const char* path, int32_t flags, int32_t* handle) override;
    int32_t FileRead(int32_t handle, void* buffer, int32_t length) override;
    int32_t FileWrite(int32_t handle, const void* data, int32_t length) override;
    int32_t FileClose(int32_t handle) override;
    int32_t FileGetSize(int32_t handle) override;

    // Exactly `length` bytes from or to a descriptor, resumed after signals and short counts;
    // false when the file ends first or the call fails. No log line.
    static bool readAll(int fd, void* buffer, size_t length);
    static bool writeAll(int fd, const void* data, size_t length);

    // A new, empty file at `path` for writing, readable and writable by the user only (0600,
    // whatever the umask): what stands there is first removed (unlink takes a symbolic link
    // away, never what it points to), then the file is made with O_EXCL, so that nothing
    // planted between the two steps is opened or followed either. The descriptor, or -1 with
    // errno set. For the save folder, where a link to a file outside must never be written
    // through. No log line.
    static int createFresh(const std::string& path);

    // An existing file at `path` opened for reading without ever waiting: a pipe or a device in
    // its place would hold the open, or the first read, until someone writes to it. `info` is
    // what stands there; the caller reads only when it is a regular file (S_ISREG), and closes
    // the descriptor either way. With `followLink` false a symbolic link there is refused
    // (ELOOP). The descriptor, or -1 with errno set. No log line.
    static int openToRead(const std::string& path, bool followLink, struct stat& info);
};

} // namespace Tesk
