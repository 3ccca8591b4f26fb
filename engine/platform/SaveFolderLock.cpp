#include "engine/platform/SaveFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tesk {

SaveFolderLock::~SaveFolderLock() {
    if (mFd >= 0) {
        ::close(mFd); // releases the lock
    }
}

SaveFolderLock::Result SaveFolderLock::acquire(const std::string& folder, std::string& reason) {
    if (mFd >= 0) {
        return TAKEN;
    }
    const std::string path = folder + "/" + FILE_NAME;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "cannot open \"" + path + "\": " + std::strerror(errno);
        return UNAVAILABLE;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return HELD_ELSEWHERE;
        }
        reason = "cannot lock \"" + path + "\": " + std::strerror(error);
        return UNAVAILABLE;
    }
    mFd = fd;
    return TAKEN;
}

} // namespace Tesk
